/*
 * Pins the exact wording of the texts shown for clips: the two-line preview, link titles, details,
 * age lines, accessibility labels and the messages for an empty history. Most tests are tables of
 * input and expected string. Ages are measured from a fixed moment passed in as an argument, and
 * the default locale is set before any test runs, so neither the clock nor the machine's language
 * changes the results.
 */
#include "clipboard/clip_display_texts.h"

#include <QtTest>

using namespace pindle;

// Test table columns hold their values through Qt's metatype system, so the project's own types
// must be declared before addColumn and QFETCH can use them.
Q_DECLARE_METATYPE(pindle::ClipEntry)
Q_DECLARE_METATYPE(std::optional<pindle::ClipboardEmptyState>)
Q_DECLARE_METATYPE(pindle::ClipboardFilter)

namespace {

const QDateTime now(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);

// The default age of 120 seconds is what reads as "2 min. ago" in the labels below. Both
// timestamps are equal, so these tests do not tell which one the age is taken from.
ClipEntry entry(ClipKind kind, QString preview, qint64 ageSeconds = 120)
{
    ClipEntry e;
    e.id = QUuid::fromString(QStringLiteral("6F1C2D3E-4A5B-4C6D-8E7F-0123456789AB"));
    e.kind = kind;
    e.preview = std::move(preview);
    e.capturedAt = now.addSecs(-ageSeconds);
    e.lastUsedAt = e.capturedAt;
    return e;
}

} // namespace

class ClipDisplayTextsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void twoLinePreview_data();
    void twoLinePreview();
    void linkParts_data();
    void linkParts();
    void detailText();
    void metaLine_data();
    void metaLine();
    void accessibilityLabel();
    void emptyHistoryText_data();
    void emptyHistoryText();
};

void ClipDisplayTextsTest::initTestCase()
{
    // Number formats, units and relative ages follow the default locale. The test framework runs
    // this function once, ahead of the other tests.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void ClipDisplayTextsTest::twoLinePreview_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // Blank lines are skipped wherever they occur, the kept lines are trimmed, and the third line
    // with text is dropped.
    QTest::newRow("blank and indented lines first") << "\n \n\t  first  \n\n   second\nthird" << "first\nsecond";
    QTest::newRow("one line") << "just one" << "just one";
    QTest::newRow("only blanks") << "  \n\t\r\n  " << "";
    // A carriage return with its line feed is one break, and U+2028 is one too. That makes three
    // lines, of which "a" and "b" remain.
    QTest::newRow("crlf and unicode breaks") << "a\r\nb\u2028c" << "a\nb";
    QTest::newRow("inner spaces kept") << "a  b\n c  d " << "a  b\nc  d";
}

void ClipDisplayTextsTest::twoLinePreview()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // The qualifier is needed because the test method of the same name hides the free function.
    QCOMPARE(pindle::twoLinePreview(text), expected);
}

void ClipDisplayTextsTest::linkParts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("compactDetail");

    QTest::newRow("www dropped") << "https://www.example.com/docs" << "example.com" << "/docs" << "/docs";
    QTest::newRow("www elsewhere kept") << "https://docs.www.example.com" << "docs.www.example.com" << "" << "";
    QTest::newRow("no path") << "https://example.com" << "example.com" << "" << "";
    // A path of just "/" says nothing, so it gives the same empty detail as no path.
    QTest::newRow("root path") << "https://example.com/" << "example.com" << "" << "";
    QTest::newRow("two components") << "https://example.com/a/b" << "example.com" << "/a/b" << "/a/b";
    // From three components on, the compact form keeps the first and the last and puts an ellipsis
    // between them. Two components still fit whole.
    QTest::newRow("three components") << "https://example.com/a/b/c.html" << "example.com" << "/a/b/c.html"
                                      << "/a/…/c.html";
    // The full detail keeps the query but leaves out the fragment. The compact form shortens the
    // query to a mark, and with both present just the query's mark appears.
    QTest::newRow("query and fragment") << "https://example.com/a?q=1#top" << "example.com" << "/a?q=1" << "/a?…";
    // Without a query the compact form marks the fragment instead, while the full detail does not
    // hint at it.
    QTest::newRow("fragment only") << "https://example.com/a#top" << "example.com" << "/a" << "/a#…";
    QTest::newRow("mailto") << "mailto:someone@example.com" << "someone@example.com" << "Email address"
                            << "Email address";
    // Text that does not parse as a link comes back untouched, outer spaces included. Trimming
    // shows just for text that is a link, as in the next row.
    QTest::newRow("not a uri, untrimmed") << " not a link " << " not a link " << "" << "";
    QTest::newRow("trimmed before parsing") << "\n https://example.com/x \n" << "example.com" << "/x" << "/x";
}

void ClipDisplayTextsTest::linkParts()
{
    QFETCH(QString, text);
    QFETCH(QString, title);
    QFETCH(QString, detail);
    QFETCH(QString, compactDetail);
    // Both forms must agree on the title and may differ in the detail alone.
    QCOMPARE(linkDisplayParts(text), (LinkParts{title, detail}));
    QCOMPARE(compactLinkParts(text), (LinkParts{title, compactDetail}));
}

void ClipDisplayTextsTest::detailText()
{
    ClipEntry image = entry(ClipKind::image, QStringLiteral("Image, 1920 × 1080"));
    image.imageWidth = 1920;
    image.imageHeight = 1080;
    // Sizes use decimal units: 2,140,000 bytes is 2.14 million, shown as 2.1 MB.
    image.payloadSize = 2'140'000;
    QCOMPARE(clipDetailText(image), QStringLiteral("1920 × 1080 · 2.1 MB"));
    // A size of zero removes the size together with its separator.
    image.payloadSize = 0;
    QCOMPARE(clipDetailText(image), QStringLiteral("1920 × 1080"));
    QCOMPARE(clipDetailText(entry(ClipKind::text, QStringLiteral("hello"))), QStringLiteral("hello"));
}

void ClipDisplayTextsTest::metaLine_data()
{
    QTest::addColumn<ClipEntry>("clip");
    QTest::addColumn<QString>("expected");

    // The switch from "just now" to a counted age lies between 4 and 5 seconds, so these two rows
    // sit on either side of it.
    ClipEntry withApp = entry(ClipKind::url, QStringLiteral("https://example.com"), 4);
    withApp.source = ClipSource{QStringLiteral("firefox.desktop"), QStringLiteral("Firefox")};
    QTest::newRow("4 s: just now") << withApp << "Link · Firefox · just now";
    ClipEntry fiveSeconds = entry(ClipKind::text, QStringLiteral("x"), 5);
    QTest::newRow("5 s: an age") << fiveSeconds << "Text · 5 sec. ago";
    ClipEntry noName = entry(ClipKind::image, QStringLiteral("Image, 1 × 1"), 3 * 3600);
    // Without a readable app name the middle part is left out. The desktop file id is not shown in
    // its place.
    noName.source = ClipSource{QStringLiteral("gimp.desktop"), std::nullopt};
    QTest::newRow("source without a name") << noName << "Image · 3 hr. ago";
}

void ClipDisplayTextsTest::metaLine()
{
    QFETCH(ClipEntry, clip);
    QFETCH(QString, expected);
    QCOMPARE(clipMetaLine(clip, now), expected);
}

void ClipDisplayTextsTest::accessibilityLabel()
{
    // The label joins the kind, the pinned and favorite marks, the content and the meta line, in
    // that order. The content is cut at 200 characters, so 50 of the 250 are lost.
    ClipEntry text = entry(ClipKind::text, QString(250, QLatin1Char('a')));
    text.isPinned = true;
    text.isFavorite = true;
    text.source = ClipSource{QStringLiteral("org.gnome.TextEditor.desktop"), QStringLiteral("Text Editor")};
    QCOMPARE(clipAccessibilityLabel(text, now), QStringLiteral("Text, pinned, favorite, ") + QString(200, QLatin1Char('a'))
                                                    + QStringLiteral(", Text · Text Editor · 2 min. ago"));

    const ClipEntry link = entry(ClipKind::url, QStringLiteral("https://www.example.com/a"));
    QCOMPARE(clipAccessibilityLabel(link, now), QStringLiteral("Link, example.com, Link · 2 min. ago"));

    ClipEntry image = entry(ClipKind::image, QStringLiteral("Image, 640 × 480"));
    image.imageWidth = 640;
    image.imageHeight = 480;
    // 1500 bytes is 1.5 KB, shown as 2 KB: kilobytes are rounded to whole numbers, while the
    // megabytes above keep one decimal.
    image.payloadSize = 1500;
    QCOMPARE(clipAccessibilityLabel(image, now), QStringLiteral("Image, 640 × 480 · 2 KB, Image · 2 min. ago"));
}

void ClipDisplayTextsTest::emptyHistoryText_data()
{
    QTest::addColumn<std::optional<ClipboardEmptyState>>("state");
    QTest::addColumn<ClipboardFilter>("filter");
    QTest::addColumn<bool>("paused");
    QTest::addColumn<QString>("expected");

    using State = ClipboardEmptyState;
    QTest::newRow("no favorites") << std::optional(State::emptyCategory(ClipboardFilter::favorites))
                                  << ClipboardFilter::favorites << false
                                  << "No favorites yet. Click the star on a clip (or press Ctrl+D) and I'll keep it "
                                     "here until you remove it.";
    // The state says links and the argument says all. The message must follow the state, because
    // that is the category found empty.
    QTest::newRow("empty category uses the state's filter")
        << std::optional(State::emptyCategory(ClipboardFilter::links)) << ClipboardFilter::all << false
        << "No links here yet. Press Ctrl+1 to see all your clips.";
    // Being paused does not change the message for an empty category. It matters in the next row,
    // where there are no clips at all.
    QTest::newRow("no text clips") << std::optional(State::emptyCategory(ClipboardFilter::text))
                                   << ClipboardFilter::text << true
                                   << "No text clips here yet. Press Ctrl+1 to see all your clips.";
    QTest::newRow("no clips, paused") << std::optional(State::noClips()) << ClipboardFilter::all << true
                                      << "Recording is paused, and there's nothing saved yet.";
    // With no state the general invitation is used, and the images filter leaves no mark on it.
    QTest::newRow("no state, recording")
        << std::optional<State>() << ClipboardFilter::images << false
        << "Nothing here yet. Copy some text, a link or a picture and I'll keep it on this page.";
    // This state names no category, so the noun has to come from the filter argument.
    QTest::newRow("no matches uses the argument's filter")
        << std::optional(State::noMatches()) << ClipboardFilter::images << false << "Hmm, no images match that.";
    QTest::newRow("no matching favorites") << std::optional(State::noMatches()) << ClipboardFilter::favorites << true
                                           << "Hmm, no favorites match that.";
}

void ClipDisplayTextsTest::emptyHistoryText()
{
    QFETCH(std::optional<ClipboardEmptyState>, state);
    QFETCH(ClipboardFilter, filter);
    QFETCH(bool, paused);
    QFETCH(QString, expected);
    QCOMPARE(pindle::emptyHistoryText(state, filter, paused), expected);
}

QTEST_GUILESS_MAIN(ClipDisplayTextsTest)
#include "tst_clip_display_texts.moc"
