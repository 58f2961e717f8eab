/*
 * Keeps one window id between remember and handBack, on a private connection. remember has to run
 * before the panel takes the keyboard, since it stores what is in front at that moment. handBack
 * leaves the id in place, so it can be called again. Both look for a window manager anew, so one
 * that started or quit in between is noticed.
 */
#include "platform/x11_focus_hand_back.h"

#include <xcb/xcb.h>

namespace pindle {

X11FocusHandBack::X11FocusHandBack() = default;

bool X11FocusHandBack::hasWindowManager()
{
    return x11::windowManagerCheck(connection_.get(), connection_.root()) != 0;
}

uint32_t X11FocusHandBack::currentWindow()
{
    if (!connection_.isOpen())
        return 0;
    xcb_connection_t* c = connection_.get();
    // A manager that reports no active window leads on to the input focus, as having no manager
    // does.
    if (hasWindowManager())
        if (const uint32_t active = x11::windowProperty(c, connection_.root(), x11::atom(c, "_NET_ACTIVE_WINDOW")))
            return active;
    x11::Reply<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    // None (0) and PointerRoot (1) are no window to return to.
    if (!focus || focus->focus <= XCB_INPUT_FOCUS_POINTER_ROOT || focus->focus == connection_.root())
        return 0;
    return focus->focus;
}

uint32_t X11FocusHandBack::remember()
{
    // A result of 0 replaces the earlier window too, and handBack then refuses.
    window_ = currentWindow();
    return window_;
}

bool X11FocusHandBack::handBack()
{
    if (!connection_.isOpen() || window_ == 0)
        return false;
    xcb_connection_t* c = connection_.get();
    if (hasWindowManager()) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window_;
        message.type = x11::atom(c, "_NET_ACTIVE_WINDOW");
        message.data.data32[0] = 2; // the request comes from a pager-like tool
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(c, 0, connection_.root(),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
    } else {
        // Should the window later become unviewable, the focus passes to its parent.
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, window_, XCB_CURRENT_TIME);
    }
    // Wait for the server to have it, so keys posted next go to the window.
    return x11::sync(c);
}

} // namespace pindle
