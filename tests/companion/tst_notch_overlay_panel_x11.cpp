// The companion's overlay window on a real X display: clicks beside the
// mascot reach the window below, the paper takes its own however late it
// comes out or wherever it moves, the desktop shows around what is drawn
// with and without a compositing manager, the keyboard goes back to the
// window that had it (also under a window manager, which never puts another
// window above it, and whose restart finds its hints again), and files
// dragged onto the mascot are dropped.

#include "character/character_animator.h"
#include "companion/companion_view.h"
#include "companion/notch_overlay_panel.h"
#include "platform/x11_connection.h"
#include "support/fake_scheduler.h"
#include "support/fake_window_manager.h"
#include "support/openbox_session.h"
#include "support/root_properties_kept.h"
#include "support/x11_fake_pointer.h"
#include "support/x11_screen_pixels.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QtTest>

#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

using namespace pindle;
using pindle::testing::screenPixel;
using pindle::testing::FakePointer;
using pindle::testing::FakeScheduler;
using pindle::testing::stackingIndex;

namespace {

const QColor desktop(0x3a, 0x7d, 0x44);

// An ordinary window under the overlay, painted in one colour, that counts
// the presses it gets.
class Below : public QWidget
{
public:
    int presses = 0;
    QPoint lastPress;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), desktop); }
    void mousePressEvent(QMouseEvent* event) override
    {
        ++presses;
        lastPress = event->globalPosition().toPoint();
    }
};

uint32_t focusedWindow()
{
    x11::Connection connection;
    x11::Reply<xcb_get_input_focus_reply_t> focus(
        xcb_get_input_focus_reply(connection.get(), xcb_get_input_focus(connection.get()), nullptr));
    return focus ? focus->focus : 0;
}

// The bounding shape's rectangles (one covering the window when unshaped).
QList<QRect> boundingShape(uint32_t window)
{
    x11::Connection connection;
    x11::Reply<xcb_shape_get_rectangles_reply_t> reply(xcb_shape_get_rectangles_reply(
        connection.get(), xcb_shape_get_rectangles(connection.get(), window, XCB_SHAPE_SK_BOUNDING), nullptr));
    QList<QRect> rects;
    if (!reply)
        return rects;
    const xcb_rectangle_t* r = xcb_shape_get_rectangles_rectangles(reply.get());
    for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(reply.get()); ++i)
        rects.append(QRect(r[i].x, r[i].y, r[i].width, r[i].height));
    return rects;
}

bool shapeContains(const QList<QRect>& rects, QPoint point)
{
    return std::any_of(rects.begin(), rects.end(), [&](const QRect& r) { return r.contains(point); });
}

QList<uint32_t> windowList(uint32_t window, const char* property)
{
    x11::Connection connection;
    xcb_connection_t* c = connection.get();
    x11::Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, x11::atom(c, property), XCB_GET_PROPERTY_TYPE_ANY, 0, 64), nullptr));
    QList<uint32_t> values;
    if (!reply || reply->format != 32)
        return values;
    const auto* first = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    return QList<uint32_t>(first, first + xcb_get_property_value_length(reply.get()) / 4);
}

uint32_t rootWindow()
{
    x11::Connection connection;
    return connection.root();
}

uint32_t activeWindow()
{
    return windowList(rootWindow(), "_NET_ACTIVE_WINDOW").value(0);
}

// Whether a window manager put the window into a frame of its own.
bool isFramed(uint32_t window)
{
    x11::Connection connection;
    x11::Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection.get(), xcb_query_tree(connection.get(), window), nullptr));
    return tree && tree->parent != tree->root;
}

bool compositorRuns()
{
    x11::Connection connection;
    x11::Reply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
        connection.get(), xcb_get_selection_owner(connection.get(), x11::atom(connection.get(), "_NET_WM_CM_S0")),
        nullptr));
    return owner && owner->owner != XCB_NONE;
}

// Collects what the widgets of a window paint (window coordinates).
class PaintRecorder : public QObject
{
public:
    PaintRecorder(QWidget* window, QRegion& painted) : window_(window), painted_(painted)
    {
        qApp->installEventFilter(this);
    }
    ~PaintRecorder() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::Paint && widget && widget->window() == window_)
            painted_ += static_cast<QPaintEvent*>(event)->region().translated(widget->mapTo(window_, QPoint()));
        return false;
    }

private:
    QWidget* window_;
    QRegion& painted_;
};

// A paper beside the mascot that counts the presses it gets.
class Paper : public QWidget
{
public:
    int presses = 0;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(0xff, 0xf3, 0xb0)); }
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

const QPoint mascot(640, 300);
const QPoint beside(200, 500);

struct Fixture
{
    ManualFrameClock clock;
    FakeScheduler scheduler;
    CharacterAnimator animator{CharacterPose{}, clock, scheduler};
    NotchOverlayPanel panel{animator};
    Below below;
    int mascotPresses = 0;
    int resigned = 0;
    QList<QUrl> dropped;
    QList<Qt::DropActions> offered;
    CompanionScene scene;

    // Without the window below, for a window manager to frame none as large
    // as the screen.
    explicit Fixture(bool withBelow = true)
    {
        if (withBelow) {
            const QRect screen = QGuiApplication::primaryScreen()->geometry();
            below.setWindowFlag(Qt::FramelessWindowHint);
            below.setGeometry(screen);
            below.show();
        }
        DisplayStage stage = DisplayStage::forScreen(QGuiApplication::primaryScreen());
        scene.state = CompanionState::idle;
        scene.stage = stage;
        scene.characterCenter = mascot;
        CompanionPanelEvents events;
        events.onCharacterMouseDown = [this](DesktopPoint p) {
            const bool on = CompanionLayout::hitTest(DesktopCoordinates::current().toQt(p), mascot);
            mascotPresses += on;
            return on;
        };
        events.onResignKey = [this] { ++resigned; };
        events.onFileDragUpdated = [this](Qt::DropActions allowed, DesktopPoint) {
            offered.append(allowed);
            return CompanionPointer::dropAction(allowed);
        };
        events.onFileDrop = [this](const QList<QUrl>& urls, DesktopPoint) {
            dropped = urls;
            return true;
        };
        panel.setEvents(events);
        panel.setDisplayFrame(stage.frame, false);
        panel.setScene(scene);
        QPainterPath capsule;
        capsule.addRoundedRect(QRectF(mascot.x() - 28, mascot.y() - 54, 56, 108), 28, 28);
        panel.setMouseShape(capsule);
        panel.setIgnoresMouse(false);
        panel.orderFront();
    }

    bool ready()
    {
        return QTest::qWaitForWindowExposed(&below) && QTest::qWaitForWindowExposed(panel.window());
    }
};

} // namespace

class TestNotchOverlayPanelX11 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("Needs an X display.");
    }

    void clicksBesideTheMascotReachTheWindowBelow()
    {
        Fixture f;
        QVERIFY(f.ready());
        FakePointer pointer;
        pointer.click(beside);
        QTRY_COMPARE(f.below.presses, 1);
        QCOMPARE(f.below.lastPress, beside);
        QCOMPARE(f.mascotPresses, 0);
        // The middle of the mascot: between its wires, not on them.
        pointer.click(mascot);
        QTRY_COMPARE(f.mascotPresses, 1);
        QTest::qWait(50);
        QCOMPARE(f.below.presses, 1);
        // Ignoring the mouse: even the mascot lets clicks through.
        f.panel.setIgnoresMouse(true);
        pointer.click(mascot);
        QTRY_COMPARE(f.below.presses, 2);
        QCOMPARE(f.mascotPresses, 1);
    }

    void withoutCompositorTheDesktopShowsAroundTheMascot()
    {
        if (compositorRuns())
            QSKIP("A compositing manager runs on this display.");
        Fixture f;
        QVERIFY(f.ready());
        QVERIFY(!f.panel.isComposited());
        QTest::qWait(100);
        // Far away, and inside the mascot's box but off its wire: the
        // desktop, not black.
        QCOMPARE(screenPixel(beside), desktop);
        const QRectF box = CompanionView::mascotBounds(f.animator.pose(), mascot);
        QCOMPARE(screenPixel(box.topLeft().toPoint() + QPoint(2, 2)), desktop);
        // The mascot itself shows.
        const QList<QRect> shape = boundingShape(uint32_t(f.panel.window()->winId()));
        QVERIFY(!shape.isEmpty());
        QVERIFY(!shapeContains(shape, beside));
        const QRect some = shape.at(shape.size() / 2);
        QVERIFY(screenPixel(some.center()) != desktop);
    }

    // A frame that leaves the outline as it was sends the server no new
    // shape: each one would make it work out and repaint what lies around.
    void withoutCompositorTheOutlineGoesOutOnlyWhenItChanges()
    {
        if (compositorRuns())
            QSKIP("A compositing manager runs on this display.");
        Fixture f;
        QVERIFY(f.ready());
        const uint32_t window = uint32_t(f.panel.window()->winId());
        x11::Connection watcher;
        xcb_connection_t* c = watcher.get();
        const uint8_t shapeEvent = xcb_get_extension_data(c, &xcb_shape_id)->first_event;
        xcb_shape_select_input(c, window, 1);
        QVERIFY(x11::sync(c));
        // Shapes sent before the answer to a round trip on each connection
        // have been told of by then.
        const auto shapeNotices = [&] {
            QCoreApplication::processEvents();
            if (!x11::sync(x11::qtConnection()) || !x11::sync(c))
                return -1;
            int count = 0;
            while (x11::Reply<xcb_generic_event_t> event{xcb_poll_for_event(c)})
                count += (event->response_type & 0x7f) == shapeEvent + XCB_SHAPE_NOTIFY;
            return count;
        };
        shapeNotices();

        // A glance: the pupils move inside the eyes, the outline stays.
        for (const double x : {0.3, 0.6, 0.3, 0.0}) {
            CharacterPose pose = f.animator.pose();
            pose.gaze = Vector2{x, 0};
            f.animator.snapToPose(pose, f.animator.phase());
            QCOMPARE(shapeNotices(), 0);
        }

        // A move is a new outline, and goes out.
        f.scene.characterCenter = mascot + QPoint(40, 0);
        f.panel.setScene(f.scene);
        QVERIFY(shapeNotices() > 0);
    }

    void followsTheCompositorAsItComesAndGoes()
    {
        const QString xcompmgr = QStandardPaths::findExecutable(QStringLiteral("xcompmgr"));
        if (xcompmgr.isEmpty())
            QSKIP("xcompmgr is not installed.");
        if (compositorRuns())
            QSKIP("A compositing manager runs on this display already.");
        Fixture f;
        QVERIFY(f.ready());
        const uint32_t window = uint32_t(f.panel.window()->winId());
        QVERIFY(!f.panel.isComposited());
        QProcess compositor;
        compositor.setProcessChannelMode(QProcess::ForwardedChannels);
        compositor.start(xcompmgr, {});
        QVERIFY(compositor.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(f.panel.isComposited(), 10000);
        // Translucent: the whole window is there, and the desktop shows
        // through where nothing is drawn.
        QTRY_VERIFY(shapeContains(boundingShape(window), beside));
        QTRY_COMPARE(screenPixel(beside), desktop);
        // The compositor quits while the mascot is shown: cut to shape again.
        compositor.terminate();
        QVERIFY(compositor.waitForFinished());
        QTRY_VERIFY_WITH_TIMEOUT(!f.panel.isComposited(), 10000);
        QVERIFY(!shapeContains(boundingShape(window), beside));
        QTest::qWait(100);
        QCOMPARE(screenPixel(beside), desktop);
    }

    void asleepItShowsNothingAndLetsEveryClickThrough_data()
    {
        QTest::addColumn<bool>("composited");
        QTest::newRow("without compositor") << false;
        QTest::newRow("with a compositor") << true;
    }

    void asleepItShowsNothingAndLetsEveryClickThrough()
    {
        QFETCH(bool, composited);
        if (compositorRuns())
            QSKIP("A compositing manager runs on this display already.");
        QProcess compositor;
        const auto stop = qScopeGuard([&] {
            compositor.terminate();
            compositor.waitForFinished();
        });
        if (composited) {
            const QString xcompmgr = QStandardPaths::findExecutable(QStringLiteral("xcompmgr"));
            if (xcompmgr.isEmpty())
                QSKIP("xcompmgr is not installed.");
            compositor.setProcessChannelMode(QProcess::ForwardedChannels);
            compositor.start(xcompmgr, {});
            QVERIFY(compositor.waitForStarted());
        }
        Fixture f;
        QVERIFY(f.ready());
        QTRY_COMPARE_WITH_TIMEOUT(f.panel.isComposited(), composited, 10000);
        const uint32_t window = uint32_t(f.panel.window()->winId());
        // A point on the mascot's wire, as it shows.
        const QRegion drawn = f.panel.view().drawnDeviceRegion();
        QVERIFY(!drawn.isEmpty());
        const QPoint wire = std::next(drawn.begin(), drawn.rectCount() / 2)->center();
        QTRY_VERIFY(screenPixel(wire) != desktop);

        f.panel.orderOut();
        QVERIFY(!f.panel.isShown());
        // Cut to nothing without a compositor; with one, whole but clear.
        if (!composited)
            QTRY_VERIFY(boundingShape(window).isEmpty());
        QTRY_COMPARE(screenPixel(wire), desktop);
        // Nor do screen readers find a mascot there.
        auto* button = f.panel.view().findChild<QWidget*>(QStringLiteral("companionMascot"));
        QVERIFY(button);
        QVERIFY(!button->isVisible());
        FakePointer pointer;
        pointer.click(mascot);
        QTRY_COMPARE(f.below.presses, 1);
        pointer.click(wire);
        QTRY_COMPARE(f.below.presses, 2);
        QCOMPARE(f.mascotPresses, 0);

        // Shown again, it repaints the mascot's place, not the display.
        QRegion painted;
        PaintRecorder recorder(f.panel.window(), painted);
        f.panel.orderFront();
        QTRY_VERIFY(screenPixel(wire) != desktop);
        QVERIFY(button->isVisible());
        QTest::qWait(100);
        const QRect box = CompanionView::mascotBounds(f.animator.pose(), mascot).toAlignedRect().adjusted(-1, -1, 1, 1);
        QVERIFY2(box.contains(painted.boundingRect()),
                 qPrintable(QStringLiteral("painted %1,%2 %3x%4")
                                .arg(painted.boundingRect().x())
                                .arg(painted.boundingRect().y())
                                .arg(painted.boundingRect().width())
                                .arg(painted.boundingRect().height())));
        pointer.click(mascot);
        QTRY_COMPARE(f.mascotPresses, 1);
        QCOMPARE(f.below.presses, 2);
    }

    void thePaperTakesItsClicksWhereverItComesOut_data()
    {
        QTest::addColumn<bool>("moves");
        // The paper is made when it first comes out, after the controller
        // said where the mouse counts; or it moves (the mascot dragged, a
        // paper of another size) after the new shape was given.
        QTest::newRow("made after the shape") << false;
        QTest::newRow("moved after the shape") << true;
    }

    void thePaperTakesItsClicksWhereverItComesOut()
    {
        QFETCH(bool, moves);
        Fixture f;
        QVERIFY(f.ready());
        const QRectF first(mascot.x() + 34, mascot.y() - 46, 260, 232);
        const QRectF second = first.translated(0, 200);
        auto place = [&](const QRectF& frame) {
            QPainterPath shape;
            shape.addRoundedRect(QRectF(mascot.x() - 28, mascot.y() - 54, 56, 108), 28, 28);
            shape.addRect(frame);
            shape.setFillRule(Qt::WindingFill);
            f.panel.setMouseShape(shape);
        };
        auto sceneWith = [&](const QRectF& frame) {
            CompanionScene scene = f.panel.view().scene();
            scene.state = CompanionState::notepad;
            scene.paperPlacement = CompanionLayout::PaperPlacement{frame, false};
            return scene;
        };
        // The paper rests open in the mascot's hand.
        f.animator.snapToPose(f.animator.pose(), CharacterPhase::reading, PaperStage::open);
        Paper paper;
        place(first);
        f.panel.setScene(sceneWith(first));
        f.panel.setPaperView(&paper);
        QRectF target = first;
        if (moves) {
            QTRY_COMPARE(paper.geometry(), first.toRect());
            QTest::qWait(50);
            place(second);
            f.panel.setScene(sceneWith(second));
            target = second;
        }
        QTRY_COMPARE(paper.geometry(), target.toRect());
        // Where the paper lies now and did not before.
        const QPoint inside = target.bottomLeft().toPoint() + QPoint(40, -40);
        QTest::qWait(100);
        FakePointer pointer;
        pointer.click(inside);
        QTRY_COMPARE(paper.presses, 1);
        QCOMPARE(f.mascotPresses, 0);
        QCOMPARE(f.below.presses, 0);
        f.panel.setPaperView(nullptr);
    }

    void keyboardGoesBackWithoutWindowManager()
    {
        Fixture f;
        QVERIFY(f.ready());
        QWidget editor;
        editor.setGeometry(100, 100, 200, 100);
        testing::FakeWindowManager manager;
        QVERIFY(manager.showInFront(editor, "editor", "Editor"));
        const uint32_t editorWindow = uint32_t(editor.winId());
        QTRY_COMPARE(focusedWindow(), editorWindow);
        f.panel.makeKey();
        const uint32_t panelWindow = uint32_t(f.panel.window()->winId());
        QTRY_COMPARE(focusedWindow(), panelWindow);
        QTRY_VERIFY(f.panel.isKey());
        f.panel.giveUpKeyFocus();
        QTRY_COMPARE(focusedWindow(), editorWindow);
        QTRY_COMPARE(f.resigned, 1);
        QVERIFY(!f.panel.isKey());
        QVERIFY(f.panel.isShown());
    }

    void aLateDeactivationLeavesTheKeyboardWithThePanel()
    {
        // Qt's word that the window is no longer active can come after the
        // server gave the panel the keyboard again (a busy program reads its
        // focus events late): the paper keeps the keyboard then, and only a
        // real move of the focus ends it.
        Fixture f;
        QVERIFY(f.ready());
        f.panel.makeKey();
        const uint32_t panelWindow = uint32_t(f.panel.window()->winId());
        QTRY_COMPARE(focusedWindow(), panelWindow);
        QTRY_VERIFY(f.panel.isKey());
        QApplication::setActiveWindow(nullptr); // as Qt's late word does, the X focus unmoved
        QCOMPARE(f.resigned, 0);
        QTRY_VERIFY(f.panel.isKey());
        QCOMPARE(focusedWindow(), panelWindow);

        f.panel.giveUpKeyFocus();
        QTRY_COMPARE(f.resigned, 1);
        QVERIFY(!f.panel.isKey());
    }

    void filesDraggedOntoTheMascotAreDropped_data()
    {
        QTest::addColumn<QPoint>("target");
        // Without a compositor the window is there only where it draws: on
        // a wire, and in a gap between wires, where the invisible window
        // above takes the drag.
        QTest::newRow("on its eye") << mascot + QPoint(-14, -22);
        QTest::newRow("between its wires") << mascot;
    }

    void filesDraggedOntoTheMascotAreDropped()
    {
        QFETCH(QPoint, target);
        Fixture f;
        QVERIFY(f.ready());
        FakePointer pointer;
        const QPoint start(beside);
        pointer.moveTo(start);
        pointer.press(start);
        QTRY_COMPARE(f.below.presses, 1);
        auto* data = new QMimeData;
        const QList<QUrl> urls{QUrl::fromLocalFile(QStringLiteral("/tmp/one.txt")),
                               QUrl::fromLocalFile(QStringLiteral("/tmp/two.txt"))};
        data->setUrls(urls);
        // Qt deletes the drag once another client finished with it.
        auto* drag = new QDrag(&f.below);
        drag->setMimeData(data);
        // Over the mascot in steps, then let go (from inside the drag's loop).
        QTimer::singleShot(100, [&] { pointer.moveTo(target + QPoint(-60, 0)); });
        QTimer::singleShot(200, [&] { pointer.moveTo(target + QPoint(-1, 0)); });
        QTimer::singleShot(300, [&] { pointer.moveTo(target); });
        QTimer::singleShot(500, [&] { pointer.release(target); });
        const Qt::DropAction result = drag->exec(Qt::CopyAction | Qt::LinkAction, Qt::CopyAction);
        // Another client's drop is read after the drag ends here.
        QTRY_COMPARE(f.dropped, urls);
        QCOMPARE(result, Qt::LinkAction);
        QVERIFY(!f.offered.isEmpty());
    }

    // Last: they run a window manager on the display.
    void keyboardGoesBackUnderWindowManager()
    {
        testing::RootPropertiesKept rootProperties; // declared first: put back after openbox ends
        QProcess windowManager;
        if (!startOpenbox(windowManager))
            QSKIP("openbox is not installed");
        if (QTest::currentTestFailed())
            return;
        const auto stop = qScopeGuard([&] { stopOpenbox(windowManager); });

        Fixture f(false);
        QVERIFY(QTest::qWaitForWindowExposed(f.panel.window()));
        const uint32_t panelWindow = uint32_t(f.panel.window()->winId());
        // Another program's window, small and ordinary, in front.
        QWidget editor;
        editor.setWindowTitle(QStringLiteral("Editor"));
        editor.setGeometry(100, 100, 240, 160);
        QVERIFY(showManaged(editor));
        const uint32_t editorWindow = uint32_t(editor.winId());
        editor.activateWindow();
        QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), editorWindow, 10000);
        QTRY_COMPARE(focusedWindow(), editorWindow);
        QTRY_VERIFY(stackingIndex(panelWindow) > stackingIndex(editorWindow));

        for (int round = 0; round < 3; ++round) {
            f.panel.makeKey();
            QTRY_COMPARE(focusedWindow(), panelWindow);
            QTRY_VERIFY2(f.panel.isKey(), qPrintable(QStringLiteral("round %1").arg(round + 1)));
            f.panel.giveUpKeyFocus();
            QTRY_COMPARE(focusedWindow(), editorWindow);
            QTRY_COMPARE(activeWindow(), editorWindow);
            QTRY_COMPARE(f.resigned, round + 1);
            QVERIFY(!f.panel.isKey());
            QVERIFY(f.panel.isShown());
            QVERIFY(stackingIndex(panelWindow) > stackingIndex(editorWindow));
            // The manager's own answer to the hand-back may come a moment
            // later: the keyboard stays with the editor all the same.
            QTest::qWait(200);
            QCOMPARE(focusedWindow(), editorWindow);
        }

        // The editor raised and activated stays below.
        editor.raise();
        editor.activateWindow();
        QTest::qWait(300);
        QTRY_VERIFY(stackingIndex(panelWindow) > stackingIndex(editorWindow));
    }

    void windowManagerRestartSetsTheHintsAgain()
    {
        testing::RootPropertiesKept rootProperties;
        QProcess windowManager;
        if (!startOpenbox(windowManager))
            QSKIP("openbox is not installed");
        if (QTest::currentTestFailed())
            return;
        Fixture f(false);
        QVERIFY(QTest::qWaitForWindowExposed(f.panel.window()));
        const uint32_t panelWindow = uint32_t(f.panel.window()->winId());
        QVERIFY(windowList(panelWindow, "_NET_WM_STATE").size() == 4);
        // The hints are lost (a session tool cleaning up, say) and the
        // window manager is replaced.
        {
            x11::Connection connection;
            for (const char* property : {"_NET_WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_DESKTOP"})
                xcb_delete_property(connection.get(), panelWindow, x11::atom(connection.get(), property));
            std::free(xcb_get_input_focus_reply(connection.get(), xcb_get_input_focus(connection.get()), nullptr));
        }
        const uint32_t before = windowList(rootWindow(), "_NET_SUPPORTING_WM_CHECK").value(0);
        QProcess replacement;
        replacement.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        replacement.start(QStringLiteral("openbox"), {QStringLiteral("--replace"), QStringLiteral("--sm-disable")});
        QVERIFY(replacement.waitForStarted(5000));
        const auto stop = qScopeGuard([&] {
            stopOpenbox(replacement);
            stopOpenbox(windowManager);
        });
        QTRY_VERIFY_WITH_TIMEOUT(windowList(rootWindow(), "_NET_SUPPORTING_WM_CHECK").value(0) != before, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(windowList(panelWindow, "_NET_WM_STATE").size(), 4, 10000);
        QCOMPARE(windowList(panelWindow, "_NET_WM_DESKTOP"), QList<uint32_t>{0xFFFFFFFF});
        QCOMPARE(windowList(panelWindow, "_NET_WM_WINDOW_TYPE").size(), 1);
        QVERIFY(f.panel.isShown());
    }

private:
    static bool startOpenbox(QProcess& process)
    {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        if (!process.waitForStarted(5000))
            return false;
        // It names itself before it manages windows.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(windowList(rootWindow(), "_NET_SUPPORTING_WM_CHECK").value(0) != 0, 10000); }();
        return true;
    }

    // Shows an ordinary window and waits until the window manager framed
    // it. A window mapped while openbox is still starting can be missed: it
    // is mapped again then.
    static bool showManaged(QWidget& window)
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            window.show();
            const uint32_t id = uint32_t(window.winId());
            if (QTest::qWaitFor([&] { return isFramed(id); }, 2000))
                return true;
            window.hide();
            QTest::qWait(100);
        }
        return false;
    }

    static void stopOpenbox(QProcess& process)
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        process.waitForFinished(5000);
    }
};

QTEST_MAIN(TestNotchOverlayPanelX11)
#include "tst_notch_overlay_panel_x11.moc"
