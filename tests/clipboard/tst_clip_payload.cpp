/*
 * Checks the basic rules for clip content: which payloads count as the same clip, how a payload is
 * summed up in words, which texts are taken for links, and how kinds and filters map to stored
 * names and selections. The payload and link checks call value functions directly, with no store
 * or clipboard behind them. The locale is set first because the summaries format numbers with it.
 */
#include "clipboard/clip_kind.h"
#include "clipboard/clip_payload.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QtTest>

using namespace pindle;

Q_DECLARE_METATYPE(pindle::ClipPayload)

class ClipPayloadTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void contentHash();
    void summary_data();
    void summary();
    void isLinkText_data();
    void isLinkText();
    void kindRawValues();
    void filterSelection();
};

void ClipPayloadTest::initTestCase()
{
    // The grouped "1,500" in the summary table depends on this locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void ClipPayloadTest::contentHash()
{
    // The expected input below is given an explicit length of 10 (4 + 1 + 5), because the literal
    // contains a zero byte that would otherwise end it.
    const QString hash = ClipPayload::text(QStringLiteral("hello")).contentHash();
    // The kind word, one zero byte, then the content.
    QCOMPARE(hash, QString::fromLatin1(
                       QCryptographicHash::hash(QByteArray("text\0hello", 10), QCryptographicHash::Sha256).toHex()));
    // \A and \z match the very ends of the string, whereas $ would also accept a trailing line
    // break. SHA-256 gives 32 bytes, hence 64 hex digits.
    QVERIFY(QRegularExpression(QStringLiteral("\\A[0-9a-f]{64}\\z")).match(hash).hasMatch());

    // The same characters as a link are another clip.
    QVERIFY(ClipPayload::url(QStringLiteral("hello")).contentHash() != hash);
    // The same image bytes under two types are one clip.
    const QByteArray bytes("\x89PNG\r\n\x1a\n-bytes", 14);
    QCOMPARE(ClipPayload::image(bytes, QStringLiteral("image/png")).contentHash(),
             ClipPayload::image(bytes, QStringLiteral("image/x-other")).contentHash());
    // One extra byte is enough to make another clip.
    QVERIFY(ClipPayload::image(bytes, QStringLiteral("image/png")).contentHash()
            != ClipPayload::image(bytes + "x", QStringLiteral("image/png")).contentHash());

    // Equality is by case and value.
    QCOMPARE(ClipPayload::text(QStringLiteral("a")), ClipPayload::text(QStringLiteral("a")));
    QVERIFY(!(ClipPayload::text(QStringLiteral("a")) == ClipPayload::url(QStringLiteral("a"))));
    // Equality is stricter than the hash: these two have the same bytes, and so the same hash, but
    // differ in type.
    QVERIFY(!(ClipPayload::image(bytes, QStringLiteral("image/png")) == ClipPayload::image(bytes, QStringLiteral("image/gif"))));
}

void ClipPayloadTest::summary_data()
{
    QTest::addColumn<ClipPayload>("payload");
    QTest::addColumn<QString>("expected");

    // With exactly one word the word count is left out. Zero words are still stated, as the rows
    // for a space and for empty text show.
    QTest::newRow("one word") << ClipPayload::text(QStringLiteral("hello")) << "5 characters";
    QTest::newRow("two words") << ClipPayload::text(QStringLiteral("hello world")) << "2 words · 11 characters";
    QTest::newRow("one letter") << ClipPayload::text(QStringLiteral("a")) << "1 character";
    QTest::newRow("one space") << ClipPayload::text(QStringLiteral(" ")) << "0 words · 1 character";
    QTest::newRow("empty") << ClipPayload::text(QString()) << "0 words · 0 characters";
    // The final carriage return and line feed count as one character: a, tab, b, line feed, c and
    // that pair make 6.
    QTest::newRow("lines and tabs") << ClipPayload::text(QStringLiteral("a\tb\nc\r\n")) << "3 words · 6 characters";
    // What a reader sees as one character counts once.
    QTest::newRow("graphemes") << ClipPayload::text(QStringLiteral("e\u0301t\u00e9 👍🏽")) << "2 words · 5 characters";
    QTest::newRow("grouping") << ClipPayload::text(QString(1500, QLatin1Char('x'))) << "1,500 characters";
    QTest::newRow("link") << ClipPayload::url(QStringLiteral("https://example.com")) << "A link";
    // The single byte is no real picture, so this row also shows that the summary does not need
    // decodable data.
    QTest::newRow("image") << ClipPayload::image("x", QStringLiteral("image/png")) << "An image";
}

void ClipPayloadTest::summary()
{
    QFETCH(ClipPayload, payload);
    QFETCH(QString, expected);
    QCOMPARE(payload.summary(), expected);
}

void ClipPayloadTest::isLinkText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isLink");

    // The prefix is 20 characters long, so the whole is exactly 4096, the longest text accepted as
    // a link. The later row adds one more character and must be refused.
    const QString longHost = QStringLiteral("https://example.com/") + QString(4096 - 20, QLatin1Char('a'));
    QTest::newRow("https") << "https://example.com/path?q=1#top" << true;
    // White space around the link is ignored, but inside it a space or a line break disqualifies
    // the text.
    QTest::newRow("padded") << "  \n https://example.com \t\n" << true;
    QTest::newRow("space inside") << "https://example.com/a b" << false;
    QTest::newRow("newline inside") << "https://example.com/\nnext" << false;
    QTest::newRow("no scheme") << "example.com" << false;
    QTest::newRow("capital scheme") << "HTTPS://EXAMPLE.COM" << true;
    QTest::newRow("ftp") << "ftp://files.example.com/x" << true;
    // A scheme alone is not enough: http needs a host, and mailto needs an address.
    QTest::newRow("no host") << "http://" << false;
    QTest::newRow("mailto alone") << "mailto:" << false;
    QTest::newRow("mailto address") << "mailto:someone@example.com" << true;
    // A well-formed URI is still refused when its scheme is not one of those taken for links, as
    // here and in the next row.
    QTest::newRow("file scheme") << "file:///etc/passwd" << false;
    QTest::newRow("other scheme") << "javascript:alert(1)" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("blank") << " \n " << false;
    QTest::newRow("4096 characters") << longHost << true;
    QTest::newRow("4097 characters") << longHost + QLatin1Char('a') << false;
    QTest::newRow("not a uri") << "http://exa mple.com" << false;
    // A percent sign must be followed by two hex digits, so "%zz" makes the whole text invalid.
    QTest::newRow("bad percent escape") << "https://example.com/%zz" << false;
}

void ClipPayloadTest::isLinkText()
{
    QFETCH(QString, text);
    QFETCH(bool, isLink);
    QCOMPARE(pindle::isLinkText(text), isLink);
}

void ClipPayloadTest::kindRawValues()
{
    // Going through the full list means that a kind added to allClipKinds is tested for its round
    // trip too.
    for (const ClipKind kind : allClipKinds)
        QCOMPARE(clipKindFromRawValue(rawValue(kind)), kind);
    QCOMPARE(rawValue(ClipKind::url), QStringLiteral("url"));
    // The lookup is case-sensitive, and it knows the stored name "url" but not the word "link".
    QCOMPARE(clipKindFromRawValue(QStringLiteral("Text")), std::nullopt);
    QCOMPARE(clipKindFromRawValue(QStringLiteral("link")), std::nullopt);
    QCOMPARE(clipKindFromRawValue(QString()), std::nullopt);
}

void ClipPayloadTest::filterSelection()
{
    // `all` and `favorites` both select no kind. What separates them is selectsFavoritesOnly, so a
    // caller has to ask both functions.
    QCOMPARE(kindSelected(ClipboardFilter::all), std::nullopt);
    QCOMPARE(kindSelected(ClipboardFilter::text), ClipKind::text);
    QCOMPARE(kindSelected(ClipboardFilter::links), ClipKind::url);
    QCOMPARE(kindSelected(ClipboardFilter::images), ClipKind::image);
    QCOMPARE(kindSelected(ClipboardFilter::favorites), std::nullopt);
    for (const ClipboardFilter filter : allClipboardFilters)
        QCOMPARE(selectsFavoritesOnly(filter), filter == ClipboardFilter::favorites);
}

QTEST_GUILESS_MAIN(ClipPayloadTest)
#include "tst_clip_payload.moc"
