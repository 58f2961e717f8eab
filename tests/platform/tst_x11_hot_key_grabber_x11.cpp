// Global grabs on a real X server: presses posted with XTest, with Num Lock on
// and off, and a combination that another client holds.

#include "platform/x11_hot_key_grabber.h"
#include "platform/x11_key_poster.h"

#include <QtTest>

#include <QSignalSpy>

#include <X11/keysym.h>
#include <xcb/xcb.h>

using namespace pindle;

namespace {

// Another X client, holding grabs of its own.
class OtherClient
{
public:
    OtherClient()
    {
        connection_ = xcb_connect(nullptr, nullptr);
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    }
    ~OtherClient() { xcb_disconnect(connection_); }

    bool grab(uint8_t keycode, uint16_t mask)
    {
        xcb_generic_error_t* error = xcb_request_check(
            connection_, xcb_grab_key_checked(connection_, 1, root_, mask, keycode, XCB_GRAB_MODE_ASYNC,
                                              XCB_GRAB_MODE_ASYNC));
        std::free(error);
        return error == nullptr;
    }

private:
    xcb_connection_t* connection_;
    xcb_window_t root_;
};

void toggleNumLock(X11KeyPoster& poster)
{
    QVERIFY(poster.postChord({}, XK_Num_Lock));
}

} // namespace

class X11HotKeyGrabberTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pressReachesTheGrabWithLocksOnOrOff_data();
    void pressReachesTheGrabWithLocksOnOrOff();
    void combinationHeldElsewhereFailsAndLeavesNothingGrabbed();
};

void X11HotKeyGrabberTest::pressReachesTheGrabWithLocksOnOrOff_data()
{
    QTest::addColumn<bool>("numLock");
    QTest::newRow("Num Lock off") << false;
    QTest::newRow("Num Lock on") << true;
}

void X11HotKeyGrabberTest::pressReachesTheGrabWithLocksOnOrOff()
{
    QFETCH(bool, numLock);
    X11HotKeyGrabber grabber;
    X11KeyPoster poster;
    QVERIFY(grabber.isConnected());
    QVERIFY(poster.isAvailable());

    const uint8_t v = grabber.keycodeForKeysym(XK_v);
    QVERIFY(grabber.grab(7, v, X11HotKeyGrabber::super | X11HotKeyGrabber::shift));
    QSignalSpy spy(&grabber, &X11HotKeyGrabber::pressed);

    if (numLock)
        toggleNumLock(poster);
    QVERIFY(poster.postChord({XK_Super_L, XK_Shift_L}, XK_v));
    QVERIFY(spy.wait(5000));
    QCOMPARE(spy.first().first().toInt(), 7);

    // The same key with other modifiers is not the hot key.
    QVERIFY(poster.postChord({XK_Shift_L}, XK_v));
    QVERIFY(poster.postChord({XK_Super_L, XK_Shift_L}, XK_v));
    QVERIFY(spy.wait(5000));
    QCOMPARE(spy.count(), 2);
    if (numLock)
        toggleNumLock(poster);
}

void X11HotKeyGrabberTest::combinationHeldElsewhereFailsAndLeavesNothingGrabbed()
{
    X11HotKeyGrabber grabber;
    const uint8_t j = grabber.keycodeForKeysym(XK_j);
    const uint16_t superShift = XCB_MOD_MASK_4 | XCB_MOD_MASK_SHIFT;

    OtherClient holder;
    // The other client holds only the Caps Lock variant; the plain variant is
    // taken by us first, then must be given back.
    QVERIFY(holder.grab(j, superShift | XCB_MOD_MASK_LOCK));
    QVERIFY(!grabber.grab(1, j, X11HotKeyGrabber::super | X11HotKeyGrabber::shift));

    OtherClient third;
    QVERIFY2(third.grab(j, superShift), "the variants taken before the refusal must have been released");

    // A free combination still works on the same grabber.
    QVERIFY(grabber.grab(2, grabber.keycodeForKeysym(XK_k), X11HotKeyGrabber::super | X11HotKeyGrabber::shift));
}

QTEST_GUILESS_MAIN(X11HotKeyGrabberTest)
#include "tst_x11_hot_key_grabber_x11.moc"
