// The pointer on a real X display, watched as the program watches it. A
// program moving the pointer (a warp, as xdotool does) makes no raw motion:
// the notch sees it through its panels, so a warp onto the pill peeks and
// one off it closes the peek. While the workspace is open, a click in another
// program's window closes it and still reaches that window, a click on the
// workspace itself does not close it, and once it is closed presses are no
// longer asked for. A card's menu is the workspace's own: opening it and
// choosing from it leave the workspace open.

#include "livingnotch/living_notch_controller.h"
#include "livingnotch/living_notch_interaction.h"
#include "livingnotch/living_notch_model.h"
#include "livingnotch/living_notch_panel.h"
#include "support/fake_living_notch_companion.h"
#include "support/living_notch_environment.h"
#include "support/notch_workspace_fixture.h"
#include "support/run_shell.h"
#include "support/x11_fake_pointer.h"
#include "system/pointer_monitor.h"
#include "workspace/notch_workspace_view.h"

#include <QApplication>
#include <QMenu>
#include <QScreen>
#include <QtTest>

#include <xcb/xcb.h>

using namespace pindle;
using pindle::testing::NotchWorkspaceFixture;

namespace {

// A window of another program, low on the screen unless told where,
// counting its presses (a wheel turn is one too).
class OtherProgram
{
public:
    static constexpr QRect area{100, 500, 300, 150};

    explicit OtherProgram(QRect at = area) : connection_(xcb_connect(nullptr, nullptr))
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        window_ = xcb_generate_id(connection_);
        const uint32_t values[] = {screen->white_pixel, 1, XCB_EVENT_MASK_BUTTON_PRESS};
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, int16_t(at.x()),
                          int16_t(at.y()), uint16_t(at.width()), uint16_t(at.height()), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
        xcb_map_window(connection_, window_);
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }
    ~OtherProgram() { xcb_disconnect(connection_); }

    int presses()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            if ((event->response_type & 0x7f) == XCB_BUTTON_PRESS)
                ++presses_;
            std::free(event);
        }
        return presses_;
    }

private:
    xcb_connection_t* connection_;
    xcb_window_t window_ = 0;
    int presses_ = 0;
};

struct Fixture
{
    NotchWorkspaceFixture w;
    testing::FakeLivingNotchCompanion companion{w};
    std::unique_ptr<LivingNotchController> notch;
    PointerMonitor* monitor = nullptr;

    // `takesKeys`: the notch takes the keyboard when the workspace opens, as in the program.
    explicit Fixture(bool takesKeys = false)
    {
        w.settings.setVirtualNotchEnabled(true);
        LivingNotchController::Environment environment = testing::quietNotchEnvironment();
        auto pointerMonitor = std::make_unique<PointerMonitor>(w.scheduler, PointerMonitor::systemPosition(),
                                                               PointerMonitor::systemMotion());
        monitor = pointerMonitor.get();
        environment.pointerMonitor = std::move(pointerMonitor);
        environment.watchesClicks = true;
        environment.makesPanelsKey = takesKeys;
        notch = std::make_unique<LivingNotchController>(companion, w.settings, w.scheduler, std::move(environment));
        notch->start();
        w.tick = testing::tickScreens(*notch);
    }

    LivingNotchController::Surface& surface() { return *notch->surfaces().front(); }

    // A point on the open workspace, in the display's pixels.
    QPoint onWorkspace()
    {
        const DesktopRect e = surface().expandedFrame;
        return DesktopCoordinates::current().toQt(DesktopPoint{e.midX(), e.maxY() - 60}).toPoint();
    }
};

} // namespace

class TestLivingNotchOutsideClicksX11 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("Needs an X display.");
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("xdotool is needed");
    }

    // The pointer is left away from the top of the screen, where the next
    // program's windows would find it resting on them.
    void cleanup() { testing::runShell(QStringLiteral("xdotool mousemove 640 700")); }

    void aWarpOntoThePillPeeksAndOneOffItCloses()
    {
        testing::runShell(QStringLiteral("xdotool mousemove 640 700"));
        Fixture f;
        LivingNotchController::Surface& s = f.surface();
        QVERIFY(QTest::qWaitForWindowExposed(s.panel->window()));
        QVERIFY2(f.monitor->isWatchingMotion(), "the display tells of no pointer moves");
        QTest::qWait(100);
        QVERIFY(!s.interaction->isPointerOnNotch());

        // Seen within a few frames of the monitor's time, well before any
        // periodic look could have found it.
        const auto seesPointerOnNotch = [&](bool on) {
            for (int i = 0; i < 20 && s.interaction->isPointerOnNotch() != on; ++i) {
                QTest::qWait(20);
                f.w.scheduler.advance(PointerMonitor::interval);
            }
            return s.interaction->isPointerOnNotch() == on;
        };
        const DesktopRect pill = s.entry.rect;
        const QPoint on = DesktopCoordinates::current().toQt(DesktopPoint{pill.midX(), pill.maxY() - 4}).toPoint();
        testing::runShell(QStringLiteral("xdotool mousemove %1 %2").arg(on.x()).arg(on.y()));
        QVERIFY(seesPointerOnNotch(true));
        f.w.scheduler.advance(std::chrono::milliseconds(200));
        QCOMPARE(s.model->notch().stage(), LivingNotchStage::peek);

        testing::runShell(QStringLiteral("xdotool mousemove 640 700"));
        QVERIFY(seesPointerOnNotch(false));
        f.w.scheduler.advance(std::chrono::milliseconds(200));
        QCOMPARE(s.model->notch().stage(), LivingNotchStage::resting);
    }

    // The resting notch hears of a pointer that came to it unseen, also
    // while a timer runs beside it: it peeks, and a click or a wheel turn on
    // it is the notch's, never the window's below.
    void aWarpOntoTheRestingNotchIsHeard_data()
    {
        QTest::addColumn<bool>("live");
        QTest::addColumn<QString>("then");
        for (const bool live : {false, true}) {
            for (const char* then : {"peek", "click", "wheel"})
                QTest::addRow("%s, %s", live ? "timer running" : "nothing beside it", then) << live << QString(then);
        }
    }

    void aWarpOntoTheRestingNotchIsHeard()
    {
        QFETCH(bool, live);
        QFETCH(QString, then);
        testing::runShell(QStringLiteral("xdotool mousemove 640 700"));
        OtherProgram below(QRect(QPoint(0, 0), QGuiApplication::primaryScreen()->geometry().size()));
        Fixture f;
        QList<double> turns;
        f.notch->onScroll = [&](bool, double delta) { turns << delta; };
        LivingNotchController::Surface& s = f.surface();
        const DesktopRect pill = s.entry.rect;
        if (live) {
            f.w.model().setLiveActivity(NotchLiveActivity{NotchLiveActivity::Timer{QDateTime::currentDateTime()}});
            QTRY_VERIFY(s.model->restsOpen());
            QCOMPARE_GT(s.panel->frame().width, pill.width);
        }
        QVERIFY(QTest::qWaitForWindowExposed(s.panel->window()));
        // A hand moves the pointer about below the notch, where it is seen.
        testing::FakePointer hand;
        hand.moveTo(QPoint(640, 650));
        for (int i = 0; i < 10; ++i) {
            QTest::qWait(20);
            f.w.scheduler.advance(PointerMonitor::interval);
        }
        QVERIFY(!s.interaction->isPointerOnNotch());

        const QPoint on = DesktopCoordinates::current().toQt(DesktopPoint{pill.midX(), pill.maxY() - 4}).toPoint();
        testing::runShell(QStringLiteral("xdotool mousemove %1 %2").arg(on.x()).arg(on.y()));
        if (then == QLatin1String("peek")) {
            for (int i = 0; i < 20 && !s.interaction->isPointerOnNotch(); ++i) {
                QTest::qWait(20);
                f.w.scheduler.advance(PointerMonitor::interval);
            }
            QVERIFY(s.interaction->isPointerOnNotch());
            f.w.scheduler.advance(std::chrono::milliseconds(200));
            QCOMPARE(s.model->notch().stage(), LivingNotchStage::peek);
            return;
        }
        const bool clicks = then == QLatin1String("click");
        testing::runShell(QStringLiteral("xdotool click %1").arg(clicks ? 1 : 4));
        if (clicks)
            QTRY_COMPARE(f.companion.expands, 1);
        else
            QTRY_COMPARE(turns.size(), 1);
        QTest::qWait(100);
        QCOMPARE(below.presses(), 0);
    }

    void clicks_data()
    {
        QTest::addColumn<bool>("inOtherProgram");
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("closes");
        QTest::newRow("left in another program") << true << 1 << true;
        QTest::newRow("right in another program") << true << 3 << true;
        QTest::newRow("middle in another program") << true << 2 << false;
        QTest::newRow("on the workspace") << false << 1 << false;
    }

    void clicks()
    {
        QFETCH(bool, inOtherProgram);
        QFETCH(int, button);
        QFETCH(bool, closes);
        OtherProgram other;
        Fixture f;
        QCOMPARE(f.notch->surfaces().size(), size_t(1));
        QVERIFY(!f.monitor->isWatchingPresses());
        f.w.expand(NotchWorkspaceTab::clipboard);
        QVERIFY(QTest::qWaitForWindowExposed(f.surface().panel->window()));
        QVERIFY2(f.monitor->isWatchingPresses(), "the display tells of no presses");

        // The open workspace takes the mouse on its housing, wherever the
        // pointer was last seen, and nothing else does.
        const QPoint at = inOtherProgram ? OtherProgram::area.center() : f.onWorkspace();
        testing::runShell(QStringLiteral("xdotool mousemove %1 %2").arg(at.x()).arg(at.y()));
        QVERIFY(!f.surface().panel->ignoresMouse());
        testing::runShell(QStringLiteral("xdotool click %1").arg(button));
        if (closes) {
            QTRY_VERIFY(f.w.model().state() != NotchWorkspaceState::expanded);
            f.w.frames();
            QVERIFY(!f.w.c->isShowing());
            QVERIFY(!f.monitor->isWatchingPresses());
        } else {
            QTest::qWait(200);
            QCOMPARE(f.w.model().state(), NotchWorkspaceState::expanded);
        }
        // Heard of, the press was not taken from the window it was meant for.
        if (inOtherProgram)
            QTRY_COMPARE(other.presses(), 1);
    }


    void aCardsMenuKeepsTheWorkspaceOpen()
    {
        Fixture f(true);
        f.w.expand(NotchWorkspaceTab::clipboard);
        QVERIFY(QTest::qWaitForWindowExposed(f.surface().panel->window()));
        auto* view = f.surface().panel->window()->findChild<NotchWorkspaceView*>();
        QVERIFY(view);
        const QUuid alpha = f.w.clip(QStringLiteral("alpha"));
        const QString key = QStringLiteral("tool.clip.") + alpha.toString(QUuid::WithoutBraces);
        QRectF card;
        QTRY_VERIFY([&] {
            for (const NotchAccessibleElement& element : view->accessibleElements())
                if (element.key == key)
                    card = element.rect;
            return !card.isEmpty();
        }());
        const QPoint at = view->mapToGlobal(card.center().toPoint());
        testing::runShell(QStringLiteral("xdotool mousemove %1 %2").arg(at.x()).arg(at.y()));
        f.notch->trackPointer(DesktopCoordinates::current().fromQt(QPointF(at)));
        // The menu runs its own loop: it is watched and answered from there.
        std::optional<NotchWorkspaceState> stateWithMenu;
        int ticksWithMenu = 0;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible() || ++ticksWithMenu < 4)
                return;
            watch.stop();
            stateWithMenu = f.w.model().state();
            for (QAction* action : menu->actions()) {
                if (action->text() == QStringLiteral("Pin")) {
                    const QPoint item = menu->mapToGlobal(menu->actionGeometry(action).center());
                    testing::runShell(
                        QStringLiteral("xdotool mousemove %1 %2 click 1").arg(item.x()).arg(item.y()));
                    return;
                }
            }
            menu->close();
        });
        watch.start(50);
        testing::runShell(QStringLiteral("xdotool click 3"));
        QTRY_VERIFY(stateWithMenu);
        QCOMPARE(*stateWithMenu, NotchWorkspaceState::expanded);
        QTRY_VERIFY(!QApplication::activePopupWidget());
        QTRY_VERIFY([&] {
            for (const ClipEntry& entry : f.w.source.history)
                if (entry.id == alpha)
                    return entry.isPinned;
            return false;
        }());
        QTest::qWait(200);
        QCOMPARE(f.w.model().state(), NotchWorkspaceState::expanded);
    }
};

QTEST_MAIN(TestLivingNotchOutsideClicksX11)
#include "tst_living_notch_outside_clicks_x11.moc"
