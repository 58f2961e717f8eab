#include "platform/x11_pointer_motion_watcher.h"

#include "platform/x11_connection.h"

#include <QSocketNotifier>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

namespace pindle {

X11PointerMotionWatcher::X11PointerMotionWatcher(QByteArray displayName) : displayName_(std::move(displayName)) {}

X11PointerMotionWatcher::~X11PointerMotionWatcher()
{
    stop();
}

bool X11PointerMotionWatcher::start(std::function<void()> moved, std::function<void()> lost)
{
    stop();
    auto connection = std::make_unique<x11::Connection>(displayName_);
    if (!connection->isOpen() || !connection->root())
        return false;
    xcb_connection_t* c = connection->get();
    const xcb_query_extension_reply_t* input = xcb_get_extension_data(c, &xcb_input_id);
    if (!input || !input->present)
        return false;
    // Before 2.1 the server kept raw motion from everyone but the grabbing
    // client while the pointer was grabbed.
    x11::Reply<xcb_input_xi_query_version_reply_t> version(
        xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr));
    if (!version || version->major_version < 2 || (version->major_version == 2 && version->minor_version < 1))
        return false;

    struct
    {
        xcb_input_event_mask_t head;
        uint32_t bits;
    } mask{};
    mask.head.deviceid = XCB_INPUT_DEVICE_ALL;
    mask.head.mask_len = 1;
    mask.bits = XCB_INPUT_XI_EVENT_MASK_RAW_MOTION;
    x11::Reply<xcb_generic_error_t> error(
        xcb_request_check(c, xcb_input_xi_select_events_checked(c, connection->root(), 1, &mask.head)));
    if (error || xcb_connection_has_error(c))
        return false;
    // Moves read while waiting for the answer are older than the start.
    while (x11::Reply<xcb_generic_event_t> event{xcb_poll_for_event(c)}) {
    }

    inputOpcode_ = input->major_opcode;
    connection_ = std::move(connection);
    moved_ = std::move(moved);
    lost_ = std::move(lost);
    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { readEvents(); });
    return true;
}

void X11PointerMotionWatcher::stop()
{
    if (notifier_) {
        // It may be the one calling: it goes once its call is over.
        notifier_->setEnabled(false);
        notifier_->disconnect();
        notifier_.release()->deleteLater();
    }
    // The selection ends with the connection.
    connection_.reset();
    moved_ = nullptr;
    lost_ = nullptr;
}

void X11PointerMotionWatcher::readEvents()
{
    if (!connection_)
        return;
    xcb_connection_t* c = connection_->get();
    bool moved = false;
    while (x11::Reply<xcb_generic_event_t> event{xcb_poll_for_event(c)}) {
        if ((event->response_type & 0x7f) != XCB_GE_GENERIC)
            continue;
        const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event.get());
        if (generic->extension == inputOpcode_ && generic->event_type == XCB_INPUT_RAW_MOTION)
            moved = true;
    }
    // The callbacks may stop or restart this watcher.
    if (xcb_connection_has_error(c)) {
        const std::function<void()> lost = lost_;
        stop();
        if (lost)
            lost();
        return;
    }
    if (moved && moved_) {
        const std::function<void()> call = moved_;
        call();
    }
}

} // namespace pindle
