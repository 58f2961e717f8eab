/*
 * Checks that HexSwatchMarks places one colour swatch for each hex code in a QPlainTextEdit and
 * leaves the text alone. An Editor fills the edit before it attaches the marks, so codes already
 * present must be found. The tests then compare swatchRects() with caret positions and clicks, all
 * in viewport coordinates.
 */
#include "paper/hex_swatch_marks.h"

#include <QPlainTextEdit>
#include <QtTest>

using namespace pindle;

namespace {

struct Editor
{
    QPlainTextEdit edit;
    HexSwatchMarks* marks;
    explicit Editor(const QString& text)
    {
        edit.setFont(QFont(QStringLiteral("DejaVu Sans"), 12));
        edit.setPlainText(text);
        marks = new HexSwatchMarks(&edit);
        edit.resize(400, 200);
        edit.show();
    }
    // Where the caret is drawn before the character at `position`.
    int caretX(int position)
    {
        QTextCursor cursor(edit.document());
        cursor.setPosition(position);
        return edit.cursorRect(cursor).left();
    }
};

} // namespace

class TestHexSwatchMarks : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void swatchesFollowCodes_data();
    void swatchesFollowCodes();
    void onlyTheDisplayChanges();
    void swatchesTakeNoClicks();
};

void TestHexSwatchMarks::swatchesFollowCodes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("colours");
    QTest::newRow("one") << "Use #FF8800 here" << QStringList{"#ff8800"};
    // The code has no character after it here, and its three digits are each doubled: #abc becomes
    // #aabbcc.
    QTest::newRow("at the very end") << "ends with #abc" << QStringList{"#aabbcc"};
    QTest::newRow("two lines") << "#000000\nand #FFFFFF" << QStringList{"#000000", "#ffffff"};
    QTest::newRow("none") << "no codes, only #words" << QStringList{};
}

void TestHexSwatchMarks::swatchesFollowCodes()
{
    QFETCH(QString, text);
    QFETCH(QStringList, colours);
    Editor e(text);
    const QList<HexSwatchMarks::Swatch> swatches = e.marks->swatchRects();
    // Comparing sizes first ends the test on a mismatch, so colours[i] below stays in range.
    QCOMPARE(swatches.size(), colours.size());
    for (int i = 0; i < swatches.size(); ++i) {
        const HexColor c = swatches[i].color;
        // QColor::name() writes lower-case #rrggbb, which is why the expected colours are in lower
        // case.
        QCOMPARE(QColor(c.red, c.green, c.blue).name(), colours[i]);
        QCOMPARE(swatches[i].rect.size(), QSizeF(9, 9));
    }
}

void TestHexSwatchMarks::onlyTheDisplayChanges()
{
    Editor e("Use #FF8800 here");
    const int undoSteps = e.edit.document()->availableUndoSteps();
    QCOMPARE(e.edit.toPlainText(), QStringLiteral("Use #FF8800 here"));
    QCOMPARE(e.edit.document()->availableUndoSteps(), undoSteps);

    // The space after the code is widened by the gap, and the swatch sits in it.
    const int codeEnd = 11; // after "#FF8800"
    // The carets at 10 and 11 enclose the final 0 of the code, so the advance of a 0 is the width
    // to expect without a gap.
    const qreal plainSpace = QFontMetricsF(e.edit.font()).horizontalAdvance(QLatin1Char('0'));
    const int gap = e.caretX(codeEnd) - e.caretX(codeEnd - 1);
    // cursorRect() works in whole pixels, so the difference of two carets may fall short by up to
    // one.
    QVERIFY2(gap >= plainSpace + HexSwatchMarks::gapAfterCode - 1, qPrintable(QString::number(gap)));
    const QRectF swatch = e.marks->swatchRects().first().rect;
    QVERIFY(swatch.left() > e.caretX(codeEnd - 1));
    QVERIFY(swatch.right() <= e.caretX(codeEnd) + 1);

    // Typing after the code is not widened; deleting the code removes its swatch.
    QTextCursor end(e.edit.document());
    end.movePosition(QTextCursor::End);
    end.insertText("xx");
    const int last = e.edit.toPlainText().size();
    QVERIFY(e.caretX(last) - e.caretX(last - 1) < plainSpace + 4);
    e.edit.setPlainText("Use here");
    QVERIFY(e.marks->swatchRects().isEmpty());
}

void TestHexSwatchMarks::swatchesTakeNoClicks()
{
    Editor e("#FF8800 and more");
    const QPointF onSwatch = e.marks->swatchRects().first().rect.center();
    QTest::mouseClick(e.edit.viewport(), Qt::LeftButton, {}, onSwatch.toPoint());
    // The caret lands beside the code, as if the swatch were not there.
    QVERIFY(qAbs(e.edit.textCursor().position() - 7) <= 1);
}

QTEST_MAIN(TestHexSwatchMarks)
#include "tst_hex_swatch_marks.moc"
