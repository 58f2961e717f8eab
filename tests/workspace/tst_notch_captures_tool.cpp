// The captures tab's tool: cards built from the snapshot, a click selects,
// a double click copies, the hover buttons (shown to the pointer resting
// over a card in the workspace view), the menu's and screen readers'
// actions send the capture's id, and Show All appears only when the
// captures don't fit a row.

#include "support/fake_notch_tool_host.h"
#include "support/notch_tool_view_fixture.h"
#include "support/paint_counter.h"
#include "workspace/notch_captures_tool.h"
#include "workspace/notch_workspace_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QtTest>

#include <thread>

using namespace pindle;
using namespace pindle::testing;
using Kind = NotchWorkspaceAction::Kind;

namespace {

const QDateTime noon = QDateTime(QDate(2026, 5, 4), QTime(12, 0, 0), Qt::LocalTime);
const QSizeF toolSize(700, 170);

// Builds captures from the newest to the oldest, one minute apart: the first at noon, the third at
// 11:58. The ids are new on each call, so two calls never share a capture, and no thumbnails come
// with them.
NotchWorkspaceData capturesData(int count)
{
    NotchWorkspaceData data;
    for (int i = 0; i < count; ++i)
        data.captures << NotchCapture{QUuid::createUuid(), CaptureMode::window, 1440, 900, noon.addSecs(-i * 60)};
    return data;
}

// Hands mouse events straight to the tool, without a window. A release follows only when the tool
// took the press. With `twice`, a full click comes first, then the double click event, then
// another press and release; the double click row expects a single copy from that whole run.
void click(NotchToolTab& tool, const QPointF& at, bool twice = false)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    if (tool.mousePress(&press, at))
        tool.mouseRelease(&release, at);
    if (twice) {
        QMouseEvent doubled(QEvent::MouseButtonDblClick, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        tool.mouseDoubleClick(&doubled, at);
        if (tool.mousePress(&press, at))
            tool.mouseRelease(&release, at);
    }
}

} // namespace

// Most tests drive the tool directly through a fake host, which records the actions and repaints
// it asks for. The two that depend on the workspace view, its height and its pointer handling, use
// the view fixture instead. In both setups the layout comes from the last snapshot, so a test
// updates first and reads card positions afterwards.
class NotchCapturesToolTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pointerActions_data();
    void pointerActions();
    void showAllAtColumnsPlusOne();
    void selectionFallsBackAndScrollsOnChange();
    void screenReaderActions();
    void paintsEmptyAndFull();
    void theWorkspaceMakesRoomForTheCards();
    void restingPointerShowsTheButtons();
    void photosAreDrawnOncePerThumbnail();
    void aSnapshotMarksOnlyTheCardsItChanged_data();
    void aSnapshotMarksOnlyTheCardsItChanged();
};

void NotchCapturesToolTest::pointerActions_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<bool>("twice");
    QTest::addColumn<int>("action"); // -1: none
    // The place of the card that must be selected afterwards. The button rows expect 0 because
    // they press the buttons of the first card, which is selected from the start.
    QTest::addColumn<int>("selected");
    QTest::newRow("click selects") << "label" << false << -1 << 1;
    QTest::newRow("double click copies") << "photo" << true << int(Kind::copyCapture) << 1;
    QTest::newRow("copy button") << "button0" << false << int(Kind::copyCapture) << 0;
    QTest::newRow("save button") << "button1" << false << int(Kind::saveCapture) << 0;
    QTest::newRow("edit button") << "button2" << false << int(Kind::editCapture) << 0;
}

void NotchCapturesToolTest::pointerActions()
{
    QFETCH(QString, where);
    QFETCH(bool, twice);
    QFETCH(int, action);
    QFETCH(int, selected);
    FakeNotchToolHost host;
    NotchCapturesTool tool(host);
    const NotchWorkspaceData data = capturesData(3);
    tool.update(data, toolSize);
    tool.setShown(true);
    // The buttons show on the selected card (the first); the rest acts on the second.
    const bool onButton = where.startsWith(QLatin1String("button"));
    const NotchCapturesTool::Card& card = tool.layout().cards.at(onButton ? 0 : 1);
    QPointF at = card.photo.center();
    // A point 8 pixels above the card's lower edge falls on the label rather than the photo, so
    // this row shows that the whole card takes the click.
    if (where == QLatin1String("label"))
        at = QPointF(card.rect.center().x(), card.rect.bottom() - 8);
    else if (onButton)
        at = card.buttons[size_t(where.right(1).toInt())].center();
    click(tool, at, twice);
    if (action < 0)
        QVERIFY(host.actions.isEmpty());
    else
        QCOMPARE(host.actions, (QList{NotchWorkspaceAction::about(Kind(action), card.id)}));
    // With no selection stored in the model, the first capture counts as selected. The default
    // value covers that case, so a button press need not store a selection for the row to pass.
    QCOMPARE(host.model().selection().value(NotchWorkspaceTab::captures, data.captures.at(0).id),
             data.captures.at(selected).id);
    if (onButton)
        QCOMPARE(tool.toolTip(card.buttons[2].center()), QStringLiteral("Edit… (Ctrl+E)"));
}

void NotchCapturesToolTest::showAllAtColumnsPlusOne()
{
    FakeNotchToolHost host;
    // The number of columns comes from the model's own layout, so the test still meets the limit
    // exactly if card widths change: a full row offers nothing, one card more does.
    const int columns = host.model().layout().gridColumns(NotchWorkspaceLayout::capturesItemWidth);
    NotchCapturesTool tool(host);
    tool.update(capturesData(columns), toolSize);
    QVERIFY(!tool.layout().showAll);
    tool.update(capturesData(columns + 1), toolSize);
    QVERIFY(tool.layout().showAll);
    QVERIFY(!tool.layout().grid);
    // The click is checked in the model, and the tool is then given a snapshot again before the
    // grid is expected, since the cards are placed during an update.
    click(tool, tool.layout().showAll->center());
    QVERIFY(host.model().showsAll().contains(NotchWorkspaceTab::captures));
    tool.update(capturesData(columns + 1), toolSize);
    QVERIFY(tool.layout().grid);
    // The card after the first row starts the second.
    QCOMPARE(tool.layout().cards.at(columns).rect.left(), tool.layout().cards.at(0).rect.left());
    QVERIFY(tool.layout().cards.at(columns).rect.top() > tool.layout().cards.at(0).rect.bottom());
}

void NotchCapturesToolTest::selectionFallsBackAndScrollsOnChange()
{
    FakeNotchToolHost host;
    NotchCapturesTool tool(host);
    NotchWorkspaceData data = capturesData(12);
    // Selected before the tool has its first snapshot or is shown, so the scroll found below comes
    // from the showing itself and not from a change of selection.
    host.model().selectItem(NotchWorkspaceTab::captures, data.captures.at(11).id);
    tool.update(data, toolSize);
    tool.setShown(true);
    // A showing on a selection past the view shows that card, so Ctrl+Del
    // never removes a capture out of sight.
    const auto inView = [&](int position) {
        // Card rectangles are laid out as if nothing were scrolled. Taking off the scroll gives
        // the place on screen: a card at 900 with a scroll of 400 lies at 500.
        const QRectF card = tool.layout().cards.at(position).rect.translated(-tool.scroll(), 0);
        return card.left() >= 0 && card.right() <= toolSize.width();
    };
    QVERIFY(tool.scroll() > 0);
    QVERIFY(inView(11));
    // Shown again on one of the first cards, it starts at the first card.
    tool.setShown(false);
    host.model().selectItem(NotchWorkspaceTab::captures, data.captures.at(1).id);
    tool.update(data, toolSize);
    tool.setShown(true);
    QCOMPARE(tool.scroll(), 0.0);
    // This time the tool is already shown when the selection changes, so the update alone has to
    // bring the card into view.
    host.model().selectItem(NotchWorkspaceTab::captures, data.captures.at(10).id);
    tool.update(data, toolSize);
    const QRectF card = tool.layout().cards.at(10).rect.translated(-tool.scroll(), 0);
    QVERIFY(card.left() >= 0 && card.right() <= toolSize.width());

    // The chosen capture removed: the first takes its place, ring and buttons.
    data.captures.removeAt(10);
    // The model still holds the id of the removed capture. The tool must notice that the snapshot
    // lacks it and treat the first card as selected, or the click below would find no Copy button
    // there.
    tool.update(data, toolSize);
    click(tool, tool.layout().cards.at(0).buttons[0].center());
    QCOMPARE(host.actions, (QList{NotchWorkspaceAction::about(Kind::copyCapture, data.captures.at(0).id)}));
}

void NotchCapturesToolTest::screenReaderActions()
{
    FakeNotchToolHost host;
    NotchCapturesTool tool(host);
    // A fixed clock makes the spoken ages certain. Four seconds after noon the first capture is 4
    // s old, under the 5 s limit, and the second is 64 s old, which reads as one minute.
    tool.wallNow = [] { return noon.addSecs(4); };
    const NotchWorkspaceData data = capturesData(2);
    tool.update(data, toolSize);
    const QList<NotchAccessibleElement> elements = tool.accessibleElements();
    QCOMPARE(elements.size(), 2);
    QCOMPARE(elements.at(0).name, QStringLiteral("Window · 1440×900, just now"));
    QCOMPARE(elements.at(1).name, QStringLiteral("Window · 1440×900, 1 min. ago"));
    // Nothing was selected in the model, so this is the fallback to the first capture as a screen
    // reader hears it.
    QVERIFY(elements.at(0).selected);
    QStringList names;
    for (const auto& action : elements.at(1).actions) {
        names << action.first;
        // Running the actions while their names are collected puts the host's list in the same
        // order, so the two comparisons below also tie each name to what it does.
        action.second();
    }
    QCOMPARE(names, (QStringList{"Copy", "Save", "Edit", "Remove"}));
    const QUuid id = data.captures.at(1).id;
    QCOMPARE(host.actions, (QList{NotchWorkspaceAction::about(Kind::copyCapture, id),
                                  NotchWorkspaceAction::about(Kind::saveCapture, id),
                                  NotchWorkspaceAction::about(Kind::editCapture, id),
                                  NotchWorkspaceAction::about(Kind::removeCapture, id)}));
}

void NotchCapturesToolTest::paintsEmptyAndFull()
{
    FakeNotchToolHost host;
    NotchCapturesTool tool(host);
    NotchWorkspaceData data;
    tool.update(data, toolSize);
    const QList<NotchAccessibleElement> empty = tool.accessibleElements();
    QCOMPARE(empty.size(), 1);
    QVERIFY(empty.at(0).name.contains(QStringLiteral("with the Screenshot shortcut")));
    // The binding reaches the text through the snapshot. Without an entry for this tab the general
    // words are used, as checked just above.
    data.tabShortcuts.insert(NotchWorkspaceTab::captures, QStringLiteral("Super+Shift+S"));
    tool.update(data, toolSize);
    QVERIFY(tool.accessibleElements().at(0).name.contains(QStringLiteral("with Super+Shift+S.")));

    // A capture without a thumbnail still paints its card.
    data = capturesData(3);
    data.images.insert(data.captures.at(0).id, QImage(64, 40, QImage::Format_RGB32));
    tool.update(data, toolSize);
    QImage image(toolSize.toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    tool.paint(painter, 0);
    painter.end();
    // The third card was given no image. Its photo area must still differ from the black
    // background the image was filled with.
    const QPoint inPhoto = tool.layout().cards.at(2).photo.center().toPoint();
    QVERIFY(image.pixelColor(inPhoto) != QColor(Qt::black));
}

// In the workspace view: the pointer resting over a card that is not
// selected shows that card's buttons, which then work; leaving hides them.
// Only the cards whose look changed are painted again.
void NotchCapturesToolTest::restingPointerShowsTheButtons()
{
    NotchToolViewFixture f;
    f.data = capturesData(3);
    f.open(NotchWorkspaceTab::captures);
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    auto* tool = dynamic_cast<NotchCapturesTool*>(f.view->tool(NotchWorkspaceTab::captures));
    QVERIFY(tool);
    // Lets paints left over from opening the view happen before the counter is installed, so that
    // it counts only what the pointer causes.
    QCoreApplication::processEvents();
    // A copy rather than a reference, so the id and rectangles used to the end of the test don't
    // depend on the layout staying as it is.
    const NotchCapturesTool::Card second = tool->layout().cards.at(1);
    const QRectF copy = second.buttons[0];
    // The tooltip serves as the probe for the buttons: an empty one means the Copy button is not
    // shown at that point.
    QCOMPARE(tool->toolTip(copy.center()), QString());

    PaintCounter counter;
    f.view->installEventFilter(&counter);
    QTest::mouseMove(f.view.get(), f.at(second.photo));
    QCoreApplication::processEvents();
    QCOMPARE(tool->toolTip(copy.center()), QStringLiteral("Copy"));
    QVERIFY(counter.paints > 0);
    // Card rectangles are relative to the tool and the painted region to the view, hence the shift
    // by the tool's origin. The 8 pixels taken off each side keep a neighbour's repaint that
    // spills over the edge from counting against this card.
    const QRect third = tool->layout().cards.at(2).rect.translated(f.toolOrigin()).toAlignedRect();
    QVERIFY2(!counter.region.intersects(third.adjusted(8, 8, -8, -8)), "a card the pointer never met is painted");

    QTest::mouseMove(f.view.get(), f.at(copy));
    QTest::mouseClick(f.view.get(), Qt::LeftButton, {}, f.at(copy));
    QVERIFY(!f.performed.isEmpty());
    QCOMPARE(f.performed.last(), NotchWorkspaceAction::about(Kind::copyCapture, second.id));

    // sendEvent delivers the leave at once, so the tooltip can be checked on the next line without
    // running the event loop.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(f.view.get(), &leave);
    QCOMPARE(tool->toolTip(copy.center()), QString());
}


// The workspace's height follows the captures in the snapshot, however they
// came (a capture kept after editing it in place announces nothing): the
// cards' labels are never cut off under the key hints.
void NotchCapturesToolTest::theWorkspaceMakesRoomForTheCards()
{
    NotchToolViewFixture f;
    f.data.captures = capturesData(1).captures;
    f.open(NotchWorkspaceTab::captures);
    auto* tool = dynamic_cast<NotchCapturesTool*>(f.view->tool(NotchWorkspaceTab::captures));
    QVERIFY(tool);
    // The test sends no notice of a new capture, so this count can come only from the snapshot.
    QCOMPARE(f.model().counts().value(NotchWorkspaceTab::captures), 1);
    QCOMPARE(tool->layout().cards.size(), 1);
    QVERIFY2(tool->layout().cards.first().rect.bottom() <= f.view->expandedLayout()->tool.height(),
             qPrintable(QStringLiteral("card to %1, tool %2")
                            .arg(tool->layout().cards.first().rect.bottom())
                            .arg(f.view->expandedLayout()->tool.height())));
}

// A card's photo is drawn once per thumbnail: painting again, selecting
// another card or hovering one draws only the buttons and ring. A capture
// arriving while the cards show has its photo made on a worker, not on the
// painting thread: its card shows once the photo is made, and then only its
// card is painted again.
void NotchCapturesToolTest::photosAreDrawnOncePerThumbnail()
{
    FakeNotchToolHost host;
    NotchCapturesTool tool(host);
    QList<std::function<void()>> held;
    // Jobs are kept instead of run, which lets the test look at the state in between and choose
    // when and on which thread the photo is made.
    tool.setPhotoRunner([&held](std::function<void()> job) { held << std::move(job); });
    tool.setShown(true);
    NotchWorkspaceData data = capturesData(3);
    for (const NotchCapture& capture : std::as_const(data.captures))
        data.images.insert(capture.id, QImage(288, 180, QImage::Format_RGB32));
    // Twice the size in pixels with a device pixel ratio of 2, so the tool paints in its usual 700
    // by 170 coordinates. Points from the layout must be doubled before a pixel is read.
    QImage image((toolSize * 2).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    const auto paint = [&] {
        image.fill(Qt::black);
        QPainter painter(&image);
        tool.paint(painter, 0);
    };
    tool.update(data, toolSize);
    paint();
    // The first three photos are made without the runner, as `held` being empty confirms below.
    // The count must then stay at 3 through a plain repaint, a new selection and a hover.
    QCOMPARE(tool.photosMade(), 3);
    paint();
    host.model().selectItem(NotchWorkspaceTab::captures, data.captures.at(1).id);
    tool.update(data, toolSize);
    paint();
    tool.hover(tool.layout().cards.at(2).photo.center());
    paint();
    QCOMPARE(tool.photosMade(), 3);
    QVERIFY(held.isEmpty());

    const QUuid id = QUuid::createUuid();
    // Put in front, the new capture moves the other three one place along. Their photos must be
    // kept by capture and not by place, or the count would rise above 3.
    data.captures.prepend(NotchCapture{id, CaptureMode::area, 1440, 900, noon});
    QImage thumbnail(288, 180, QImage::Format_RGB32);
    thumbnail.fill(Qt::red);
    data.images.insert(id, thumbnail);
    tool.update(data, toolSize);
    paint();
    QCOMPARE(tool.photosMade(), 3);
    QCOMPARE(held.size(), 1);
    QCOMPARE(tool.waitingCards(), QSet<QUuid>{id});
    const QPoint inPhoto = (tool.layout().cards.at(0).photo.center() * 2).toPoint();
    QCOMPARE(image.pixelColor(inPhoto), QColor(Qt::black));

    // The same snapshot again asks for nothing more.
    tool.update(data, toolSize);
    QCOMPARE(held.size(), 1);

    // The job runs on a real thread and join waits for its end. The finished photo is taken up on
    // this thread only once events are processed, so the repaint list is cleared in between and
    // holds just the request made by that delivery.
    std::thread worker(held.takeFirst());
    worker.join();
    host.repainted.clear();
    QCoreApplication::processEvents();
    QCOMPARE(tool.photosMade(), 4);
    QVERIFY(tool.waitingCards().isEmpty());
    QCOMPARE(host.repainted.size(), 1);
    QVERIFY(!host.repainted.first().isEmpty());
    QVERIFY(host.repainted.first().contains(tool.layout().cards.at(0).photo));
    QVERIFY(!host.repainted.first().intersects(tool.layout().cards.at(2).rect));
    paint();
    // Painting the finished photo uses what the worker made; making it again here would raise the
    // count to 5.
    QCOMPARE(tool.photosMade(), 4);
    QCOMPARE(image.pixelColor(inPhoto), QColor(Qt::red));
}

void NotchCapturesToolTest::aSnapshotMarksOnlyTheCardsItChanged_data()
{
    QTest::addColumn<int>("change");
    QTest::addColumn<QList<int>>("places"); // the card places painted again
    QTest::addColumn<bool>("header");
    QTest::newRow("the same snapshot") << 0 << QList<int>{} << false;
    // The captures all move one place, so three cards change, but there are still three of them
    // and the header reads the same.
    QTest::newRow("one more, the oldest going") << 1 << QList<int>{0, 1, 2} << false;
    QTest::newRow("one more") << 2 << QList<int>{0, 1, 2, 3} << true;
    QTest::newRow("a new picture of the second") << 3 << QList<int>{1} << false;
    // The second capture is the selected one. Its place takes over the third capture, the first
    // card gains the ring, and the last place is left empty.
    QTest::newRow("the selected one removed") << 4 << QList<int>{0, 1, 2} << true;
}

// A snapshot paints again only the cards whose place shows another capture,
// another picture or the selection's ring coming or going, and the header
// when its count reads differently: not the whole tool.
void NotchCapturesToolTest::aSnapshotMarksOnlyTheCardsItChanged()
{
    QFETCH(int, change);
    QFETCH(QList<int>, places);
    QFETCH(bool, header);
    FakeNotchToolHost host;
    NotchCapturesTool tool(host);
    // Drops the jobs, so the photo of an arriving capture is never finished and cannot change the
    // picture between the two paintings compared below.
    tool.setPhotoRunner([](std::function<void()>) {});
    tool.setShown(true);
    const auto picture = [](const QColor& color) {
        QImage image(64, 40, QImage::Format_RGB32);
        image.fill(color);
        return image;
    };
    NotchWorkspaceData data = capturesData(3);
    // The image count is read before the insert, giving hues 0, 90 and 180. With three different
    // pictures, a card that moves to another place really changes pixels there.
    for (const NotchCapture& capture : std::as_const(data.captures))
        data.images.insert(capture.id, picture(QColor::fromHsv(int(data.images.size()) * 90, 200, 200)));
    if (change == 4)
        host.model().selectItem(NotchWorkspaceTab::captures, data.captures.at(1).id);
    tool.update(data, toolSize);
    const auto painted = [&tool] {
        QImage image(toolSize.toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter painter(&image);
        tool.paint(painter, 0);
        return image;
    };
    // Must be painted before the second update, since it is what the later picture is compared
    // with.
    const QImage before = painted();

    const NotchCapture arriving{QUuid::createUuid(), CaptureMode::area, 1440, 900, noon};
    switch (change) {
    case 1:
        data.captures.removeLast();
        data.captures.prepend(arriving);
        break;
    case 2: data.captures.prepend(arriving); break;
    case 3: data.images.insert(data.captures.at(1).id, picture(Qt::darkBlue)); break;
    case 4: data.captures.removeAt(1); break;
    default: break;
    }
    tool.update(data, toolSize);
    // A value is required even when the snapshot changed nothing; the first row then expects no
    // card and no header among the marked areas.
    const std::optional<QList<QRectF>> marked = tool.updatedArea();
    QVERIFY(marked.has_value());
    const auto markedAt = [&](const QRectF& rect) {
        return std::any_of(marked->cbegin(), marked->cend(), [&](const QRectF& m) { return m.intersects(rect); });
    };
    QCOMPARE(markedAt(tool.layout().header), header);
    for (int place = 0; place < 4; ++place) {
        // value() gives an empty card for a place past the end, which is skipped. After a removal
        // the vacated third place is therefore judged only by the pixel comparison further down.
        const NotchCapturesTool::Card card = tool.layout().cards.value(place);
        if (card.rect.isEmpty())
            continue;
        // Checked in both directions: a listed place must be marked and an unlisted one must not.
        // The margin of 8 pixels ignores marks that merely spill over from a neighbour.
        QVERIFY2(markedAt(card.rect.adjusted(8, 8, -8, -8)) == places.contains(place), qPrintable(QString::number(place)));
    }
    // Nothing the snapshot changed lies outside what it marked.
    const QImage after = painted();
    // Rectangles are rounded outward to whole pixels, so a pixel only partly covered by a mark
    // counts as inside. This image has no device pixel ratio set, so its pixels match the tool's
    // coordinates.
    QRegion inside;
    for (const QRectF& rect : *marked)
        inside += rect.toAlignedRect();
    // Starts empty and grows to enclose the changed pixels that no mark covers, so a failure
    // reports where the missed area lies and how large it is.
    QRect outside;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x)
            if (!inside.contains(QPoint(x, y)) && after.pixel(x, y) != before.pixel(x, y))
                outside |= QRect(x, y, 1, 1);
    QVERIFY2(outside.isEmpty(), qPrintable(QStringLiteral("changed at %1,%2 %3×%4")
                                               .arg(outside.x()).arg(outside.y()).arg(outside.width())
                                               .arg(outside.height())));
}

QTEST_MAIN(NotchCapturesToolTest)
#include "tst_notch_captures_tool.moc"
