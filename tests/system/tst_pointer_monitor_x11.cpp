// The pointer monitor's real reading on an X display: it reports where the
// pointer is at start and where the X server moves it, and with the display
// telling of moves it hears of them even while another client grabs the
// pointer.

#include "support/fake_scheduler.h"
#include "support/run_shell.h"
#include "system/pointer_monitor.h"

#include <QtTest>

#include <QCursor>
#include <QGuiApplication>

#include <xcb/xcb.h>

using namespace pindle;
using namespace std::chrono_literals;
using pindle::testing::FakeScheduler;

class PointerMonitorX11Test : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void followsThePointer();
    void hearsOfMoves_data();
    void hearsOfMoves();
};

void PointerMonitorX11Test::followsThePointer()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    QVERIFY2(x11, "needs an X11 display");
    xcb_connection_t* connection = x11->connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    auto warp = [&](int16_t x, int16_t y) {
        xcb_warp_pointer(connection, XCB_NONE, root, 0, 0, 0, 0, x, y);
        xcb_flush(connection);
    };

    warp(100, 200);
    FakeScheduler scheduler;
    PointerMonitor monitor(scheduler);
    QList<QPointF> seen;
    monitor.start([&](QPointF at) { seen << at; });
    QCOMPARE(seen, QList<QPointF>{QPointF(100, 200)});

    warp(300, 40);
    scheduler.advance(16ms);
    scheduler.advance(16ms);
    QCOMPARE(seen, (QList<QPointF>{{100, 200}, {300, 40}}));
}

namespace {

// Another client holding the pointer, as a menu or a drag does.
class PointerGrab
{
public:
    PointerGrab()
    {
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_))
            return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        window_ = xcb_generate_id(connection_);
        const uint32_t values[] = {1}; // override-redirect
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 50, 50, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(connection_, window_);
        std::unique_ptr<xcb_grab_pointer_reply_t, decltype(&std::free)> reply(
            xcb_grab_pointer_reply(connection_,
                                   xcb_grab_pointer(connection_, 0, window_, XCB_EVENT_MASK_POINTER_MOTION,
                                                    XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE,
                                                    XCB_CURRENT_TIME),
                                   nullptr),
            &std::free);
        holds_ = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    }
    ~PointerGrab() { xcb_disconnect(connection_); }
    bool holds() const { return holds_; }

private:
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t window_ = 0;
    bool holds_ = false;
};

} // namespace

void PointerMonitorX11Test::hearsOfMoves_data()
{
    QTest::addColumn<bool>("grabbed");
    QTest::newRow("pointer free") << false;
    QTest::newRow("grabbed by another client") << true;
}

void PointerMonitorX11Test::hearsOfMoves()
{
    QFETCH(bool, grabbed);
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("xdotool is needed");
    testing::runShell(QStringLiteral("xdotool mousemove 100 200"));

    FakeScheduler scheduler;
    PointerMonitor monitor(scheduler, PointerMonitor::systemPosition(), PointerMonitor::systemMotion());
    int looks = 0;
    QList<QPointF> seen;
    monitor.start([&](QPointF at) {
        ++looks;
        seen << at;
    });
    QVERIFY2(monitor.isWatchingMotion(), "the display tells of no pointer moves");
    QCOMPARE(seen, QList<QPointF>{QPointF(100, 200)});
    std::optional<PointerGrab> grab;
    if (grabbed) {
        grab.emplace();
        QVERIFY(grab->holds());
    }

    // Standing still, nothing reports and nothing wakes it.
    scheduler.advance(1s);
    QTest::qWait(100);
    scheduler.advance(1s);
    QCOMPARE(scheduler.pendingCount(), 0);
    QCOMPARE(looks, 1);

    // Moved by a device (XTEST's, here: a warp, as `xdotool mousemove`
    // makes, is no device's move), it is looked at again.
    testing::runShell(QStringLiteral("xdotool mousemove_relative -- 200 -160"));
    QTRY_VERIFY(seen.size() >= 2);
    QCOMPARE(seen.last(), QPointF(QCursor::pos()));
    QVERIFY(seen.last() != QPointF(100, 200));
    // While it follows the move a frame at a time, the display sends no
    // more; found still for two frames, it listens again.
    const QPointF first = seen.last();
    testing::runShell(QStringLiteral("xdotool mousemove_relative -- 10 10"));
    QTest::qWait(100);
    QCOMPARE(seen.last(), first);
    scheduler.advance(16ms);
    QCOMPARE(seen.last(), QPointF(QCursor::pos()));
    scheduler.advance(16ms);
    scheduler.advance(16ms);
    const QPointF before = seen.last();
    testing::runShell(QStringLiteral("xdotool mousemove_relative -- -30 20"));
    QTRY_VERIFY(seen.last() != before);
    QCOMPARE(seen.last(), QPointF(QCursor::pos()));

    // Stopped, it hears nothing more.
    monitor.stop();
    const qsizetype reports = seen.size();
    testing::runShell(QStringLiteral("xdotool mousemove_relative -- 20 20"));
    QTest::qWait(100);
    scheduler.advance(1s);
    QCOMPARE(seen.size(), reports);
}

QTEST_MAIN(PointerMonitorX11Test)
#include "tst_pointer_monitor_x11.moc"
