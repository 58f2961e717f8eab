/*
 * Turns clips, links and list states into the words that are shown or spoken. compactLinkParts
 * starts from the result of linkDisplayParts and replaces only its detail, and the accessibility
 * label is put together from the other functions here. clipMetaLine and clipMetaLineChanges must
 * use the same threshold and the same formatter family, because the second predicts when the first
 * will read differently. Nothing is kept between calls.
 */
#include "clipboard/clip_display_texts.h"

#include "commands/text_utilities.h"
#include "platform/formatters.h"

#include <QStringList>
#include <QUrl>

namespace pindle {

namespace {

constexpr int spokenPreviewCharacters = 200;
constexpr qint64 justNowSeconds = 5;

QString linkPath(const QUrl& url)
{
    const QString path = url.path(QUrl::PrettyDecoded);
    return path == u"/" ? QString() : path;
}

} // namespace

QString clipKindWord(ClipKind kind)
{
    switch (kind) {
    case ClipKind::text:
        return QStringLiteral("Text");
    case ClipKind::url:
        return QStringLiteral("Link");
    case ClipKind::image:
        return QStringLiteral("Image");
    }
    return {};
}

QString clipFilterNoun(ClipboardFilter filter)
{
    switch (filter) {
    case ClipboardFilter::all:
        return QStringLiteral("clips");
    case ClipboardFilter::text:
        return QStringLiteral("text clips");
    case ClipboardFilter::links:
        return QStringLiteral("links");
    case ClipboardFilter::images:
        return QStringLiteral("images");
    case ClipboardFilter::favorites:
        return QStringLiteral("favorites");
    }
    return {};
}

QString twoLinePreview(const QString& text)
{
    QStringList lines;
    // Blank lines are skipped before counting, so they do not use up one of the two places: "a",
    // "", " b ", "c" gives "a" and "b".
    for (const QString& piece : splitIntoLines(text)) {
        const QString line = trimmedOfBlanks(piece);
        if (line.isEmpty())
            continue;
        lines.append(line);
        if (lines.size() == 2)
            break;
    }
    return lines.join(QLatin1Char('\n'));
}

LinkParts linkDisplayParts(const QString& text)
{
    // Trimming serves the parsing only; text that fails to parse is returned as it came, outer
    // blanks included.
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid())
        return {text, {}};
    // A mailto link has no host, and its address sits in the path. A query such as a subject is
    // not shown.
    if (url.scheme().toLower() == u"mailto")
        return {url.path(QUrl::PrettyDecoded), QStringLiteral("Email address")};
    QString title = url.host().isEmpty() ? text : url.host();
    if (title.startsWith(QLatin1String("www.")))
        title.remove(0, 4);
    QString detail = linkPath(url);
    // hasQuery is true even for a bare "?" at the end, hence the second test.
    if (url.hasQuery() && !url.query().isEmpty())
        detail += QLatin1Char('?') + url.query(QUrl::PrettyDecoded);
    return {title, detail};
}

LinkParts compactLinkParts(const QString& text)
{
    LinkParts parts = linkDisplayParts(text);
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    // Links without a host, mailto among them, keep the detail they already have.
    if (!url.isValid() || url.host().isEmpty())
        return parts;
    const QString path = url.path(QUrl::PrettyDecoded);
    const QStringList components = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Empty components are not counted, so "/a/b/" has two and stays whole, while "/a/b/c/" has
    // three and becomes "/a/…/c".
    if (components.size() < 3)
        parts.detail = linkPath(url);
    else
        parts.detail = QLatin1Char('/') + components.first() + QStringLiteral("/…/") + components.last();
    // A query takes precedence: a link with both a query and a fragment ends in "?…" alone.
    if (url.hasQuery() && !url.query().isEmpty())
        parts.detail += QStringLiteral("?…");
    else if (url.hasFragment() && !url.fragment().isEmpty())
        parts.detail += QStringLiteral("#…");
    return parts;
}

QString clipDetailText(const ClipEntry& entry)
{
    // Both dimensions are needed; an image that lacks one falls back to its preview, like a text
    // or link.
    if (!entry.imageWidth || !entry.imageHeight)
        return entry.preview;
    QString text = QString::number(*entry.imageWidth) + QStringLiteral(" × ") + QString::number(*entry.imageHeight);
    if (entry.payloadSize >= 1)
        text += QStringLiteral(" · ") + Formatters::byteCount(entry.payloadSize);
    return text;
}

QString clipMetaLine(const ClipEntry& entry, const QDateTime& now)
{
    QStringList parts{clipKindWord(entry.kind)};
    // A source without a name is left out rather than shown by its identifier.
    if (entry.source && entry.source->name && !entry.source->name->isEmpty())
        parts.append(*entry.source->name);
    // Strictly less than five seconds old counts as just now, and so does a time in the future; at
    // exactly five seconds the age takes over.
    if (entry.lastUsedAt > now.addSecs(-justNowSeconds))
        parts.append(QStringLiteral("just now"));
    else
        parts.append(Formatters::relativeAge(entry.lastUsedAt, now));
    return parts.join(QStringLiteral(" · "));
}

QDateTime clipMetaLineChanges(const ClipEntry& entry, const QDateTime& now)
{
    // This must be the same test as in clipMetaLine. A clip used at 10:00:00 and asked about at
    // 10:00:03 gives 10:00:05, the first moment at which that test fails.
    if (entry.lastUsedAt > now.addSecs(-justNowSeconds))
        return entry.lastUsedAt.addSecs(justNowSeconds);
    return Formatters::relativeAgeChanges(entry.lastUsedAt, now);
}

QString clipAccessibilityLabel(const ClipEntry& entry)
{
    return clipAccessibilityLabel(entry, QDateTime::currentDateTimeUtc());
}

QString clipAccessibilityLabel(const ClipEntry& entry, const QDateTime& now)
{
    QString content;
    switch (entry.kind) {
    case ClipKind::text:
        // A preview can be much longer than is bearable to listen to, so only its beginning is
        // spoken.
        content = characterPrefix(entry.preview, spokenPreviewCharacters);
        break;
    case ClipKind::url:
        // The path and query are left out, so a link is spoken as its host or mail address.
        content = linkDisplayParts(entry.preview).title;
        break;
    case ClipKind::image:
        content = clipDetailText(entry);
        break;
    }
    QStringList parts{clipKindWord(entry.kind)};
    if (entry.isPinned)
        parts.append(QStringLiteral("pinned"));
    if (entry.isFavorite)
        parts.append(QStringLiteral("favorite"));
    parts.append(content);
    parts.append(clipMetaLine(entry, now));
    return parts.join(QStringLiteral(", "));
}

QString emptyHistoryText(const std::optional<ClipboardEmptyState>& state, ClipboardFilter filter, bool paused)
{
    // An empty category is worded by the filter stored in the state, a failed search by the filter
    // passed in. Both come before the pause message, so that one appears only when neither
    // applies.
    if (state && state->kind == ClipboardEmptyState::Case::emptyCategory) {
        if (state->filter == ClipboardFilter::favorites)
            return QStringLiteral("No favorites yet. Click the star on a clip (or press Ctrl+D) and I'll keep it "
                                  "here until you remove it.");
        return QStringLiteral("No ") + clipFilterNoun(state->filter)
               + QStringLiteral(" here yet. Press Ctrl+1 to see all your clips.");
    }
    if (state && state->kind == ClipboardEmptyState::Case::noMatches)
        return QStringLiteral("Hmm, no ") + clipFilterNoun(filter) + QStringLiteral(" match that.");
    if (paused)
        return QStringLiteral("Recording is paused, and there's nothing saved yet.");
    return QStringLiteral("Nothing here yet. Copy some text, a link or a picture and I'll keep it on this page.");
}

} // namespace pindle
