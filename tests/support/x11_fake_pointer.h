/*
 * Injects pointer motion and button 1 events into the X server through XTest, on a connection of
 * its own. The public calls all go through send(), which waits for the server to answer before it
 * returns, so a click's motion, press and release are handled in that order.
 */
#pragma once

#include <QPoint>

#include <cstdlib>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace pindle::testing {

// Pointer and buttons of the X server's own, through XTest: what a hand on
// the mouse does, seen by every client alike.
class FakePointer
{
public:
    FakePointer() : connection_(xcb_connect(nullptr, nullptr)) {}
    ~FakePointer() { xcb_disconnect(connection_); }
    FakePointer(const FakePointer&) = delete;
    FakePointer& operator=(const FakePointer&) = delete;

    void moveTo(QPoint point) { send(XCB_MOTION_NOTIFY, 0, point); }
    void press(QPoint point) { send(XCB_BUTTON_PRESS, 1, point); }
    void release(QPoint point) { send(XCB_BUTTON_RELEASE, 1, point); }
    void click(QPoint point)
    {
        moveTo(point);
        press(point);
        release(point);
    }

private:
    void send(uint8_t type, uint8_t detail, QPoint point)
    {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        // Only motion carries the point, as absolute root coordinates (detail 0). A button event
        // happens wherever the pointer already is, so press() and release() need a moveTo() before
        // them.
        if (type == XCB_MOTION_NOTIFY)
            xcb_test_fake_input(connection_, type, 0, XCB_CURRENT_TIME, root, int16_t(point.x()), int16_t(point.y()), 0);
        else
            xcb_test_fake_input(connection_, type, detail, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        // The focus itself is not wanted. The server handles one connection's requests in order,
        // so this reply means the fake input was processed.
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }

    xcb_connection_t* connection_;
};

} // namespace pindle::testing
