#include "platform/x11_pointer_motion_watcher.h"

#include "platform/x11_connection.h"

#include <QGuiApplication>
#include <QSocketNotifier>
#include <QWindow>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

namespace pindle {

namespace {

// Nested windows followed down from the root before giving up: a window
// manager's frame, its wrapper, the client and a child or two.
constexpr int deepestWindow = 8;

Qt::MouseButton buttonOf(uint32_t detail)
{
    switch (detail) {
    case 1:
        return Qt::LeftButton;
    case 2:
        return Qt::MiddleButton;
    case 3:
        return Qt::RightButton;
    case 8:
        return Qt::BackButton;
    case 9:
        return Qt::ForwardButton;
    default:
        // 4 to 7 are the wheel's steps, not presses.
        return Qt::NoButton;
    }
}

} // namespace

X11PointerMotionWatcher::X11PointerMotionWatcher(QByteArray displayName, OwnWindows ownWindows)
    : displayName_(std::move(displayName)), ownWindows_(std::move(ownWindows))
{
}

X11PointerMotionWatcher::~X11PointerMotionWatcher()
{
    close();
}

QList<uint32_t> X11PointerMotionWatcher::toolkitWindows()
{
    QList<uint32_t> ids;
    for (QWindow* window : QGuiApplication::allWindows()) {
        if (window->handle())
            ids.append(uint32_t(window->winId()));
    }
    return ids;
}

bool X11PointerMotionWatcher::start(std::function<void()> moved, std::function<void()> lost)
{
    stop();
    moved_ = std::move(moved);
    lost_ = std::move(lost);
    if (select())
        return true;
    moved_ = nullptr;
    lost_ = nullptr;
    select();
    return false;
}

void X11PointerMotionWatcher::stop()
{
    if (!moved_)
        return;
    moved_ = nullptr;
    lost_ = nullptr;
    select();
}

bool X11PointerMotionWatcher::watchPresses(std::function<void(const PointerPress&)> pressed)
{
    pressed_ = std::move(pressed);
    if (select())
        return true;
    pressed_ = nullptr;
    select();
    return false;
}

void X11PointerMotionWatcher::stopWatchingPresses()
{
    if (!pressed_)
        return;
    pressed_ = nullptr;
    select();
}

bool X11PointerMotionWatcher::select()
{
    if (!moved_ && !pressed_) {
        close();
        return true;
    }
    const bool fresh = !connection_;
    if (fresh) {
        auto connection = std::make_unique<x11::Connection>(displayName_);
        if (!connection->isOpen() || !connection->root())
            return false;
        xcb_connection_t* c = connection->get();
        const xcb_query_extension_reply_t* input = xcb_get_extension_data(c, &xcb_input_id);
        if (!input || !input->present)
            return false;
        // Before 2.1 the server kept raw events from everyone but the
        // grabbing client while the pointer was grabbed.
        x11::Reply<xcb_input_xi_query_version_reply_t> version(
            xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr));
        if (!version || version->major_version < 2
            || (version->major_version == 2 && version->minor_version < 1))
            return false;
        inputOpcode_ = input->major_opcode;
        connection_ = std::move(connection);
        notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c), QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { readEvents(); });
    }
    xcb_connection_t* c = connection_->get();
    struct
    {
        xcb_input_event_mask_t head;
        uint32_t bits;
    } mask{};
    mask.head.deviceid = XCB_INPUT_DEVICE_ALL;
    mask.head.mask_len = 1;
    mask.bits = (moved_ ? XCB_INPUT_XI_EVENT_MASK_RAW_MOTION : 0)
                | (pressed_ ? XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS : 0);
    if (!fresh) {
        // The server took this selection before; waiting for its answer
        // would read events off the socket that nothing would then wake
        // this watcher for.
        xcb_input_xi_select_events(c, connection_->root(), 1, &mask.head);
        xcb_flush(c);
        return true;
    }
    x11::Reply<xcb_generic_error_t> error(
        xcb_request_check(c, xcb_input_xi_select_events_checked(c, connection_->root(), 1, &mask.head)));
    if (error || xcb_connection_has_error(c)) {
        close();
        return false;
    }
    // What was read while waiting for the answer is older than this
    // selection.
    while (x11::Reply<xcb_generic_event_t> event{xcb_poll_for_event(c)}) {
    }
    return true;
}

void X11PointerMotionWatcher::close()
{
    if (notifier_) {
        // It may be the one calling: it goes once its call is over.
        notifier_->setEnabled(false);
        notifier_->disconnect();
        notifier_.release()->deleteLater();
    }
    // The selection ends with the connection.
    connection_.reset();
}

bool X11PointerMotionWatcher::inOwnWindow()
{
    xcb_connection_t* c = connection_->get();
    const QList<uint32_t> own = ownWindows_ ? ownWindows_() : QList<uint32_t>();
    if (own.isEmpty())
        return false;
    // Each step down names the child holding the pointer, as the server
    // traced it for the press.
    xcb_window_t window = connection_->root();
    for (int depth = 0; depth < deepestWindow; ++depth) {
        x11::Reply<xcb_query_pointer_reply_t> pointer(
            xcb_query_pointer_reply(c, xcb_query_pointer(c, window), nullptr));
        if (!pointer || !pointer->same_screen || pointer->child == XCB_NONE)
            return false;
        window = pointer->child;
        if (own.contains(window))
            return true;
    }
    return false;
}

void X11PointerMotionWatcher::readEvents()
{
    if (!connection_)
        return;
    xcb_connection_t* c = connection_->get();
    bool moved = false;
    QList<PointerPress> presses;
    while (x11::Reply<xcb_generic_event_t> event{xcb_poll_for_event(c)}) {
        if ((event->response_type & 0x7f) != XCB_GE_GENERIC)
            continue;
        const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event.get());
        if (generic->extension != inputOpcode_)
            continue;
        if (generic->event_type == XCB_INPUT_RAW_MOTION) {
            moved = true;
        } else if (generic->event_type == XCB_INPUT_RAW_BUTTON_PRESS && pressed_) {
            const auto* raw = reinterpret_cast<const xcb_input_raw_button_press_event_t*>(event.get());
            const Qt::MouseButton button = buttonOf(raw->detail);
            if (button != Qt::NoButton)
                presses.append({button, inOwnWindow()});
        }
    }
    // The callbacks may stop or restart this watcher.
    if (xcb_connection_has_error(c)) {
        const std::function<void()> lost = lost_;
        moved_ = nullptr;
        lost_ = nullptr;
        pressed_ = nullptr;
        close();
        if (lost)
            lost();
        return;
    }
    if (moved && moved_) {
        const std::function<void()> call = moved_;
        call();
    }
    for (const PointerPress& press : presses) {
        if (!pressed_)
            break;
        const std::function<void(const PointerPress&)> call = pressed_;
        call(press);
    }
}

} // namespace pindle
