/*
 * Checks the numbers and pixels behind the paper look, from outlines, rules and rows to text,
 * fonts, icons and the reflow animation. Geometry is compared with coordinates worked out by hand,
 * while drawing is checked by painting into an image and reading single pixels back. Several
 * checks come in pairs: a _data slot fills a table, and the slot of the same name runs once per
 * row. The font memory check depends on order, since QtTest runs slots as they are declared and
 * drawing text would bring more font pages into memory before they are counted.
 */
#include "paper/centered_rows_layout.h"
#include "paper/paper_button.h"
#include "paper/paper_fonts.h"
#include "paper/paper_painter.h"
#include "paper/search_reflow.h"
#include "paper/swatched_text.h"
#include "paper/symbol_icons.h"

#include <QFontInfo>
#include <QResource>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>

using namespace pindle;

// QtTest finds these slots by name through the meta-object, so a _data slot feeds its test only
// while its name is the test's name plus that suffix.
class TestPaperLook : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // First: before any text is drawn.
    void addedFontsStayMostlyOutOfMemory();
    void wobblyOutline();
    void sheetRules_data();
    void sheetRules();
    void ruledLines_data();
    void ruledLines();
    void centeredRows_data();
    void centeredRows();
    void swatches_data();
    void swatches();
    void transparentSwatchKeepsOutline();
    void paperTextCuts_data();
    void paperTextCuts();
    void bundledFontsAndSymbols();
    void pressedPaperButtonIsDarker();
    void reflow();
};

namespace {

// Of the pages that hold [data, data + size), how many are in this
// process's memory, and how many there are.
std::pair<int, int> residentPages(const void* data, qsizetype size)
{
    const long page = sysconf(_SC_PAGESIZE);
    const int pagemap = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    // A negative count tells the caller that nothing could be measured, which a plain 0 would pass
    // off as no page in memory.
    if (pagemap < 0 || page <= 0)
        return {-1, 0};
    // The start rounds down and the end rounds up, so pages that are only partly covered count
    // too. With 4096-byte pages, 200 bytes at address 4000 give from 0 and to 2: two pages.
    const auto from = reinterpret_cast<uintptr_t>(data) / uintptr_t(page);
    const auto to = (reinterpret_cast<uintptr_t>(data) + uintptr_t(size) + uintptr_t(page) - 1) / uintptr_t(page);
    int resident = 0;
    for (uintptr_t at = from; at < to; ++at) {
        uint64_t entry = 0;
        // The page map holds one 64-bit entry per virtual page, so a page's entry lies at its
        // number times 8. Bit 63 is set while the page is in memory; an entry that cannot be read
        // in full counts as absent.
        if (pread(pagemap, &entry, sizeof entry, off_t(at * sizeof entry)) == sizeof entry && (entry >> 63) != 0)
            ++resident;
    }
    close(pagemap);
    return {resident, int(to - from)};
}

} // namespace

// The fonts are added from the program's image, where the font database
// reads each through once; what stays in memory after is what drawing
// needs, not the whole of every font.
void TestPaperLook::addedFontsStayMostlyOutOfMemory()
{
    const QStringList fonts = QDir(QStringLiteral(":/fonts")).entryList({QStringLiteral("*.otf"), QStringLiteral("*.ttf")});
    QVERIFY(fonts.size() >= 4);
    // Loading has to come before the counting below, because the reading it causes is what is
    // being measured.
    QVERIFY(PaperFonts::ensureLoaded());
    int resident = 0;
    int pages = 0;
    for (const QString& name : fonts) {
        const QResource font(QStringLiteral(":/fonts/") + name);
        QVERIFY(font.isValid());
        // Only uncompressed data can be used as a font where it lies. With compression, data()
        // would give the packed bytes, and the pages counted would not be those of a usable font.
        QCOMPARE(font.compressionAlgorithm(), QResource::NoCompression);
        const auto [in, of] = residentPages(font.data(), font.size());
        QVERIFY2(in >= 0, "the page map cannot be read");
        resident += in;
        pages += of;
    }
    // Less than a quarter may be resident: of 1000 pages, 249 pass (996 < 1000) and 250 fail.
    // Multiplying avoids the rounding of an integer division.
    QVERIFY2(resident * 4 < pages, qPrintable(QStringLiteral("%1 of the fonts' %2 pages in memory").arg(resident).arg(pages)));
}

void TestPaperLook::wobblyOutline()
{
    const QRectF rect(10, 20, 200, 100);
    const QPainterPath path = PaperPainter::wobblyPaperPath(rect);
    // Each of the four edges is cut into 12 lines, which puts the corners at elements 0, 12, 24
    // and 36.
    QCOMPARE(path.elementCount(), 1 + 48); // the move and 48 lines; the last one ends on the start
    // The wobble vanishes at the corners, which sit a point out of true.
    auto at = [&](int i) { return QPointF(path.elementAt(i)); };
    // Against the true corners, the second is 1 too low, the third 1 too far left and the fourth
    // off by 1 both ways. The top edge therefore slopes from y 20 to 21, and the loop below
    // measures the wave from that slope: at i = 6 the middle is 20.5.
    QCOMPARE(at(0), QPointF(10, 20));
    QVERIFY(qFuzzyCompare(at(12).x(), 210.0) && qAbs(at(12).y() - 21) < 1e-9);
    QVERIFY(qAbs(at(24).x() - 209) < 1e-9 && qAbs(at(24).y() - 120) < 1e-9);
    QVERIFY(qAbs(at(36).x() - 11) < 1e-9 && qAbs(at(36).y() - 119) < 1e-9);
    // The edges wave by at most 1.6 points.
    for (int i = 1; i < 12; ++i)
        QVERIFY(qAbs(at(i).y() - (20 + i / 12.0)) <= 1.6 + 1e-9);
}

void TestPaperLook::sheetRules_data()
{
    QTest::addColumn<qreal>("height");
    QTest::addColumn<int>("limit"); // -1: none
    QTest::addColumn<QList<qreal>>("expected");
    // The first rule is at 50 and the next ones follow every 26. A rule needs more than 8 points
    // below it: at height 58 exactly 8 are left and it is dropped, at 58.1 it stays.
    QTest::newRow("58 high: none") << 58.0 << -1 << QList<qreal>{};
    QTest::newRow("58.1 high: one") << 58.1 << -1 << QList<qreal>{50};
    QTest::newRow("limit 0") << 400.0 << 0 << QList<qreal>{};
    // The limit keeps the topmost rules, though a sheet this tall has room for many more.
    QTest::newRow("limit 2") << 400.0 << 2 << QList<qreal>{50, 76};
    QTest::newRow("tall") << 140.0 << -1 << QList<qreal>{50, 76, 102, 128};
}

void TestPaperLook::sheetRules()
{
    QFETCH(qreal, height);
    QFETCH(int, limit);
    QFETCH(QList<qreal>, expected);
    // The table's -1 becomes an empty optional, so that a limit of 0, which means no rules at all,
    // stays distinct from no limit.
    QCOMPARE(PaperPainter::sheetRuleYs(height, limit < 0 ? std::nullopt : std::optional(limit)), expected);
}

void TestPaperLook::ruledLines_data()
{
    QTest::addColumn<qreal>("height");
    QTest::addColumn<QList<qreal>>("expected");
    // Lines sit at 25.5 plus multiples of 26. Unlike the sheet rules they need no room below: a
    // line exactly at the height still counts, as the 25.5 row shows.
    QTest::newRow("52") << 52.0 << QList<qreal>{25.5, 51.5};
    QTest::newRow("25.4") << 25.4 << QList<qreal>{};
    QTest::newRow("25.5") << 25.5 << QList<qreal>{25.5};
    QTest::newRow("104") << 104.0 << QList<qreal>{25.5, 51.5, 77.5, 103.5};
}

void TestPaperLook::ruledLines()
{
    QFETCH(qreal, height);
    QFETCH(QList<qreal>, expected);
    QCOMPARE(PaperPainter::ruledLineYs(height), expected);
}

void TestPaperLook::centeredRows_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<QList<QPointF>>("origins"); // in bounds whose middle is at x = 100

    // With 40 by 30 cells and a spacing of 8, only the rows are spaced: three cells are 120 wide
    // and two rows are 30 + 8 + 30 = 68 high. The full row starts at 100 - 60 = 40, the last row
    // of two at 100 - 40 = 60.
    QTest::newRow("5 in 3 columns") << 5 << 3 << QSizeF(120, 68)
                                    << QList<QPointF>{{40, 0}, {80, 0}, {120, 0}, {60, 38}, {100, 38}};
    QTest::newRow("0 columns: one column") << 2 << 0 << QSizeF(40, 68) << QList<QPointF>{{80, 0}, {80, 38}};
    QTest::newRow("1 column") << 2 << 1 << QSizeF(40, 68) << QList<QPointF>{{80, 0}, {80, 38}};
    // Without cells the height is 0 and not a leftover negative spacing.
    QTest::newRow("none") << 0 << 3 << QSizeF(0, 0) << QList<QPointF>{};
}

void TestPaperLook::centeredRows()
{
    QFETCH(int, count);
    QFETCH(int, columns);
    QFETCH(QSizeF, size);
    QFETCH(QList<QPointF>, origins);
    const QSizeF cell(40, 30);
    QCOMPARE(CenteredRowsLayout::fittingSize(count, cell, columns, 8), size);
    const QRectF bounds(0, 0, 200, 300);
    for (int i = 0; i < count; ++i)
        QCOMPARE(CenteredRowsLayout::cellRect(i, count, cell, columns, 8, bounds), QRectF(origins[i], cell));

    // As a layout, every cell gets the first widget's size.
    struct Tile : QWidget
    {
        // Lets each tile ask for a size of its own, so the test can tell whose hint the layout
        // follows.
        QSize hint;
        QSize sizeHint() const override { return hint; }
    };
    QWidget host;
    auto* layout = new CenteredRowsLayout(columns, 8, &host);
    QList<QWidget*> tiles;
    for (int i = 0; i < count; ++i) {
        auto* tile = new Tile;
        tile->setParent(&host);
        // The later tiles ask for a different shape, so a layout that gave each its own size would
        // fail the comparison at the end.
        tile->hint = i == 0 ? QSize(40, 30) : QSize(70, 10);
        layout->addWidget(tile);
        tiles.append(tile);
    }
    // The host is never shown, so no layout pass comes by itself and the geometry is set by hand.
    // The host is the tiles' parent and deletes them.
    layout->setGeometry(QRect(0, 0, 200, 300));
    for (int i = 0; i < count; ++i)
        QCOMPARE(tiles[i]->geometry(), QRectF(origins[i], cell).toRect());
}

void TestPaperLook::swatches_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown"); // "_" marks a swatch
    QTest::addColumn<int>("swatches");
    QTest::newRow("none") << "plain words" << "plain words" << 0;
    QTest::newRow("three digits") << "#abc" << "#abc _" << 1;
    QTest::newRow("four") << "#abcd" << "#abcd _" << 1;
    QTest::newRow("six") << "#AABBCC" << "#AABBCC _" << 1;
    QTest::newRow("eight") << "#AABBCCDD" << "#AABBCCDD _" << 1;
    // The space and the swatch go in right after each code, before the text that follows it.
    QTest::newRow("two, then the rest") << "a #fff b #000000 c" << "a #fff _ b #000000 _ c" << 2;
    // The whole run of digits must have a valid length; the code is not cut down to its first
    // three or four digits.
    QTest::newRow("five digits is no code") << "#abcde" << "#abcde" << 0;
    QTest::newRow("inside a link") << "example.com/#abc" << "example.com/#abc" << 0;
}

void TestPaperLook::swatches()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QFETCH(int, swatches);
    const SwatchedText result = swatchedText(text);
    QString visible = result.text;
    visible.replace(SwatchedText::placeHolder, QLatin1Char('_'));
    QCOMPARE(visible, shown);
    QCOMPARE(result.swatches.size(), swatches);
    // Positions count in the text with the swatches already inserted, so later ones include the
    // shift from earlier ones. In the row with two codes the placeholders stand at 7 and 19.
    for (const auto& s : result.swatches)
        QCOMPARE(result.text.at(s.position), SwatchedText::placeHolder);
}

void TestPaperLook::transparentSwatchKeepsOutline()
{
    // The last two digits are the alpha, so this is white that cannot be seen at all, and only an
    // outline can show that a swatch is there.
    const QImage image = swatchImage(*HexColor::parse("#FFFFFF00"));
    // 18 pixels at a ratio of 2 make a swatch 9 points wide, and pixel (9, 9) used below lies at
    // its middle.
    QCOMPARE(image.size(), QSize(18, 18));
    QCOMPARE(image.devicePixelRatio(), 2.0);
    QCOMPARE(qAlpha(image.pixel(9, 9)), 0);  // the transparent inside
    QVERIFY(qAlpha(image.pixel(9, 1)) > 60); // the grey outline
    const QImage orange = swatchImage(*HexColor::parse("#FF8800"));
    QCOMPARE(QColor(orange.pixel(9, 9)).name(), QStringLiteral("#ff8800"));
}

void TestPaperLook::paperTextCuts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxLines");
    QTest::addColumn<int>("elide");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("shownStart");
    QTest::addColumn<QString>("shownEnd");
    const QString long_ = QString("word ").repeated(60).trimmed();
    QTest::newRow("fits") << "short" << 2 << int(Qt::ElideRight) << 1 << "short" << "short";
    QTest::newRow("line breaks kept") << "one\ntwo" << 2 << int(Qt::ElideRight) << 2 << "one\ntwo" << "two";
    QTest::newRow("cut at the end") << long_ << 2 << int(Qt::ElideRight) << 2 << "word word" << "…";
    // Cutting in the middle keeps both the start and the end of an address, so the end here is the
    // text's own and not the ellipsis.
    QTest::newRow("cut in the middle") << "https://example.com/" + QString("x").repeated(300) + "/end" << 1
                                       << int(Qt::ElideMiddle) << 1 << "https" << "/end";
    // The line "b" has ample room, yet it must end in an ellipsis because a line after it was
    // dropped.
    QTest::newRow("third line dropped") << "a\nb\nc" << 2 << int(Qt::ElideRight) << 2 << "a\nb" << "…";
}

void TestPaperLook::paperTextCuts()
{
    QFETCH(QString, text);
    QFETCH(int, maxLines);
    QFETCH(int, elide);
    QFETCH(int, lines);
    QFETCH(QString, shownStart);
    QFETCH(QString, shownEnd);
    const QFont font = PaperFonts::interface(12);
    const PaperText laid(text, font, 200, {maxLines, Qt::TextElideMode(elide), true});
    QCOMPARE(laid.lineCount(), lines);
    QVERIFY2(laid.shownText().startsWith(shownStart), qPrintable(laid.shownText()));
    QVERIFY2(laid.shownText().endsWith(shownEnd), qPrintable(laid.shownText()));
    QVERIFY(laid.size().width() <= 200);

    // Drawing a swatched text puts the swatch right after its code.
    QImage canvas(220, 40, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    PaperText("#FF0000", font, 200, {1, Qt::ElideRight, true}).draw(painter, {0, 0}, Qt::black);
    painter.end();
    // The swatch follows the code and one space, so the search starts where that text ends,
    // rounded up to a whole pixel. The text is black, so pure red in the 12 columns from there can
    // only come from the swatch.
    const int codeWidth = qCeil(QFontMetricsF(font).horizontalAdvance("#FF0000 "));
    bool red = false;
    for (int x = codeWidth; x < codeWidth + 12 && !red; ++x)
        for (int y = 0; y < 20 && !red; ++y)
            red = QColor(canvas.pixel(x, y)).name() == u"#ff0000";
    QVERIFY(red);
}

void TestPaperLook::bundledFontsAndSymbols()
{
    QVERIFY(PaperFonts::ensureLoaded());
    // QFontInfo tells which font was really matched. The QFont itself would just repeat the family
    // asked for, even when it is missing.
    QCOMPARE(QFontInfo(PaperFonts::handwriting(16)).family(), PaperFonts::handwritingFamily);
    QCOMPARE(QFontInfo(PaperFonts::interface(12, QFont::DemiBold)).family(), PaperFonts::interfaceFamily);

    const QStringList symbols{"paperclip", "pin", "pin.fill", "pin.slash", "star", "star.fill", "doc.on.doc",
                              "doc.on.clipboard", "arrow.right.doc.on.clipboard", "trash", "magnifyingglass",
                              "text.alignleft", "link", "photo", "pencil", "chevron.left", "xmark",
                              "record.circle", "pause.circle", "hand.raised", "clock",
                              // The symbols the commands name.
                              "camera.viewfinder", "tray.full", "note.text", "eyedropper", "text.viewfinder",
                              "gearshape", "timer", "cup.and.saucer", "cup.and.saucer.fill", "laptopcomputer",
                              "laptopcomputer.slash", "wifi.slash", "speedometer"};
    for (const QString& symbol : symbols) {
        const QPixmap icon = SymbolIcons::pixmap(symbol, 16, QColor(255, 0, 0));
        QVERIFY2(!icon.isNull(), qPrintable(symbol));
        // Drawn in the given colour only.
        const QImage image = icon.toImage();
        // A blank icon would pass the colour check without a single comparison, so at least one
        // strong pixel is required as well.
        bool inked = false;
        // Fainter edge pixels are left out, since their colour can be rounded off when it is
        // stored multiplied by a low alpha.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y).alpha() > 200) {
                    inked = true;
                    QCOMPARE(image.pixelColor(x, y).name(), QStringLiteral("#ff0000"));
                }
        QVERIFY2(inked, qPrintable(symbol));
    }
    // An unknown name gives a null pixmap, which is what makes the isNull() check above
    // meaningful.
    QVERIFY(SymbolIcons::pixmap("no.such.symbol", 16, Qt::black).isNull());
}

void TestPaperLook::pressedPaperButtonIsDarker()
{
    PaperButton button("Start remembering");
    button.resize(button.sizeHint());
    auto capsuleAlpha = [&] {
        QImage image(button.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // Leaving out the window background flag keeps the image transparent where the button
        // paints nothing, so alpha measures the capsule alone.
        button.render(&image, {}, {}, QWidget::DrawChildren);
        // Both samples lie in the middle column close to the bottom and top edges, away from the
        // label. A darker capsule gives a higher sum.
        return image.pixelColor(button.width() / 2, button.height() - 2).alpha()
               + image.pixelColor(button.width() / 2, 1).alpha();
    };
    const int released = capsuleAlpha();
    // Sets the pressed state directly, with no mouse events.
    button.setDown(true);
    QVERIFY(capsuleAlpha() > released);
}

void TestPaperLook::reflow()
{
    SearchReflow reflow;
    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid(), c = QUuid::createUuid();
    reflow.setReduceMotion(true);
    // The first list holds the old places and the second the new ones. The rows swap, but with
    // reduced motion they are at their new places at once.
    reflow.reflow({{a, 0}, {b, 52}}, {{b, 0}, {a, 52}});
    QCOMPARE(reflow.offset(b), 0.0);
    QVERIFY(!reflow.isRunning());

    reflow.setReduceMotion(false);
    // An offset is the old place minus the new one, so b starts at 52 - 0 = 52. The row c has no
    // old place and fades in instead of moving.
    reflow.reflow({{a, 0}, {b, 52}}, {{b, 0}, {a, 52}, {c, 104}});
    QVERIFY(reflow.isRunning());
    QCOMPARE(reflow.offset(b), 52.0); // still drawn where it was
    QCOMPARE(reflow.opacity(c), 0.0); // arriving
    QCOMPARE(reflow.opacity(a), 1.0);
    // The spring settles near its end within the animation, overshooting a little.
    QVERIFY(qAbs(SearchReflow::springProgress(SearchReflow::durationMs / 1000.0) - 1) < 0.01);
    // The function takes seconds; above 1 the rows are past their new places and come back.
    QVERIFY(SearchReflow::springProgress(0.28) > 1.0);
    // Runs the event loop until the animation ends. The offset must then be exactly 0: with the
    // spring only within 0.01 of its end, up to half a point of the 52 could otherwise remain.
    QTRY_VERIFY(!reflow.isRunning());
    QCOMPARE(reflow.offset(b), 0.0);
}

// Widgets, fonts and pixmaps need a full QApplication, which this main creates.
QTEST_MAIN(TestPaperLook)
#include "tst_paper_look.moc"
