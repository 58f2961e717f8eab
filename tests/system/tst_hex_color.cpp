/*
 * Checks that HexColor reads a text that is one colour code (parse) and finds codes within longer
 * text (matches), and that makeRegularExpression gives either a pattern or an error message. Codes
 * have 3, 4, 6 or 8 ASCII hex digits after the hash. The two ways of reading must agree, so each
 * match is cut out of its text and parsed again. Many rows use letters and digits from other
 * scripts, because these must not pass as hex digits but do count as word characters beside a
 * code.
 */
#include "system/hex_color.h"
#include "system/regular_expression.h"

#include <QtTest>

using namespace pindle;

Q_DECLARE_METATYPE(pindle::HexColor)

namespace {

// The casts are needed because braces refuse to narrow an int to a quint8. Alpha defaults to 255,
// so codes without alpha digits are expected to be opaque.
HexColor rgba(int r, int g, int b, int a = 255)
{
    return {quint8(r), quint8(g), quint8(b), quint8(a)};
}

} // namespace

class HexColorTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parse_data();
    void parse();
    void matches_data();
    void matches();
    void rangesAreUtf16Units();
    void invalidPatternReportsTheError();
};

void HexColorTest::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<HexColor>("color");

    // Short codes double each digit: a becomes aa, which is 170, b becomes bb, 187, and c becomes
    // cc, 204.
    QTest::newRow("#abc") << "#abc" << true << rgba(170, 187, 204);
    QTest::newRow("#abcd gives alpha 221") << "#abcd" << true << rgba(170, 187, 204, 221);
    QTest::newRow("mixed case") << "#AbCdEf" << true << rgba(0xab, 0xcd, 0xef);
    QTest::newRow("lower case") << "#abcdef" << true << rgba(0xab, 0xcd, 0xef);
    // The last pair is the alpha, not the first: 80 is 128 of 255.
    QTest::newRow("eight digits") << "#1E90FF80" << true << rgba(0x1e, 0x90, 0xff, 0x80);
    QTest::newRow("#ffff") << "#ffff" << true << rgba(255, 255, 255, 255);
    QTest::newRow("five digits") << "#abcde" << false << HexColor();
    QTest::newRow("seven digits") << "#abcdef1" << false << HexColor();
    QTest::newRow("no hash") << "abc" << false << HexColor();
    QTest::newRow("space inside") << "#ab c" << false << HexColor();
    QTest::newRow("lone hash") << "#" << false << HexColor();
    QTest::newRow("full-width digits") << "#ＡＢＣ" << false << HexColor();
    QTest::newRow("Arabic-Indic digits") << "#١٢٣" << false << HexColor();
    // In a regular expression "$" also matches before a final line break, so a pattern ending in
    // it would let this text through.
    QTest::newRow("trailing line break") << "#abc\n" << false << HexColor();
}

void HexColorTest::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(HexColor, color);
    const auto parsed = HexColor::parse(text);
    QCOMPARE(parsed.has_value(), valid);
    // An empty optional must not be dereferenced; in the invalid rows the colour column is only a
    // filler.
    if (valid)
        QCOMPARE(*parsed, color);
}

void HexColorTest::matches_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("found");

    QTest::newRow("in CSS") << "color:#fff;" << QStringList{"#fff"};
    QTest::newRow("after a letter") << "a#fff" << QStringList{};
    QTest::newRow("in a URL") << "/#fff" << QStringList{};
    // "#123" alone would be a valid code, so it is the "&" before it that rules it out.
    QTest::newRow("HTML entity") << "&#123;" << QStringList{};
    QTest::newRow("double hash") << "##fff" << QStringList{};
    QTest::newRow("followed by a letter") << "#fffg" << QStringList{};
    QTest::newRow("followed by a hash") << "#fff#" << QStringList{};
    QTest::newRow("four digits") << "#ffff" << QStringList{"#ffff"};
    // A run of the wrong length gives nothing at all, not its first three or four digits.
    QTest::newRow("five digits") << "#fffff" << QStringList{};
    QTest::newRow("seven digits") << "#1234567" << QStringList{};
    QTest::newRow("nine digits") << "#123456789" << QStringList{};
    QTest::newRow("full stop after") << "Use #fff." << QStringList{"#fff"};
    QTest::newRow("several") << "#000 and (#1E90FF), #11223344" << QStringList{"#000", "#1E90FF", "#11223344"};
    QTest::newRow("after a Japanese word") << "色#fff" << QStringList{};
    QTest::newRow("after a Greek letter") << "Ω#fff" << QStringList{};
    QTest::newRow("after a Cyrillic word") << "цвет#abc" << QStringList{};
    QTest::newRow("before a Cyrillic letter") << "#abcд" << QStringList{};
    QTest::newRow("after an Arabic-Indic digit") << "٣#abc" << QStringList{};
    // Only letters, digits and a few signs block a match; the full-width colon and the Japanese
    // full stop do not.
    QTest::newRow("after Japanese punctuation") << "色：#abc。" << QStringList{"#abc"};
    QTest::newRow("underscore counts as a word character") << "_#abc" << QStringList{};
    QTest::newRow("after an emoji") << "😀#abc" << QStringList{"#abc"};
}

void HexColorTest::matches()
{
    QFETCH(QString, text);
    QFETCH(QStringList, found);
    QStringList codes;
    for (const HexColor::Match& match : HexColor::matches(text)) {
        // Both mid and the match count in UTF-16 units, so the cut is right after an emoji too.
        const QString code = text.mid(match.location, match.length);
        QCOMPARE(HexColor::parse(code), std::optional(match.color));
        codes << code;
    }
    QCOMPARE(codes, found);
}

void HexColorTest::rangesAreUtf16Units()
{
    // The emoji takes two UTF-16 units, the Greek and Japanese letters one each.
    const QString text = QStringLiteral("😀 #abc Ω 日本 #1E90FF");
    const QList<HexColor::Match> found = HexColor::matches(text);
    QCOMPARE(found.size(), 2);
    // The emoji fills 0 and 1 and the space 2, so the first code is at 3. It ends before 7; then Ω
    // is at 8, the two Japanese letters at 10 and 11, and the second code at 13.
    QCOMPARE(found[0].location, 3);
    QCOMPARE(found[0].length, 4);
    QCOMPARE(found[0].color, rgba(170, 187, 204));
    QCOMPARE(found[1].location, 13);
    QCOMPARE(found[1].length, 7);
    QCOMPARE(found[1].color, rgba(0x1e, 0x90, 0xff));
}

void HexColorTest::invalidPatternReportsTheError()
{
    QString error;
    QVERIFY(!makeRegularExpression(QStringLiteral("(unclosed"), {}, &error).has_value());
    QVERIFY(error.contains(QStringLiteral("offset")));
    // The same string is passed again, still holding the message from the failed call, so the
    // check below shows that success clears it.
    const auto words = makeRegularExpression(QStringLiteral("^\\w+$"), QRegularExpression::CaseInsensitiveOption, &error);
    QVERIFY(words.has_value());
    QVERIFY(error.isEmpty());
    // By default "\w" matches only ASCII in QRegularExpression. The options passed here don't
    // change that, so the function has to turn on Unicode properties itself.
    QVERIFY(words->match(QStringLiteral("Grüße日本")).hasMatch());
}

QTEST_GUILESS_MAIN(HexColorTest)
#include "tst_hex_color.moc"
