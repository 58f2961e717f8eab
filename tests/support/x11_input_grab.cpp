/*
 * Tries out the server's input grabs from a separate connection, as another client would meet
 * them. x11InputIsFree() takes both grabs and drops them at once, while X11KeyboardHolder keeps
 * the keyboard for as long as its connection is open.
 */
#include "support/x11_input_grab.h"

#include "platform/x11_connection.h"

#include <xcb/xcb.h>

namespace pindle::testing {

bool x11InputIsFree()
{
    x11::Connection other;
    xcb_connection_t* c = other.get();
    if (!c)
        return false;
    // A grab held by another client is not an X error: the reply comes with a status other than
    // success, so both the reply and its status are checked.
    x11::Reply<xcb_grab_keyboard_reply_t> keyboard(xcb_grab_keyboard_reply(
        c, xcb_grab_keyboard(c, 0, other.root(), XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        nullptr));
    x11::Reply<xcb_grab_pointer_reply_t> pointer(xcb_grab_pointer_reply(
        c,
        xcb_grab_pointer(c, 0, other.root(), XCB_EVENT_MASK_BUTTON_PRESS, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC,
                         XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
        nullptr));
    const bool free = keyboard && keyboard->status == XCB_GRAB_STATUS_SUCCESS && pointer
                      && pointer->status == XCB_GRAB_STATUS_SUCCESS;
    // Done whatever the outcome: ungrabbing affects only this client's own grabs. No reply is
    // awaited, so the flush is what sends the requests.
    xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
    xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
    xcb_flush(c);
    return free;
}

X11KeyboardHolder::X11KeyboardHolder()
{
    auto* other = new x11::Connection;
    connection_ = other;
    xcb_connection_t* c = other->get();
    if (!c)
        return;
    x11::Reply<xcb_grab_keyboard_reply_t> keyboard(xcb_grab_keyboard_reply(
        c, xcb_grab_keyboard(c, 0, other->root(), XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        nullptr));
    holds_ = keyboard && keyboard->status == XCB_GRAB_STATUS_SUCCESS;
}

X11KeyboardHolder::~X11KeyboardHolder()
{
    // The member is a void*, so the cast must name the very type the constructor allocated, or the
    // connection's destructor would not run.
    delete static_cast<x11::Connection*>(connection_); // closing lets go of the grab
}

} // namespace pindle::testing
