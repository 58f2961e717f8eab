#include "platform/x11_caps_lock.h"

#include "platform/x11_connection.h"

#include <QGuiApplication>

#include <xcb/xcb.h>
// xkb.h names a struct field "explicit", a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <cstdlib>

namespace pindle {

namespace {


// XKB requests are valid only once the client has agreed on the extension's
// version; asked once per connection.
bool hasXkb(xcb_connection_t* connection)
{
    static xcb_connection_t* checked = nullptr;
    static bool available = false;
    if (checked == connection)
        return available;
    checked = connection;
    available = false;
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_xkb_id);
    if (!extension || !extension->present)
        return false;
    xcb_xkb_use_extension_reply_t* reply = xcb_xkb_use_extension_reply(
        connection, xcb_xkb_use_extension(connection, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr);
    available = reply && reply->supported;
    std::free(reply);
    return available;
}

} // namespace

bool readX11CapsLock()
{
    xcb_connection_t* connection = x11::qtConnection();
    if (!connection || !hasXkb(connection))
        return false;
    xcb_generic_error_t* error = nullptr;
    xcb_xkb_get_state_reply_t* state = xcb_xkb_get_state_reply(
        connection, xcb_xkb_get_state(connection, XCB_XKB_ID_USE_CORE_KBD), &error);
    std::free(error);
    if (!state)
        return false;
    const bool locked = (state->lockedMods & XCB_MOD_MASK_LOCK) != 0;
    std::free(state);
    return locked;
}

} // namespace pindle
