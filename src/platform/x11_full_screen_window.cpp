/*
 * Brings a toolkit window to full screen and to the front, on the toolkit's own connection, and
 * does nothing where there is none. prepareFullScreenWindow writes the wanted states as
 * properties, which a manager reads when the window is mapped, so it belongs before showing.
 * showFullScreenWindow asks by message instead, as a mapped window needs, and ends in
 * activateWindow. The userTime passed through them is an X server timestamp.
 */
#include "platform/x11_full_screen_window.h"

#include "platform/x11_connection.h"
#include "platform/x11_sticky_window.h"

#include <xcb/xcb.h>

#include <QList>

namespace pindle::x11 {

namespace {

// The action in a _NET_WM_STATE message: 1 adds a state, where 0 would remove it and 2 toggle it.
constexpr uint32_t addState = 1;

xcb_window_t rootOf(xcb_connection_t* connection)
{
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    return screen ? screen->root : xcb_window_t(XCB_WINDOW_NONE);
}

} // namespace

// Nothing is cached, so each call costs up to three round trips: the atom, the root's property and
// the check window's.
bool hasWindowManager()
{
    xcb_connection_t* connection = qtConnection();
    return connection && windowManagerCheck(connection, rootOf(connection)) != 0;
}

void setUserTime(WId id, uint32_t userTime)
{
    xcb_connection_t* connection = qtConnection();
    // A stored time of 0 asks the manager not to focus the window when it appears, so 0 is not
    // written.
    if (!connection || !id || userTime == 0)
        return;
    const auto window = static_cast<xcb_window_t>(id);
    // A window may name a separate one that carries its user time. The manager then reads the time
    // there, and a value on the main window would go unnoticed.
    const uint32_t timeWindow = windowProperty(connection, window, atom(connection, "_NET_WM_USER_TIME_WINDOW"));
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, timeWindow ? timeWindow : window,
                        atom(connection, "_NET_WM_USER_TIME"), XCB_ATOM_CARDINAL, 32, 1, &userTime);
    xcb_flush(connection);
}

void prepareFullScreenWindow(WId id, uint32_t userTime)
{
    xcb_connection_t* connection = qtConnection();
    if (!connection || !id)
        return;
    const auto window = static_cast<xcb_window_t>(id);
    const uint32_t state = atom(connection, "_NET_WM_STATE");
    // The write below replaces the whole property, so the states already set are collected first
    // and kept.
    QList<uint32_t> states;
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, state, XCB_ATOM_ATOM, 0, 64), nullptr));
    if (reply && reply->type == XCB_ATOM_ATOM && reply->format == 32) {
        const auto* atoms = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
        // The length is in bytes and an atom takes 4, so 12 bytes give 3 states.
        for (int i = 0; i < xcb_get_property_value_length(reply.get()) / 4; ++i)
            states << atoms[i];
    }
    for (const char* name : {"_NET_WM_STATE_FULLSCREEN", "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_STICKY",
                             "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
        const uint32_t wanted = atom(connection, name);
        if (wanted && !states.contains(wanted))
            states << wanted;
    }
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32,
                        uint32_t(states.size()), states.constData());
    // Every desktop, and the desktop hints for managers that read only them.
    keepOnAllDesktops(id, false);
    setUserTime(id, userTime);
    xcb_flush(connection);
}

void showFullScreenWindow(WId id, uint32_t userTime)
{
    xcb_connection_t* connection = qtConnection();
    if (!connection || !id)
        return;
    const auto window = static_cast<xcb_window_t>(id);
    if (hasWindowManager()) {
        const uint32_t state = atom(connection, "_NET_WM_STATE");
        // Once a window is mapped its states are the manager's to change, so it is asked. The
        // fourth value, 1, says that an application asks.
        sendToRoot(connection, window, state,
                   {addState, atom(connection, "_NET_WM_STATE_FULLSCREEN"), XCB_ATOM_NONE, 1, 0});
        keepOnAllDesktops(id, true);
    }
    activateWindow(id, userTime);
}

void activateWindow(WId id, uint32_t userTime)
{
    xcb_connection_t* connection = qtConnection();
    if (!connection || !id)
        return;
    const auto window = static_cast<xcb_window_t>(id);
    const uint32_t stackOnTop = XCB_STACK_MODE_ABOVE;
    // A manager that redirects such requests decides about the raise; without one the server does
    // it directly.
    xcb_configure_window(connection, window, XCB_CONFIG_WINDOW_STACK_MODE, &stackOnTop);
    if (hasWindowManager()) {
        // Written before the message, so that the window already carries this time when the
        // manager handles the request.
        setUserTime(id, userTime);
        // Source 1: an application asks, with the time of the user's input;
        // the manager weighs it against the active window's last input.
        sendToRoot(connection, window, atom(connection, "_NET_ACTIVE_WINDOW"), {1, userTime, 0, 0, 0});
    } else {
        // Nobody else decides: the focus moves now. The current time, since
        // the focus may have moved since the input (a closed selection
        // panel hands it back to the root), and an older time is ignored.
        xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
    }
    // The requests above may still sit in xcb's buffer, and nothing here waits for a reply that
    // would send them.
    xcb_flush(connection);
}

} // namespace pindle::x11
