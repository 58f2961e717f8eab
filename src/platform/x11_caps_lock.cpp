#include "platform/x11_caps_lock.h"

#include "platform/x11_connection.h"

#include <QSocketNotifier>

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
    auto connection = std::make_unique<x11::Connection>(displayName_);
    if (!connection->isOpen())
        return false;
    xcb_connection_t* c = connection->get();
    if (!useXkb(c))
        return false;
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_xkb_id);

    xcb_xkb_select_events_details_t details{};
    details.affectState = XCB_XKB_STATE_PART_MODIFIER_LOCK;
    details.stateDetails = XCB_XKB_STATE_PART_MODIFIER_LOCK;
    x11::Reply<xcb_generic_error_t> error(xcb_request_check(
        c, xcb_xkb_select_events_aux_checked(c, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_EVENT_TYPE_STATE_NOTIFY, 0, 0, 0, 0,
                                             &details)));
    if (error || xcb_connection_has_error(c))
        return false;
    // The state as of the selection: later notices tell changes from it.
    x11::Reply<xcb_xkb_get_state_reply_t> state(
        xcb_xkb_get_state_reply(c, xcb_xkb_get_state(c, XCB_XKB_ID_USE_CORE_KBD), nullptr));
    if (!state)
        return false;
    locked_ = (state->lockedMods & lockMask) != 0;

    xkbEvent_ = extension->first_event;
    connection_ = std::move(connection);
    changed_ = std::move(changed);
    lost_ = std::move(lost);
    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { readEvents(); });
    // Notices that came in with the replies wait in the connection's queue.
    readEvents();
    return true;
}

void X11CapsLockWatcher::stop()
{
    if (notifier_) {
        // It may be the one calling: it goes once its call is over.
        notifier_->setEnabled(false);
        notifier_->disconnect();
        notifier_.release()->deleteLater();
    }
    connection_.reset();
    changed_ = nullptr;
    lost_ = nullptr;
}

void X11CapsLockWatcher::readEvents()
{
    if (!connection_)
        return;
    xcb_connection_t* c = connection_->get();
    const bool before = locked_;
    while (x11::Reply<xcb_generic_event_t> event{xcb_poll_for_event(c)}) {
        if ((event->response_type & 0x7f) != xkbEvent_)
            continue;
        const auto* notice = reinterpret_cast<const xcb_xkb_state_notify_event_t*>(event.get());
        if (notice->xkbType == XCB_XKB_STATE_NOTIFY)
            locked_ = (notice->lockedMods & lockMask) != 0;
    }
    // The callbacks may stop this watcher.
    if (xcb_connection_has_error(c)) {
        const std::function<void()> lost = lost_;
        stop();
        if (lost)
            lost();
        return;
    }
    if (locked_ != before && changed_) {
        const std::function<void(bool)> call = changed_;
        call(locked_);
    }
}

} // namespace pindle
