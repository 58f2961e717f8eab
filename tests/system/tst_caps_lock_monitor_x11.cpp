// The caps-lock monitor's real reading on an X display: a Caps Lock key press
// made through XTest flips the state it reports, and a second press flips it
// back, both when it polls and when it listens to the server's keyboard
// notices (then with no timer at all).

#include "support/fake_scheduler.h"
#include "system/caps_lock_monitor.h"

#include <QtTest>

#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>

using namespace pindle;
using namespace std::chrono_literals;
using pindle::testing::FakeScheduler;

namespace {

constexpr xcb_keysym_t capsLockKeysym = 0xffe5;

xcb_keycode_t keycodeFor(xcb_connection_t* connection, xcb_keysym_t keysym)
{
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const int first = setup->min_keycode;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* mapping = xcb_get_keyboard_mapping_reply(
        connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, uint8_t(count)), nullptr);
    if (!mapping)
        return 0;
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping);
    xcb_keycode_t found = 0;
    for (int key = 0; key < count && !found; ++key) {
        for (int column = 0; column < mapping->keysyms_per_keycode; ++column) {
            if (keysyms[key * mapping->keysyms_per_keycode + column] == keysym) {
                found = xcb_keycode_t(first + key);
                break;
            }
        }
    }
    std::free(mapping);
    return found;
}

void pressAndRelease(xcb_connection_t* connection, xcb_keycode_t key)
{
    xcb_test_fake_input(connection, XCB_KEY_PRESS, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(connection, XCB_KEY_RELEASE, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(connection);
}

} // namespace

class CapsLockMonitorX11Test : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void capsLockPressFlipsTheState_data();
    void capsLockPressFlipsTheState();
};

void CapsLockMonitorX11Test::capsLockPressFlipsTheState_data()
{
    QTest::addColumn<bool>("watched");
    QTest::newRow("polled") << false;
    QTest::newRow("watched") << true;
}

void CapsLockMonitorX11Test::capsLockPressFlipsTheState()
{
    QFETCH(bool, watched);
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    QVERIFY2(x11, "needs an X11 display");
    xcb_connection_t* connection = x11->connection();
    const xcb_keycode_t capsLock = keycodeFor(connection, capsLockKeysym);
    QVERIFY2(capsLock != 0, "the keyboard map has no Caps Lock key");

    FakeScheduler scheduler;
    CapsLockMonitor monitor(scheduler, CapsLockMonitor::systemReading(),
                            watched ? CapsLockMonitor::systemWatching() : nullptr);
    QSignalSpy changes(&monitor, &CapsLockMonitor::changed);
    monitor.start();
    QCOMPARE(monitor.isWatching(), watched);
    const bool before = monitor.isOn();
    changes.clear();

    // Polled, the monitor reads over the same connection, after the key
    // requests, so the server has applied them by the time it answers.
    // Watched, the server's notice arrives on its own.
    const auto pressAndSee = [&](int count) {
        pressAndRelease(connection, capsLock);
        if (watched)
            changes.wait(5000);
        else
            scheduler.advance(250ms);
        QCOMPARE(changes.count(), count);
    };
    pressAndSee(1);
    QCOMPARE(monitor.isOn(), !before);
    QCOMPARE(changes.at(0).at(0).toBool(), !before);

    scheduler.advance(1s); // holding the state reports nothing
    QCOMPARE(changes.count(), 1);

    pressAndSee(2);
    QCOMPARE(monitor.isOn(), before);
    QCOMPARE(scheduler.pendingCount(), watched ? 0 : 1);
}

QTEST_MAIN(CapsLockMonitorX11Test)
#include "tst_caps_lock_monitor_x11.moc"
