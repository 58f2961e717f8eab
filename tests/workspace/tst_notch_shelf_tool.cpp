// The shelf tab: its header's count ("1 item", "50 / 50 · Full"), the
// search, why nothing shows, a missing file's menu and name, and the tab in
// the view: the drop tile first during a drag, a click selecting, a double
// click showing a file in its folder but not a missing one.

#include "support/notch_tool_view_fixture.h"
#include "support/paint_counter.h"
#include "workspace/notch_card_grid.h"
#include "workspace/notch_shelf_tool.h"
#include "workspace/notch_workspace_view.h"

using namespace pindle;
using namespace pindle::testing;

namespace {

using Tab = NotchWorkspaceTab;

// Each item gets a fresh id, so two with the same name are still different files; missing marks,
// thumbnails and the selection all go by that id.
FileShelfItem item(const QString& name, bool directory = false)
{
    FileShelfItem out;
    out.id = QUuid::createUuid();
    out.name = name;
    out.isDirectory = directory;
    return out;
}

QList<FileShelfItem> items(int count)
{
    QList<FileShelfItem> out;
    for (int i = 0; i < count; ++i)
        out << item(QStringLiteral("file %1.txt").arg(i));
    return out;
}

} // namespace

// The first tests call NotchShelfTool's static functions with plain data and need no window,
// cardGrid builds a bare NotchCardGrid, and the last three open the tab through
// NotchToolViewFixture, which gets its data before open().
class TestNotchShelfTool : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void detail_data();
    void detail();
    void search_data();
    void search();
    void emptyText_data();
    void emptyText();
    void missingItem();
    void cardGrid_data();
    void cardGrid();
    void hostedInTheView();
    void snapshotRepaintsOnlyTheChangedTile_data();
    void snapshotRepaintsOnlyTheChangedTile();
    void iconsStandOutFromTheDarkCards_data();
    void iconsStandOutFromTheDarkCards();
};

void TestNotchShelfTool::detail_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("expected");
    QTest::newRow("none") << 0 << QString() << "0 items";
    QTest::newRow("one") << 1 << QString() << "1 item";
    QTest::newRow("two") << 2 << QString() << "2 items";
    QTest::newRow("full") << 50 << QString() << "50 / 50 · Full";
    // A note replaces even the full count, yet isFull still has to answer true for these 50 items.
    QTest::newRow("a note wins") << 50 << "Couldn't add 2 files" << "Couldn't add 2 files";
}

void TestNotchShelfTool::detail()
{
    QFETCH(int, count);
    QFETCH(QString, note);
    QFETCH(QString, expected);
    NotchWorkspaceData data;
    data.shelf = items(count);
    data.shelfLimit = 50;
    if (!note.isEmpty())
        data.toolNotes.insert(Tab::shelf, note);
    QCOMPARE(NotchShelfTool::detailText(data), expected);
    QCOMPARE(NotchShelfTool::isFull(data), count >= 50);
}

void TestNotchShelfTool::search_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("expected");
    // Spaces and line breaks around the query are dropped; what is left here is empty, and an
    // empty query shows the whole shelf in its own order.
    QTest::newRow("blank") << " \n " << QStringList{"Résumé.pdf", "notes.txt", "Photos"};
    QTest::newRow("accents and case") << " resume " << QStringList{"Résumé.pdf"};
    QTest::newRow("nothing") << "zzz" << QStringList{};
}

void TestNotchShelfTool::search()
{
    QFETCH(QString, query);
    QFETCH(QStringList, expected);
    const QList<FileShelfItem> shelf{item("Résumé.pdf"), item("notes.txt"), item("Photos", true)};
    QStringList names;
    for (const FileShelfItem& shown : NotchShelfTool::shownItems(shelf, query))
        names << shown.name;
    QCOMPARE(names, expected);
}

void TestNotchShelfTool::emptyText_data()
{
    QTest::addColumn<int>("count");
    // Files left after the search, handed to emptyText on their own: 3 on the shelf and 0 shown
    // means that the query matched none.
    QTest::addColumn<int>("shown");
    QTest::addColumn<bool>("dragging");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty shelf") << 0 << 0 << false << "Drop files on the notch to keep them here";
    // A drag silences both texts, since the drop tile then stands in the grid and it is no longer
    // empty.
    QTest::newRow("empty shelf during a drag: the drop tile") << 0 << 0 << true << QString();
    QTest::newRow("no match") << 3 << 0 << false << "No matching files";
    QTest::newRow("no match during a drag: the drop tile alone") << 3 << 0 << true << QString();
    QTest::newRow("grid") << 3 << 2 << false << QString();
}

void TestNotchShelfTool::emptyText()
{
    QFETCH(int, count);
    QFETCH(int, shown);
    QFETCH(bool, dragging);
    QFETCH(QString, expected);
    NotchWorkspaceData data;
    data.shelf = items(count);
    data.isFileDragOver = dragging;
    QCOMPARE(NotchShelfTool::emptyText(data, shown), expected);
}

void TestNotchShelfTool::missingItem()
{
    // A missing file can't be shown in its folder, so removing it is the one entry left.
    QCOMPARE(NotchShelfTool::menuTitles(true), QStringList{"Remove from Shelf"});
    QCOMPARE(NotchShelfTool::menuTitles(false), (QStringList{"Show in Folder", "Remove from Shelf"}));
    QCOMPARE(NotchShelfTool::accessibleName(item("a.txt"), true), QStringLiteral("a.txt, missing"));
    // A name cannot turn itself around for a screen reader either.
    QVERIFY(!NotchShelfTool::accessibleName(item(QStringLiteral("invoice\u202Efdp.exe")), false)
                 .contains(QChar(0x202E)));
}

void TestNotchShelfTool::cardGrid_data()
{
    QTest::addColumn<bool>("strip");
    QTest::addColumn<int>("count");
    QTest::addColumn<qreal>("scroll");
    QTest::addColumn<int>("first");
    // One past the last card, so 0 and 12 mean the cards 0 to 11.
    QTest::addColumn<int>("end");
    // A 600 × 200 area of 100-point cards 12 apart, 4 columns.
    QTest::newRow("grid top") << false << 500 << 0.0 << 0 << 12;
    // A row takes 100 + 12 = 112 points, so 1120 is the top of row 10 and its first card is 10 × 4
    // = 40. Three rows of 4 lead to 52; the third starts at 224, below the 200 points of the area,
    // so the range may reach past what can be seen.
    QTest::newRow("grid scrolled to row 10") << false << 500 << 1120.0 << 40 << 52;
    // A strip lays the cards in one line: card 5 starts at 560, still inside the 600 points, card
    // 6 at 672. The range ends at 7, again with one card to spare.
    QTest::newRow("strip") << true << 500 << 0.0 << 0 << 7;
    // The end is held to the count: three cards give 3, not the 12 of a full grid.
    QTest::newRow("few") << false << 3 << 0.0 << 0 << 3;
}

void TestNotchShelfTool::cardGrid()
{
    QFETCH(bool, strip);
    QFETCH(int, count);
    QFETCH(qreal, scroll);
    QFETCH(int, first);
    QFETCH(int, end);
    NotchCardGrid grid;
    grid.area = QRectF(0, 0, 600, 200);
    grid.card = QSizeF(100, 100);
    grid.columns = 4;
    grid.strip = strip;
    grid.count = count;
    grid.setScroll(scroll);
    const auto range = grid.visibleRange();
    QCOMPARE(range.first, first);
    QCOMPARE(range.second, end);
    // Every card that can be seen is in the range.
    for (qsizetype i = 0; i < count; ++i)
        if (grid.cardRect(i).intersects(grid.area))
            QVERIFY2(i >= range.first && i < range.second, qPrintable(QString::number(i)));
}

void TestNotchShelfTool::hostedInTheView()
{
    NotchToolViewFixture f;
    NotchWorkspaceData& data = f.data;
    QList<NotchWorkspaceAction>& performed = f.performed;
    NotchWorkspaceView& view = *f.view;
    data.shelf = items(3);
    data.missingShelfItems.insert(data.shelf[1].id);
    data.isFileDragOver = true;
    f.open(Tab::shelf);
    auto* tool = dynamic_cast<NotchShelfTool*>(view.tool(Tab::shelf));
    QVERIFY(tool);
    // The drop tile takes the first place.
    QVERIFY(tool->cardRect(0).left() > NotchShelfTool::cardSide);
    // cardRect counts files only, so index 2 is the third file although the drop tile has taken
    // the first place.
    QTest::mouseClick(&view, Qt::LeftButton, {}, f.at(tool->cardRect(2)));
    QCOMPARE(f.model().selection().value(Tab::shelf), data.shelf[2].id);
    // Drops what the single click caused, so that only the double clicks are judged.
    performed.clear();
    // The missing file goes first: if it opened too, the list below would hold two actions instead
    // of one.
    QTest::mouseDClick(&view, Qt::LeftButton, {}, f.at(tool->cardRect(1)));
    QTest::mouseDClick(&view, Qt::LeftButton, {}, f.at(tool->cardRect(0)));
    // The clicks may bring other kinds of action with them, so only openShelfItem is compared.
    QList<NotchWorkspaceAction> opened;
    for (const NotchWorkspaceAction& action : performed)
        if (action.kind == NotchWorkspaceAction::Kind::openShelfItem)
            opened << action;
    QCOMPARE(opened, QList<NotchWorkspaceAction>{NotchWorkspaceAction::about(NotchWorkspaceAction::Kind::openShelfItem,
                                                                             data.shelf[0].id)});
    const QList<NotchAccessibleElement>& elements = view.accessibleElements();
    QVERIFY(std::any_of(elements.cbegin(), elements.cend(), [&](const NotchAccessibleElement& e) {
        return e.name == data.shelf[1].name + QStringLiteral(", missing");
    }));
}

void TestNotchShelfTool::snapshotRepaintsOnlyTheChangedTile_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("onlyTheTile");
    QTest::newRow("its thumbnail arrives") << "thumbnail" << true;
    QTest::newRow("it goes missing") << "missing" << true;
    QTest::newRow("it is renamed") << "renamed" << true;
    QTest::newRow("a file added: the count and the grid") << "added" << false;
}

// A snapshot that changes one file paints its tile again, not the tab.
void TestNotchShelfTool::snapshotRepaintsOnlyTheChangedTile()
{
    QFETCH(QString, change);
    QFETCH(bool, onlyTheTile);
    NotchToolViewFixture f;
    f.data.shelf = items(6);
    f.open(Tab::shelf);
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    // Lets the first paints run out before the counter goes in; they may cover the whole view and
    // would hide what the snapshot causes.
    QCoreApplication::processEvents();
    auto* tool = dynamic_cast<NotchShelfTool*>(f.view->tool(Tab::shelf));
    QVERIFY(tool);
    const QRectF room = tool->cardRect(2).adjusted(-12, -12, 12, 12).translated(f.toolOrigin());
    // toAlignedRect widens to whole pixels, and one more is allowed on each side: a left edge at
    // 100.4 becomes 100 and then 99.
    const QRect tile = room.toAlignedRect().adjusted(-1, -1, 1, 1);
    PaintCounter counter;
    f.view->installEventFilter(&counter);
    // A reference into the list: appending in the last branch can move the items, so it must not
    // be used after that.
    FileShelfItem& changed = f.data.shelf[2];
    if (change == QLatin1String("thumbnail")) {
        QImage thumbnail(40, 30, QImage::Format_RGB32);
        thumbnail.fill(Qt::darkCyan);
        f.data.shelfThumbnails.insert(changed.id, thumbnail);
    } else if (change == QLatin1String("missing")) {
        f.data.missingShelfItems.insert(changed.id);
    } else if (change == QLatin1String("renamed")) {
        changed.name = QStringLiteral("renamed.txt");
    } else {
        f.data.shelf << item(QStringLiteral("added.txt"));
    }
    f.refresh();
    // Repaints asked for through update() come with the event loop, so it has to run before the
    // counter is read.
    QCoreApplication::processEvents();
    // Without this a view that painted nothing would pass, because an empty region lies inside the
    // tile too.
    QVERIFY(counter.paints > 0);
    // What was painted minus the tile: empty for a change to one file, but not for an added one,
    // which also changes the header's count.
    QCOMPARE((counter.region - tile).isEmpty(), onlyTheTile);
}

void TestNotchShelfTool::iconsStandOutFromTheDarkCards_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("directory");
    QTest::newRow("a file") << "notes.txt" << false;
    QTest::newRow("a folder") << "Photos" << true;
    QTest::newRow("a file of no known kind") << "data.zzq" << false;
}

// Without an icon theme (a bare X server) the bundled symbols stand in; on
// the notch's dark cards they are drawn light, not in the paper's dark ink.
void TestNotchShelfTool::iconsStandOutFromTheDarkCards()
{
    QFETCH(QString, name);
    QFETCH(bool, directory);
    // The icon theme is shared by the whole process: it is kept here and put back right after the
    // shot, before the pixel checks, which leave the function at once when they fail.
    const QStringList searchPaths = QIcon::themeSearchPaths();
    const QString theme = QIcon::themeName();
    QIcon::setThemeSearchPaths({});
    QIcon::setThemeName(QStringLiteral("none"));
    NotchToolViewFixture f;
    f.data.shelf = {item(name, directory)};
    f.open(Tab::shelf);
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    QCoreApplication::processEvents();
    auto* tool = dynamic_cast<NotchShelfTool*>(f.view->tool(Tab::shelf));
    QVERIFY(tool);
    const QImage shot = f.view->grab().toImage();
    QIcon::setThemeSearchPaths(searchPaths);
    QIcon::setThemeName(theme);
    const qreal ratio = shot.devicePixelRatio();
    const QRectF card = tool->cardRect(0).translated(f.toolOrigin());
    // The square looked at for the symbol: centred across the card and 10 points below its top.
    const QRectF icon(card.center().x() - NotchShelfTool::imageSide / 2, card.top() + 10, NotchShelfTool::imageSide,
                      NotchShelfTool::imageSide);
    // The shot counts device pixels: at a ratio of 2 the 10 points above become 20.
    const QRect pixels(QRectF(icon.topLeft() * ratio, icon.size() * ratio).toRect());
    int light = 0;
    int darkest = 255;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            const int lightness = QColor(shot.pixel(x, y)).lightness();
            light += lightness > 150 ? 1 : 0;
            darkest = std::min(darkest, lightness);
        }
    }
    // The symbol's strokes: a good share of the picture, and far lighter than
    // the card under them.
    QVERIFY2(light > pixels.width() * pixels.height() / 20, qPrintable(QString::number(light)));
    // The dark card has to show between the strokes; a square filled with a light colour would
    // fail here.
    QVERIFY2(darkest < 80, qPrintable(QString::number(darkest)));
}

QTEST_MAIN(TestNotchShelfTool)
#include "tst_notch_shelf_tool.moc"
