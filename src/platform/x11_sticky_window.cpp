#include "platform/x11_sticky_window.h"

#include "platform/x11_connection.h"

#include <xcb/xcb.h>

#include <cstring>

namespace pindle::x11 {

namespace {

void sendToRoot(xcb_connection_t* connection, xcb_window_t window, uint32_t type, const uint32_t (&data)[5])
{
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return;
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    for (int i = 0; i < 5; ++i)
        event.data.data32[i] = data[i];
    xcb_send_event(connection, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
}

} // namespace

void keepOnAllDesktops(WId id, bool mapped)
{
    xcb_connection_t* connection = qtConnection();
    if (!connection || !id)
        return;
    const auto window = static_cast<xcb_window_t>(id);
    const uint32_t allDesktops = 0xFFFFFFFF;
    const uint32_t desktop = atom(connection, "_NET_WM_DESKTOP");
    const uint32_t state = atom(connection, "_NET_WM_STATE");
    const uint32_t sticky = atom(connection, "_NET_WM_STATE_STICKY");
    const uint32_t skipTaskbar = atom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
    const uint32_t skipPager = atom(connection, "_NET_WM_STATE_SKIP_PAGER");
    const uint32_t above = atom(connection, "_NET_WM_STATE_ABOVE");
    if (!mapped) {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, desktop, XCB_ATOM_CARDINAL, 32, 1,
                            &allDesktops);
    } else {
        sendToRoot(connection, window, desktop, {allDesktops, 1, 0, 0, 0});
        constexpr uint32_t add = 1;
        sendToRoot(connection, window, state, {add, sticky, above, 1, 0});
        sendToRoot(connection, window, state, {add, skipTaskbar, skipPager, 1, 0});
    }
    xcb_flush(connection);
}

} // namespace pindle::x11
