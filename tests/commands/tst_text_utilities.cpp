/*
 * Checks the text helpers for splitting lines, trimming blanks, and counting or cutting by visible
 * character. Line splitting is driven by a table; the other two tests compare directly.
 */
#include "commands/text_utilities.h"

#include <QtTest>

using namespace pindle;

class TextUtilitiesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void splitIntoLines_data();
    void splitIntoLines();
    void trimmedOfBlanks();
    void characters();
};

void TextUtilitiesTest::splitIntoLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxSplits");
    QTest::addColumn<bool>("omittingEmpty");
    QTest::addColumn<QStringList>("expected");

    // Seven different breaks give eight pieces. The literal is split after the hex escapes because
    // "c" and "d" would otherwise be read as further hex digits.
    QTest::newRow("every break") << QStringLiteral("a\nb\x0b" "c\x0c" "d\re\u0085f\u2028g\u2029h") << -1 << true
                                 << QStringList{"a", "b", "c", "d", "e", "f", "g", "h"};
    // Each pair counts once, so the two pairs in a row enclose one empty line, not three.
    QTest::newRow("crlf is one break") << "a\r\nb\r\n\r\nc" << -1 << false << QStringList{"a", "b", "", "c"};
    QTest::newRow("empties dropped") << "\n\na\n\n b \n" << -1 << true << QStringList{"a", " b "};
    QTest::newRow("empties kept") << "\na\n" << -1 << false << QStringList{"", "a", ""};
    QTest::newRow("only breaks") << "\r\n\n\u2029" << -1 << true << QStringList{};
    QTest::newRow("empty") << "" << -1 << true << QStringList{};
    QTest::newRow("empty kept") << "" << -1 << false << QStringList{""};
    // The empty piece before the leading break is dropped without using up the one split, which is
    // then spent between "a" and "b".
    QTest::newRow("max splits") << "\na\nb\nc" << 1 << true << QStringList{"a", "b\nc"};
    QTest::newRow("no splits") << "a\nb" << 0 << true << QStringList{"a\nb"};
}

void TextUtilitiesTest::splitIntoLines()
{
    QFETCH(QString, text);
    QFETCH(int, maxSplits);
    QFETCH(bool, omittingEmpty);
    QFETCH(QStringList, expected);
    // The qualifier is needed: inside the class, the slot of the same name hides the function.
    QCOMPARE(pindle::splitIntoLines(text, maxSplits, omittingEmpty), expected);
}

void TextUtilitiesTest::trimmedOfBlanks()
{
    // Spaces of every kind and tabs go; line breaks stay.
    QCOMPARE(pindle::trimmedOfBlanks(QStringLiteral("\t \u00a0\u3000 a b \t")), QStringLiteral("a b"));
    QCOMPARE(pindle::trimmedOfBlanks(QStringLiteral("\n a \n")), QStringLiteral("\n a \n"));
    QCOMPARE(pindle::trimmedOfBlanks(QStringLiteral(" \t ")), QString());
}

void TextUtilitiesTest::characters()
{
    // Eight UTF-16 units but four characters: the e with its combining accent, the thumb with its
    // skin tone, then a and b. Cutting by units could split either of the first two.
    const QString text = QStringLiteral("e\u0301👍🏽ab");
    QCOMPARE(characterCount(text), 4);
    QCOMPARE(characterPrefix(text, 1), QStringLiteral("e\u0301"));
    QCOMPARE(characterPrefix(text, 2), QStringLiteral("e\u0301👍🏽"));
    // A length beyond the end gives the whole text.
    QCOMPARE(characterPrefix(text, 10), text);
    QCOMPARE(characterPrefix(text, 0), QString());
    QCOMPARE(characterCount(QString()), 0);
}

QTEST_GUILESS_MAIN(TextUtilitiesTest)
#include "tst_text_utilities.moc"
