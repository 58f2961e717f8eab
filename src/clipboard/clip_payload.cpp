/*
 * Builds clip content of three kinds and derives from it a hash, a spoken summary and an equality
 * test. Each factory fills just the members its kind uses, and the later methods look at the kind
 * first to decide which of them to read. isLinkText works on a bare string and creates no payload,
 * so it can be asked before either the text or the url factory is chosen.
 */
#include "clipboard/clip_payload.h"

#include "commands/text_utilities.h"

#include <QCryptographicHash>
#include <QLocale>
#include <QUrl>

namespace pindle {

ClipPayload ClipPayload::text(QString text)
{
    ClipPayload payload;
    payload.kind_ = ClipKind::text;
    payload.string_ = std::move(text);
    return payload;
}

ClipPayload ClipPayload::url(QString link)
{
    ClipPayload payload;
    payload.kind_ = ClipKind::url;
    payload.string_ = std::move(link);
    return payload;
}

ClipPayload ClipPayload::image(QByteArray data, QString type)
{
    ClipPayload payload;
    payload.kind_ = ClipKind::image;
    payload.imageData_ = std::move(data);
    payload.imageType_ = std::move(type);
    return payload;
}

QString ClipPayload::contentHash() const
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(rawValue(kind_).toUtf8());
    // Marks where the kind's value ends, so its last bytes cannot run together with the start of
    // the content.
    const char zero = 0;
    hash.addData(QByteArrayView(&zero, 1));
    if (kind_ == ClipKind::image)
        hash.addData(imageData_);
    else
        hash.addData(string_.toUtf8());
    return QString::fromLatin1(hash.result().toHex());
}

QString ClipPayload::summary() const
{
    switch (kind_) {
    case ClipKind::url:
        return QStringLiteral("A link");
    case ClipKind::image:
        return QStringLiteral("An image");
    case ClipKind::text:
        break;
    }
    const QLocale locale;
    const qsizetype characters = characterCount(string_);
    qsizetype words = 0;
    bool inWord = false;
    for (const QChar c : string_) {
        const bool space = c.isSpace();
        if (!space && !inWord)
            ++words;
        inWord = !space;
    }
    const QString characterPart = characters == 1
                                      ? QStringLiteral("1 character")
                                      : locale.toString(qint64(characters)) + QStringLiteral(" characters");
    // A single word needs no word count: "hello" gives "5 characters". Blank text has zero words
    // and goes on to read "0 words · ...".
    if (words == 1)
        return characterPart;
    return locale.toString(qint64(words)) + QStringLiteral(" words · ") + characterPart;
}

// Stricter than contentHash() for images: the same bytes under two types hash alike but compare
// unequal.
bool ClipPayload::operator==(const ClipPayload& other) const
{
    if (kind_ != other.kind_)
        return false;
    if (kind_ == ClipKind::image)
        return imageData_ == other.imageData_ && imageType_ == other.imageType_;
    return string_ == other.string_;
}

bool isLinkText(const QString& text)
{
    constexpr qsizetype maxCharacters = 4096;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    for (const QChar c : trimmed) {
        if (c.isSpace())
            return false;
    }
    // size() counts UTF-16 units, so characterCount() runs just for tokens above 4,096 units.
    if (trimmed.size() > maxCharacters && characterCount(trimmed) > maxCharacters)
        return false;
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"http" || scheme == u"https" || scheme == u"ftp")
        return !url.host().isEmpty();
    // A mailto address has no host; its recipient is in the path, so a bare "mailto:" is refused.
    if (scheme == u"mailto")
        return !url.path().isEmpty();
    return false;
}

} // namespace pindle
