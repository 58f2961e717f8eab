#include "paper/paper_fonts.h"
#include "workspace/notch_key_hints.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

using namespace pindle;

class NotchKeyHintsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(PaperFonts::ensureLoaded()); }
    void narrowLinesDropWholeHints_data();
    void narrowLinesDropWholeHints();
};

void NotchKeyHintsTest::narrowLinesDropWholeHints_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("returnPastes");
    QTest::addColumn<bool>("showsAll");
    QTest::newRow("room to spare") << 1200 << false << true;
    QTest::newRow("a little short") << 300 << false << false;
    QTest::newRow("narrow") << 160 << false << false;
    QTest::newRow("very narrow") << 60 << false << false;
    // The workspace's own line (680 wide less its margins): the shrunk line
    // must fit as drawn, not only as measured at 75 %.
    for (const int width : {560, 600, 620, 640, 652, 660})
        QTest::addRow("shrunk to %d, pasting", width) << width << true << true;
    for (const int width : {560, 600, 620, 640, 652})
        QTest::addRow("shrunk to %d, copying", width) << width << false << true;
}

// However narrow the line, no hint shows cut at its front edge: whole hints
// go from the front, and the rest sit at the trailing edge.
void NotchKeyHintsTest::narrowLinesDropWholeHints()
{
    QFETCH(int, width);
    QFETCH(bool, returnPastes);
    QFETCH(bool, showsAll);
    const QList<NotchKeyHint> hints = keyHints(NotchWorkspaceTab::clipboard, returnPastes);
    QVERIFY(hints.size() >= 3);

    const QList<NotchKeyHint> shown = fittingKeyHints(hints, width);
    QVERIFY(!shown.isEmpty());
    QCOMPARE(shown, hints.mid(hints.size() - shown.size()));
    QCOMPARE(shown.size() == hints.size(), showsAll);

    QImage image(width, 18, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        paintKeyHints(painter, QRectF(0, 0, width, 18), hints);
    }
    if (shown.size() > 1 || showsAll) {
        for (int y = 0; y < image.height(); ++y)
            QVERIFY2(qAlpha(image.pixel(0, y)) == 0, qPrintable(QStringLiteral("ink at the front edge, row %1").arg(y)));
    }
    bool inked = false;
    for (int y = 0; y < image.height() && !inked; ++y)
        inked = qAlpha(image.pixel(width - 4, y)) > 0 || qAlpha(image.pixel(width - 6, y)) > 0;
    QVERIFY2(inked, "the line sits at the trailing edge");
}

QTEST_MAIN(NotchKeyHintsTest)
#include "tst_notch_key_hints.moc"
