#include "paper/paper_fonts.h"
#include "support/image_difference.h"
#include "workspace/notch_key_hints.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

#include <functional>

using namespace pindle;

class NotchKeyHintsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(PaperFonts::ensureLoaded()); }
    void narrowLinesDropWholeHints_data();
    void narrowLinesDropWholeHints();
    void keptLineShowsTheSamePixels_data();
    void keptLineShowsTheSamePixels();
    void keptLineIsMadeOnlyWhenItChanges();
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

void NotchKeyHintsTest::keptLineShowsTheSamePixels_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QPointF>("at");
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<int>("width");
    QTest::newRow("1×, whole points") << 1.0 << QPointF(14, 600) << 1.0 << 700;
    QTest::newRow("2×, whole points") << 2.0 << QPointF(14, 600) << 1.0 << 700;
    QTest::newRow("2×, half points") << 2.0 << QPointF(14.5, 600.5) << 1.0 << 700;
    QTest::newRow("1.5×, odd points") << 1.5 << QPointF(13, 601) << 1.0 << 700;
    QTest::newRow("2×, shrunk line") << 2.0 << QPointF(14.25, 600.75) << 1.0 << 560;
    QTest::newRow("2×, drawn small") << 2.0 << QPointF(14, 600) << 0.6 << 700;
}

// The kept line lands on the pixels the line drawn straight lands on,
// wherever it sits and however dense the screen.
void NotchKeyHintsTest::keptLineShowsTheSamePixels()
{
    QFETCH(qreal, ratio);
    QFETCH(QPointF, at);
    QFETCH(qreal, scale);
    QFETCH(int, width);
    const QList<NotchKeyHint> hints = keyHints(NotchWorkspaceTab::clipboard, true);
    const QRectF rect(QPointF(0, 0), QSizeF(width, 18));
    const auto draw = [&](const std::function<void(QPainter&)>& paint) {
        QImage image((QSizeF(width + 40, 640) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        // The workspace keeps its content on transparent pixels, as the line
        // keeps its own picture.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(at);
        painter.scale(scale, scale);
        paint(painter);
        return image;
    };
    const QImage straight = draw([&](QPainter& p) { paintKeyHints(p, rect, hints); });
    NotchKeyHintLine line;
    const QImage kept = draw([&](QPainter& p) { line.paint(p, rect, hints); });
    const int worst = testing::largestChannelDifference(straight, kept);
    QVERIFY2(worst == 0, qPrintable(QStringLiteral("pixels differ by up to %1").arg(worst)));
}

// A repaint that does not reach the line neither lays it out nor draws it;
// the line is made again only when what it shows changes.
void NotchKeyHintsTest::keptLineIsMadeOnlyWhenItChanges()
{
    const QList<NotchKeyHint> copying = keyHints(NotchWorkspaceTab::clipboard, false);
    const QList<NotchKeyHint> pasting = keyHints(NotchWorkspaceTab::clipboard, true);
    const QRectF rect(14, 600, 700, 18);
    QImage image(QSize(760, 640) * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    NotchKeyHintLine line;
    const auto paint = [&](const QList<NotchKeyHint>& hints, const QRectF& clip, const QRectF& at) {
        QPainter painter(&image);
        if (!clip.isNull())
            painter.setClipRect(clip);
        line.paint(painter, at, hints);
        return line.linesMade();
    };
    QCOMPARE(paint(copying, QRectF(14, 100, 700, 400), rect), 0u);
    QCOMPARE(paint(copying, QRectF(), rect), 1u);
    QCOMPARE(paint(copying, QRectF(), rect), 1u);
    QCOMPARE(paint(copying, QRectF(300, 590, 40, 20), rect), 1u);
    QCOMPARE(paint(pasting, QRectF(), rect), 2u);
    QCOMPARE(paint(pasting, QRectF(), rect.translated(0, 20)), 2u);
    QCOMPARE(paint(pasting, QRectF(), rect.adjusted(0, 0, -100, 0)), 3u);
}

QTEST_MAIN(NotchKeyHintsTest)
#include "tst_notch_key_hints.moc"
