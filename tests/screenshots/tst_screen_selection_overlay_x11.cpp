// The selection panels on a real display, split into two side-by-side
// displays, driven by xdotool: tiny drags, drags across displays, Space and
// Return, holding the choice (the panels let clicks through), display
// changes, the keyboard and pointer let go on every way out, and the panels
// staying above our windows that keep themselves on top (the notch).

#include "platform/x11_connection.h"
#include "platform/x11_overlay_watcher.h"
#include "screenshots/screen_selection_overlay.h"
#include "screenshots/selection_backdrop.h"
#include "screenshots/selection_panel.h"
#include "support/run_shell.h"
#include "support/x11_input_grab.h"
#include "support/x11_test_display.h"

#include <QAccessible>
#include <QApplication>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

#include <xcb/xcb.h>

using namespace pindle;
using namespace pindle::testing;

namespace {

// Fakes the screen reader behind the overlay: one plain blue still for each display, and no
// windows to pick. Its two public fields let a test see how often stills were taken and whether
// they were released.
class PlainBackdrop final : public SelectionBackdrop
{
public:
    void takeStills(const QList<CaptureDisplay>& displays) override
    {
        // Counts calls, not displays: one presentation over two displays leaves this at 1.
        ++taken;
        for (const CaptureDisplay& d : displays) {
            QImage image(int(d.frame.width), int(d.frame.height), QImage::Format_RGB32);
            image.fill(QColor(40, 90, 160));
            stills.insert(d.id, image);
        }
    }
    // An unknown id, or a call after releaseStills, gives a null image.
    QImage still(const CaptureDisplay& display) const override { return stills.value(display.id); }
    void releaseStills() override { stills.clear(); }
    QList<WindowTarget> windowsTopFirst() override { return {}; }
    QHash<uint32_t, QImage> stills;
    int taken = 0;
};

// The one Xvfb screen as two displays, left and right halves.
QList<CaptureDisplay> halves()
{
    // Both halves keep the full height and start at y 0, so only x tells them apart. On a screen
    // 1280 wide the left one spans 0 to 640 and the right one 640 to 1280.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const double w = screen.width() / 2.0;
    const double h = screen.height();
    return {CaptureDisplay{1, {0, 0, w, h}, 1, "left"}, CaptureDisplay{2, {w, 0, w, h}, 1, "right"}};
}

// Starts a selection as soon as it is built and keeps the answer in outcome, which stays empty
// while the user is still choosing.
struct Presentation
{
    explicit Presentation(ScreenSelectionOverlay& overlay, QList<CaptureDisplay> displays = halves(),
                          bool holding = false, SelectionPurpose purpose = SelectionPurpose::area)
    {
        // The callback holds this object's address, so a Presentation must stay where it is while
        // its selection runs.
        overlay.present(purpose, displays, holding, [this](ScreenSelectionOutcome o) { outcome = o; });
    }
    // Runs the event loop until the overlay has the keyboard and pointer. An early outcome ends
    // the wait too and then gives false, so a selection that is cancelled at once fails the test
    // without using up the five seconds.
    bool waitForGrabs(ScreenSelectionOverlay& overlay)
    {
        return QTest::qWaitFor([&] { return overlay.holdsGrabs() || outcome.has_value(); }, 5000)
               && overlay.holdsGrabs();
    }
    std::optional<ScreenSelectionOutcome> outcome;
};

// The root's children, bottom first.
QList<uint32_t> stackingOrder()
{
    // A connection of its own, so it sees only what the server has already carried out. Callers
    // sync Qt's connection first, or a raise still on its way would be missed.
    x11::Connection connection;
    xcb_connection_t* c = connection.get();
    x11::Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, connection.root()), nullptr));
    if (!tree)
        return {};
    // The array lies inside the reply, so it is copied into the list before the reply is freed.
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    return QList<uint32_t>(children, children + xcb_query_tree_children_length(tree.get()));
}

} // namespace

// Tests that send input wait for the grabs first: xdotool's keys and clicks go to whatever listens
// at that moment, and would miss panels that have not yet taken the keyboard and pointer.
class TestScreenSelectionOverlay : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void tinyDragKeepsGoing();
    void dragStopsAtItsDisplaysEdge();
    void spaceDuringADragDoesNothing();
    void keys_data();
    void keys();
    void returnOffEveryDisplay();
    void holdingLetsClicksThrough();
    void staysAboveOurWindowsThatKeepOnTop();
    void displayChangeEnds();
    void grabsGoOnEveryWayOut();
    void grabHeldElsewhereCancels();
    void sizeLabel();
};

void TestScreenSelectionOverlay::tinyDragKeepsGoing()
{
    PlainBackdrop backdrop;
    ScreenSelectionOverlay overlay(backdrop);
    Presentation p(overlay);
    QVERIFY(p.waitForGrabs(overlay));
    QCOMPARE(overlay.panels().size(), 2);
    QCOMPARE(backdrop.taken, 1);
    // Only 2 pixels wide, though 200 high: one short side is enough for the drag to be dropped and
    // the selection to go on.
    runShell(xdotoolDrag({100, 100}, {102, 300}));
    // Nothing signals that a drag was ignored, so the test gives a wrong outcome time to arrive
    // before checking that there is none.
    QTest::qWait(100);
    QVERIFY(!p.outcome);
    runShell(xdotoolDrag({100, 100}, {300, 250}));
    QTRY_VERIFY(p.outcome);
    QCOMPARE(p.outcome->kind, ScreenSelectionOutcome::Kind::area);
    QCOMPARE(p.outcome->area.display.name, QString("left"));
    // Pointer positions count down from the top, desktop rectangles up from the bottom. On a
    // screen 720 high, the drag from y 100 to y 250 gives maxY 620 and a lower edge at 470, which
    // is 150 high.
    const double top = QGuiApplication::primaryScreen()->geometry().height();
    QCOMPARE(p.outcome->area.rect.x, 100.0);
    QCOMPARE(p.outcome->area.rect.width, 200.0);
    QCOMPARE(p.outcome->area.rect.maxY(), top - 100);
    QCOMPARE(p.outcome->area.rect.height, 150.0);
    QVERIFY(overlay.panels().isEmpty());
}

void TestScreenSelectionOverlay::dragStopsAtItsDisplaysEdge()
{
    PlainBackdrop backdrop;
    ScreenSelectionOverlay overlay(backdrop);
    Presentation p(overlay);
    QVERIFY(p.waitForGrabs(overlay));
    const int half = QGuiApplication::primaryScreen()->geometry().width() / 2;
    // Starts 200 pixels left of the seam and ends 300 beyond it. The display where the button went
    // down owns the drag, so the area is cut at the seam instead of moving to the right half or
    // spanning both.
    runShell(xdotoolDrag({half - 200, 100}, {half + 300, 200}));
    QTRY_VERIFY(p.outcome);
    QCOMPARE(p.outcome->area.display.name, QString("left"));
    QCOMPARE(p.outcome->area.rect.maxX(), double(half));
}

void TestScreenSelectionOverlay::spaceDuringADragDoesNothing()
{
    PlainBackdrop backdrop;
    ScreenSelectionOverlay overlay(backdrop);
    Presentation p(overlay);
    QVERIFY(p.waitForGrabs(overlay));
    // The button is left down when this command ends, so Space arrives in the middle of the drag.
    // The second command lets the button go.
    runShell(QStringLiteral("xdotool mousemove 100 100 mousedown 1 mousemove 200 200 key space"));
    // A drag start shows that the press has reached the panel; the short wait after it leaves
    // Space time to do harm.
    QTRY_VERIFY(overlay.dragStart().has_value());
    QTest::qWait(100);
    QVERIFY(!p.outcome);
    runShell(QStringLiteral("xdotool mousemove 220 220 mouseup 1"));
    QTRY_VERIFY(p.outcome);
    // An area, not a window: Space neither ended the drag nor changed what is being picked.
    QCOMPARE(p.outcome->kind, ScreenSelectionOutcome::Kind::area);
}

void TestScreenSelectionOverlay::keys_data()
{
    // The two enums travel as plain ints, which QtTest can store in a column without a metatype
    // declaration; keys() casts them back.
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("purpose");
    QTest::addColumn<int>("expected");
    QTest::newRow("Space picks a window") << "space" << int(SelectionPurpose::area)
                                          << int(ScreenSelectionOutcome::Kind::window);
    QTest::newRow("Return takes the display") << "Return" << int(SelectionPurpose::area)
                                              << int(ScreenSelectionOutcome::Kind::display);
    QTest::newRow("keypad Enter too") << "KP_Enter" << int(SelectionPurpose::area)
                                      << int(ScreenSelectionOutcome::Kind::display);
    // Space depends on the purpose: it switches an area selection to picking a window, but here it
    // accepts the display under the pointer.
    QTest::newRow("Space on the display chooser") << "space" << int(SelectionPurpose::display)
                                                  << int(ScreenSelectionOutcome::Kind::display);
    QTest::newRow("Escape") << "Escape" << int(SelectionPurpose::area) << int(ScreenSelectionOutcome::Kind::cancelled);
}

void TestScreenSelectionOverlay::keys()
{
    QFETCH(QString, key);
    QFETCH(int, purpose);
    QFETCH(int, expected);
    PlainBackdrop backdrop;
    ScreenSelectionOverlay overlay(backdrop);
    // Parks the pointer on the right half before the panels open, since the display rows expect
    // the display under it. This holds while half the screen's width is no more than 900.
    runShell(QStringLiteral("xdotool mousemove 900 100"));
    Presentation p(overlay, halves(), false, SelectionPurpose(purpose));
    QVERIFY(p.waitForGrabs(overlay));
    // Readers find the instructions each panel draws.
    const QString hint = SelectionPurpose(purpose) == SelectionPurpose::area ? SelectionPanel::areaHint()
                                                                              : SelectionPanel::displayHint();
    for (SelectionPanel* panel : overlay.panels())
        QCOMPARE(QAccessible::queryAccessibleInterface(panel)->text(QAccessible::Description), hint);
    runShell(QStringLiteral("xdotool key ") + key);
    QTRY_VERIFY(p.outcome);
    QCOMPARE(int(p.outcome->kind), expected);
    // Only the rows that end in a display have a name to check.
    if (p.outcome->kind == ScreenSelectionOutcome::Kind::display)
        QCOMPARE(p.outcome->display.name, QString("right")); // under the pointer
    // Checked for every row, as each key is a different way out and has to give the keyboard and
    // pointer back.
    QTRY_VERIFY(x11InputIsFree());
}

void TestScreenSelectionOverlay::returnOffEveryDisplay()
{
    PlainBackdrop backdrop;
    ScreenSelectionOverlay overlay(backdrop);
    const QList<CaptureDisplay> displays = halves();
    runShell(QStringLiteral("xdotool mousemove 100 100")); // on the left half, which is not offered
    // Only the right half is offered while the pointer rests on the left, so no offered display
    // lies under it. Return then falls back to the one on offer instead of cancelling or doing
    // nothing.
    Presentation p(overlay, {displays[1]});
    QVERIFY(p.waitForGrabs(overlay));
    runShell(QStringLiteral("xdotool key Return"));
    QTRY_VERIFY(p.outcome);
    QCOMPARE(p.outcome->kind, ScreenSelectionOutcome::Kind::display);
    QCOMPARE(p.outcome->display.name, QString("right"));
}

void TestScreenSelectionOverlay::holdingLetsClicksThrough()
{
    QPushButton below(QStringLiteral("Below"));
    // Covers x 700 to 900 and y 500 to 560, clear of the drag below, so the later click at 800,
    // 530 lands on it if the panels let it through.
    below.setGeometry(700, 500, 200, 60);
    below.show();
    QVERIFY(QTest::qWaitForWindowExposed(&below));
    int clicks = 0;
    connect(&below, &QPushButton::clicked, this, [&] { ++clicks; });

    PlainBackdrop backdrop;
    ScreenSelectionOverlay overlay(backdrop);
    // With holding set, an answer leaves the panels on the screen but gives up the input.
    Presentation p(overlay, halves(), true);
    QVERIFY(p.waitForGrabs(overlay));
    runShell(xdotoolDrag({100, 100}, {300, 300}));
    QTRY_VERIFY(p.outcome);
    QCOMPARE(p.outcome->kind, ScreenSelectionOutcome::Kind::area);
    // The outcome is in, yet both panels are still there and visible; without holding they would
    // be gone by now, as tinyDragKeepsGoing checks.
    QVERIFY(overlay.held());
    QCOMPARE(overlay.panels().size(), 2);
    QVERIFY(overlay.panels().first()->isVisible());
    // The click must wait for this: while the pointer is grabbed it would go to the overlay and
    // never reach the button.
    QTRY_VERIFY(x11InputIsFree());
    runShell(QStringLiteral("xdotool mousemove 800 530 click 1"));
    QTRY_COMPARE(clicks, 1);
    overlay.dismissPanels();
    QVERIFY(overlay.panels().isEmpty());
    QVERIFY(overlay.held()); // until the next presentation
    Presentation again(overlay);
    // Presenting clears the held state at once, before any answer to the new selection.
    QVERIFY(!overlay.held());
    runShell(QStringLiteral("xdotool key Escape"));
    QTRY_VERIFY(again.outcome);
}

// The notch puts itself back on top whenever the stack changes (the
// paperclip's window shown again after the screen was read): the panels
// stay above it while they show, and it is on top again once they go.
void TestScreenSelectionOverlay::staysAboveOurWindowsThatKeepOnTop()
{
    // Bypassing the window manager makes this window a direct child of the root, so its own id
    // appears in stackingOrder and nothing else restacks it.
    QWidget notch(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    notch.setGeometry(560, 0, 160, 32);
    notch.show();
    QVERIFY(QTest::qWaitForWindowExposed(&notch));
    const uint32_t notchWindow = uint32_t(notch.winId());

    PlainBackdrop backdrop;
    ScreenSelectionOverlay overlay(backdrop);
    Presentation p(overlay);
    QVERIFY(p.waitForGrabs(overlay));
    // The raise comes while the panels show, so it has to stop just below them instead of going to
    // the very top.
    x11::raiseOverlay(notchWindow);
    QVERIFY(x11::sync(x11::qtConnection()));
    const QList<uint32_t> order = stackingOrder();
    for (SelectionPanel* panel : overlay.panels())
        QVERIFY(order.indexOf(uint32_t(panel->winId())) > order.indexOf(notchWindow));
    // Counts as on top even with the panels above it, so a window that checks this before raising
    // itself has no reason to try again.
    QVERIFY(x11::isOverlayOnTop(notchWindow));

    runShell(QStringLiteral("xdotool key Escape"));
    QTRY_VERIFY(p.outcome);
    // With the panels gone the same call goes all the way up, and the notch is the last child of
    // the root, which is the topmost.
    x11::raiseOverlay(notchWindow);
    QVERIFY(x11::sync(x11::qtConnection()));
    QCOMPARE(stackingOrder().constLast(), notchWindow);
}

void TestScreenSelectionOverlay::displayChangeEnds()
{
    PlainBackdrop backdrop;
    ScreenSelectionOverlay overlay(backdrop);
    Presentation p(overlay);
    QVERIFY(p.waitForGrabs(overlay));
    // What Qt reports when a display is plugged in or out.
    Q_EMIT qGuiApp->screenAdded(QGuiApplication::primaryScreen());
    // Checked without waiting: the overlay answers inside the signal itself, with its panels
    // closed and its stills released by the time the emit returns.
    QVERIFY(p.outcome);
    QCOMPARE(p.outcome->kind, ScreenSelectionOutcome::Kind::displaysChanged);
    QVERIFY(overlay.panels().isEmpty());
    QVERIFY(backdrop.stills.isEmpty());
    QTRY_VERIFY(x11InputIsFree());
}

void TestScreenSelectionOverlay::grabsGoOnEveryWayOut()
{
    // The overlay in the block below is used again after each ending, so every step also shows
    // that the one before it left the overlay ready to present.
    PlainBackdrop backdrop;
    {
        // A second presentation while one runs is refused; the first goes on.
        ScreenSelectionOverlay overlay(backdrop);
        Presentation p(overlay);
        QVERIFY(p.waitForGrabs(overlay));
        Presentation second(overlay);
        // The refusal comes from within present, so there is nothing to wait for, and the first
        // selection must still be unanswered afterwards.
        QVERIFY(second.outcome && second.outcome->kind == ScreenSelectionOutcome::Kind::cancelled);
        QVERIFY(!p.outcome);
        // Right click.
        runShell(QStringLiteral("xdotool click 3"));
        QTRY_VERIFY(p.outcome);
        QCOMPARE(p.outcome->kind, ScreenSelectionOutcome::Kind::cancelled);
        QTRY_VERIFY(x11InputIsFree());
        // Dismissed while presenting: it cannot be answered any more, so it ends.
        Presentation third(overlay);
        QVERIFY(third.waitForGrabs(overlay));
        overlay.dismissPanels();
        QVERIFY(third.outcome && third.outcome->kind == ScreenSelectionOutcome::Kind::cancelled);
        QTRY_VERIFY(x11InputIsFree());
        // An empty list has nothing to choose from and is answered as cancelled straight away.
        Presentation fourth(overlay, {}); // no displays
        QVERIFY(fourth.outcome && fourth.outcome->kind == ScreenSelectionOutcome::Kind::cancelled);
        // Destroyed while presenting.
        Presentation last(overlay);
        QVERIFY(last.waitForGrabs(overlay));
    }
    // The overlay was destroyed at the end of the block while it held both grabs, so its
    // destructor has to let them go.
    QTRY_VERIFY(x11InputIsFree());
}

void TestScreenSelectionOverlay::grabHeldElsewhereCancels()
{
    // Another holder has the keyboard before the overlay asks for it. X gives a keyboard grab to
    // one client at a time, so the overlay cannot get its own.
    X11KeyboardHolder other;
    QVERIFY(other.holds());
    PlainBackdrop backdrop;
    ScreenSelectionOverlay overlay(backdrop);
    Presentation p(overlay);
    // waitForGrabs would be no use here, since success means the grabs never come; the test waits
    // for the outcome instead.
    QTRY_VERIFY_WITH_TIMEOUT(p.outcome.has_value(), 5000);
    QCOMPARE(p.outcome->kind, ScreenSelectionOutcome::Kind::cancelled);
    QVERIFY(overlay.panels().isEmpty());
    // Covers the pointer as well: a selection that cannot have the keyboard must not stay half in
    // control.
    QVERIFY(!overlay.holdsGrabs());
}

// The label rounds the size, not the edges: 9.9 × 2 = 19.8 becomes 20. Rounding the edges first
// would turn 20.6 and 40.4 into 21 and 40, and read 19.
void TestScreenSelectionOverlay::sizeLabel()
{
    // 9.9 points at scale 2 read as 20 pixels.
    QCOMPARE(SelectionPanel::sizeLabel({10.3, 10.3, 9.9, 9.9}, 2), QString("20 × 20"));
    QVERIFY(SelectionPanel::areaHint().contains("Enter: whole display"));
}

int main(int argc, char** argv)
{
    TestScreenSelectionOverlay test;
    return runX11Test(argc, argv, test);
}
#include "tst_screen_selection_overlay_x11.moc"
