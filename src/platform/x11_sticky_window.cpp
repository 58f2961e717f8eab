/*
 * Puts a window on every desktop by one of two routes. Before mapping, it writes the desktop
 * number straight into the window's own property; once the window is mapped, it sends requests to
 * the root window instead.
 */
#include "platform/x11_sticky_window.h"

#include "platform/x11_connection.h"

#include <xcb/xcb.h>

namespace pindle::x11 {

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
        // After mapping, the window manager owns these values, so changing the property would not
        // be enough.
        sendToRoot(connection, window, desktop, {allDesktops, 1, 0, 0, 0});
        constexpr uint32_t add = 1;
        sendToRoot(connection, window, state, {add, sticky, above, 1, 0});
        // One state message holds at most two states, so four take two messages.
        sendToRoot(connection, window, state, {add, skipTaskbar, skipPager, 1, 0});
    }
    xcb_flush(connection);
}

} // namespace pindle::x11
