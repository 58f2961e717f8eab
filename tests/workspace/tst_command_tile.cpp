/*
 * Checks command tiles by their layout and by their pixels. The tests start from one sample tile,
 * change a field or two, then lay out or draw the variants at the same size and look at where the
 * images differ. This needs no stored reference pictures, since each drawing is only compared with
 * another from the same run. Label fitting is tested apart from that, by measuring text in the
 * font that comes back. The fonts must be loaded before any of this.
 */
#include "paper/paper_fonts.h"
#include "workspace/command_tile.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

using namespace pindle;
using Surface = CommandTile::Surface;

// Lets the test tables hold a Surface. The macro has to stand outside every namespace, hence the
// full name.
Q_DECLARE_METATYPE(pindle::CommandTile::Surface)

namespace {

const QSize cell(56, 64);

CommandTile tile(Surface surface)
{
    CommandTile t;
    t.symbol = QStringLiteral("paperclip");
    t.label = QStringLiteral("Clipboard");
    t.shortcut = QStringLiteral("Super+Shift+V");
    t.showsShortcut = true;
    t.surface = surface;
    return t;
}

QImage render(const CommandTile& t)
{
    QImage image(cell, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, which would show up as differences between two
    // drawings.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    t.paint(painter, QRectF(QPointF(0, 0), QSizeF(cell)), QColor(40, 38, 56));
    return image;
}

// The smallest rectangle holding every pixel that differs, empty when none.
QRect difference(const QImage& a, const QImage& b)
{
    // Starts null, and uniting a null rectangle with a pixel gives that pixel. Differences at 3,5
    // and 10,7 give a rectangle at 3,5 that is 8 wide and 3 high. Both images must have the same
    // size.
    QRect out;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y))
                out |= QRect(x, y, 1, 1);
        }
    }
    return out;
}

} // namespace

class CommandTileTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // When this fails, Qt Test runs none of the tests, so none of them measures text in a
    // substitute font.
    void initTestCase() { QVERIFY(PaperFonts::ensureLoaded()); }
    void shortcutLine_data();
    void shortcutLine();
    void glyphHidesTheSymbol();
    void onState_data();
    void onState();
    void longLabelsShrinkThenCut();
};

void CommandTileTest::shortcutLine_data()
{
    QTest::addColumn<Surface>("surface");
    QTest::newRow("paper") << Surface::paper;
    QTest::newRow("notch") << Surface::notch;
}

void CommandTileTest::shortcutLine()
{
    QFETCH(Surface, surface);

    CommandTile with = tile(surface);
    // Three cases are compared: a line with a shortcut, a line shown but empty, and no line at
    // all.
    CommandTile blank = with;
    blank.shortcut.reset();
    CommandTile without = with;
    without.showsShortcut = false;

    const CommandTile::Layout a = with.layout(cell.width());
    const CommandTile::Layout b = blank.layout(cell.width());
    const CommandTile::Layout c = without.layout(cell.width());
    // A shown line without a shortcut keeps the tile's height; no line at
    // all makes it shorter.
    QCOMPARE(b.height, a.height);
    QVERIFY(a.shortcut && b.shortcut);
    QVERIFY(!c.shortcut);
    QVERIFY(c.height < a.height);
    if (surface == Surface::paper) {
        QCOMPARE(c.height, 52.0); // two 26-point rows
        QCOMPARE(a.iconBand.height(), 26.0);
    } else {
        QCOMPARE(a.iconBand.height(), 22.0);
        QCOMPARE(a.label.top(), 25.0); // 3 points apart
    }
    // The blank line draws nothing.
    const QImage blankImage = render(blank);
    const QImage withoutImage = render(without);
    // Equal pixels also mean that the reserved height does not move the icon or the label.
    QCOMPARE(difference(blankImage, withoutImage), QRect());
    QVERIFY(!difference(render(with), blankImage).isEmpty());
}

void CommandTileTest::glyphHidesTheSymbol()
{
    CommandTile first = tile(Surface::paper);
    first.glyph = QStringLiteral("25");
    CommandTile second = first;
    second.symbol = QStringLiteral("trash");
    QCOMPARE(difference(render(first), render(second)), QRect());
    // The glyph is drawn, not the symbol.
    CommandTile symbolOnly = first;
    symbolOnly.glyph.reset();
    // The check above would also pass if neither tile drew anything in that place, so this one
    // shows that the glyph makes a difference.
    QVERIFY(!difference(render(first), render(symbolOnly)).isEmpty());
}

void CommandTileTest::onState_data()
{
    QTest::addColumn<Surface>("surface");
    QTest::newRow("paper: a marker behind the icon") << Surface::paper;
    QTest::newRow("notch: the icon in the highlight colour") << Surface::notch;
}

void CommandTileTest::onState()
{
    QFETCH(Surface, surface);

    const CommandTile off = tile(surface);
    CommandTile on = off;
    on.isOn = true;
    const CommandTile::Layout parts = on.layout(cell.width());
    QCOMPARE(parts.onMarker.has_value(), surface == Surface::paper);

    const QRect changed = difference(render(off), render(on));
    QVERIFY(!changed.isEmpty());
    // Only the icon band differs (the marker's outline reaches a point out).
    QVERIFY2(parts.icon.adjusted(-1.5, -1.5, 1.5, 1.5).contains(QRectF(changed)),
             qPrintable(QStringLiteral("%1,%2 %3×%4").arg(changed.x()).arg(changed.y()).arg(changed.width())
                            .arg(changed.height())));
}

void CommandTileTest::longLabelsShrinkThenCut()
{
    const CommandTile t = tile(Surface::paper);
    const QFont font = t.labelFont();
    const qreal natural = QFontMetricsF(font).horizontalAdvance(QStringLiteral("Clip"));
    QVERIFY(natural < 56);
    QCOMPARE(CommandTile::fitted(QStringLiteral("Clip"), font, 56), font);

    // A little too long: shrunk just enough to fit.
    const QString longer = QStringLiteral("Clipboard History");
    const qreal longWidth = QFontMetricsF(font).horizontalAdvance(longer);
    const QFont slightly = CommandTile::fitted(longer, font, longWidth * 0.9);
    QVERIFY(QFontMetricsF(slightly).horizontalAdvance(longer) <= longWidth * 0.9 + 0.5);
    // The lower bound catches shrinking too far. For a text 100 wide and room for 90, the result
    // must measure between 80 and 90.5.
    QVERIFY(QFontMetricsF(slightly).horizontalAdvance(longer) >= longWidth * 0.8);

    // Far too long: never below three quarters of the size.
    const QFont least = CommandTile::fitted(longer, font, 10);
    // The 0.74 leaves a little slack under three quarters. A text 100 wide stays at least 74 wide
    // although the room is 10, so the font returned does not promise a fit.
    QVERIFY(QFontMetricsF(least).horizontalAdvance(longer) >= longWidth * 0.74);
}

QTEST_MAIN(CommandTileTest)
#include "tst_command_tile.moc"
