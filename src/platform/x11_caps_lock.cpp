/*
 * Reads the Caps Lock state through the XKB extension, either once over Qt's connection or
 * continuously over an event connection. The watcher's start selects notices about locked
 * modifiers and takes the current state as its base. After that, event records each state notice
 * in locked_, and read calls back when this differs from reported_. stop and connectionLost both
 * drop the connection and the callbacks.
 */
#include "platform/x11_caps_lock.h"

#include "platform/x11_connection.h"
#include "platform/x11_event_connection.h"

#include <xcb/xcb.h>
// xkb.h names a struct field "explicit", a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <cstdlib>

namespace pindle {

namespace {

constexpr uint8_t lockMask = XCB_MOD_MASK_LOCK;

// XKB requests are valid only once the client has agreed on the extension's
// version.
bool useXkb(xcb_connection_t* connection)
{
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_xkb_id);
    if (!extension || !extension->present)
        return false;
    x11::Reply<xcb_xkb_use_extension_reply_t> reply(xcb_xkb_use_extension_reply(
        connection, xcb_xkb_use_extension(connection, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr));
    return reply && reply->supported;
}

// The same for the toolkit's connection, asked once.
bool hasXkb(xcb_connection_t* connection)
{
    // Remembers the answer, a negative one too, for one connection; a different pointer brings a
    // new query.
    static xcb_connection_t* checked = nullptr;
    static bool available = false;
    if (checked != connection) {
        checked = connection;
        available = useXkb(connection);
    }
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
    // lockedMods has one bit for each modifier: 0x12 has the lock bit 0x02 and another one set,
    // and the mask leaves 0x02, so Caps Lock is on.
    const bool locked = (state->lockedMods & lockMask) != 0;
    std::free(state);
    return locked;
}

X11CapsLockWatcher::X11CapsLockWatcher(QByteArray displayName) : displayName_(std::move(displayName)) {}

X11CapsLockWatcher::~X11CapsLockWatcher()
{
    stop();
}

bool X11CapsLockWatcher::start(std::function<void(bool on)> changed, std::function<void()> lost)
{
    stop();
    std::shared_ptr<X11EventConnection> connection = X11EventConnection::open(displayName_);
    if (!connection)
        return false;
    xcb_connection_t* c = connection->get();
    if (!useXkb(c))
        return false;
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_xkb_id);

    xcb_xkb_select_events_details_t details{};
    // affectState names the details to change and stateDetails their new values, so this turns on
    // just the notices about locked modifiers.
    details.affectState = XCB_XKB_STATE_PART_MODIFIER_LOCK;
    details.stateDetails = XCB_XKB_STATE_PART_MODIFIER_LOCK;
    // The checked form waits for the server, so a refusal shows up here and not later as an error
    // event.
    x11::Reply<xcb_generic_error_t> error(xcb_request_check(
        c, xcb_xkb_select_events_aux_checked(c, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_EVENT_TYPE_STATE_NOTIFY, 0, 0, 0, 0,
                                             &details)));
    if (error || xcb_connection_has_error(c))
        return false;
    // Set before the state is asked for, because stop, called if that fails, needs the connection
    // to undo the selection.
    connection_ = std::move(connection);
    // The state as of the selection: later notices tell changes from it.
    x11::Reply<xcb_xkb_get_state_reply_t> state(
        xcb_xkb_get_state_reply(c, xcb_xkb_get_state(c, XCB_XKB_ID_USE_CORE_KBD), nullptr));
    if (!state) {
        stop();
        return false;
    }
    // Both start out equal, so the initial state itself is not reported.
    locked_ = reported_ = (state->lockedMods & lockMask) != 0;

    // The server assigns the extension's event number at run time. All XKB events share it and are
    // told apart by xkbType.
    xkbEvent_ = extension->first_event;
    changed_ = std::move(changed);
    lost_ = std::move(lost);
    listener_ = connection_->add({.event = [this](const xcb_generic_event_t& e) { event(e); },
                                  .read = [this] { read(); },
                                  .lost = [this] { connectionLost(); }});
    // Notices that came in with the replies wait in the connection's queue.
    connection_->dispatchQueued();
    return true;
}

void X11CapsLockWatcher::stop()
{
    if (!connection_)
        return;
    // The connection may stay open for others: the notices are no longer
    // asked for.
    xcb_connection_t* c = connection_->get();
    xcb_xkb_select_events_details_t details{};
    // Naming the state notice in the clear argument as well deselects it.
    xcb_xkb_select_events_aux(c, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_EVENT_TYPE_STATE_NOTIFY,
                              XCB_XKB_EVENT_TYPE_STATE_NOTIFY, 0, 0, 0, &details);
    xcb_flush(c);
    connection_->remove(listener_);
    connection_.reset();
    listener_ = 0;
    changed_ = nullptr;
    lost_ = nullptr;
}

void X11CapsLockWatcher::event(const xcb_generic_event_t& event)
{
    if ((event.response_type & 0x7f) != xkbEvent_)
        return;
    const auto& notice = reinterpret_cast<const xcb_xkb_state_notify_event_t&>(event);
    if (notice.xkbType == XCB_XKB_STATE_NOTIFY)
        locked_ = (notice.lockedMods & lockMask) != 0;
}

// Compares states and does not count notices: off, on and off again between two reads leaves both
// fields equal, and nothing is called.
void X11CapsLockWatcher::read()
{
    if (locked_ == reported_)
        return;
    reported_ = locked_;
    // The call may stop this watcher.
    const std::function<void(bool)> call = changed_;
    if (call)
        call(locked_);
}

// Sends no request, unlike stop, as the connection is gone. The members are cleared before the
// callback runs, so a start made from within it is not undone here.
void X11CapsLockWatcher::connectionLost()
{
    const std::function<void()> lost = lost_;
    connection_.reset();
    listener_ = 0;
    changed_ = nullptr;
    lost_ = nullptr;
    if (lost)
        lost();
}

} // namespace pindle
