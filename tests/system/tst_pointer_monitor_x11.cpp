// The pointer monitor's real reading on an X display: it reports where the
// pointer is at start and where the X server moves it.

#include "support/fake_scheduler.h"
#include "system/pointer_monitor.h"

#include <QtTest>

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

QTEST_MAIN(PointerMonitorX11Test)
#include "tst_pointer_monitor_x11.moc"
