/*
 * Checks which spellings search treats as equal, by folding both strings of a row and comparing
 * the results. The rows cover case, accents and character width, then the differences that must
 * survive folding.
 */
#include "commands/search_folding.h"

#include <QtTest>

using namespace pindle;

class SearchFoldingTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void foldsAlike_data();
    void foldsAlike();
};

void SearchFoldingTest::foldsAlike_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("alike");

    QTest::newRow("case") << "QUICK Notes" << "quick notes" << true;
    QTest::newRow("accents") << "cólour crème brûlée" << "colour creme brulee" << true;
    QTest::newRow("precomposed and combining accents") << QString::fromUtf8("e\xCC\x81") << QString::fromUtf8("\xC3\xA9")
                                                       << true;
    // Folding may change the length: one letter here becomes two.
    QTest::newRow("German sharp s folds to ss") << "Straße" << "STRASSE" << true;
    QTest::newRow("full-width letters and digits") << QString::fromUtf8("ＡＢＣ１２３") << "abc123" << true;
    QTest::newRow("half-width katakana") << QString::fromUtf8("ｶﾀｶﾅ") << QString::fromUtf8("カタカナ") << true;
    // The literal is split so that the "b" is not read as another digit of the hex escape before
    // it.
    QTest::newRow("ideographic space") << QString::fromUtf8("a\xE3\x80\x80" "b") << "a b" << true;
    QTest::newRow("Greek with tonos") << QString::fromUtf8("Ωμέγα") << QString::fromUtf8("ωμεγα") << true;
    QTest::newRow("different letters stay different") << "note" << "nose" << false;
    // Only width is folded, not every compatibility form.
    QTest::newRow("ligature is not split") << QString::fromUtf8("ﬁle") << "file" << false;
    // A full compatibility normalization would turn the superscript into a plain 2 and make these
    // alike.
    QTest::newRow("superscript stays") << QString::fromUtf8("x²") << "x2" << false;
}

void SearchFoldingTest::foldsAlike()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, alike);
    // Only equality is checked, so the folded form itself may change freely.
    QCOMPARE(foldForSearch(a) == foldForSearch(b), alike);
}

QTEST_GUILESS_MAIN(SearchFoldingTest)
#include "tst_search_folding.moc"
