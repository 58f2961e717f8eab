#include "platform/x11_pointer_motion_watcher.h"

#include "platform/x11_connection.h"
#include "platform/x11_event_connection.h"

#include <QGuiApplication>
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
    leave();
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
    paused_ = false;
    if (!moved_)
        return;
    moved_ = nullptr;
    lost_ = nullptr;
    select();
}

void X11PointerMotionWatcher::pause()
{
    if (!moved_ || paused_)
        return;
    paused_ = true;
    movedSinceRead_ = false;
    select();
}

void X11PointerMotionWatcher::resume()
{
    if (!paused_)
        return;
    paused_ = false;
    if (moved_)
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
        leave();
        return true;
    }
    if (!connection_) {
        std::shared_ptr<X11EventConnection> connection = X11EventConnection::open(displayName_);
        if (!connection)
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
        listener_ = connection_->add({.event = [this](const xcb_generic_event_t& e) { event(e); },
                                      .read = [this] { read(); },
                                      .lost = [this] { lost(); }});
    }
    const uint32_t bits = (moved_ && !paused_ ? XCB_INPUT_XI_EVENT_MASK_RAW_MOTION : 0)
                          | (pressed_ ? XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS : 0);
    // Once the server took a selection from us, a change needs no answer
    // waited for.
    if (selected_)
        return connection_->selectRootInput(listener_, bits, false);
    if (!connection_->selectRootInput(listener_, bits, true)) {
        leave();
        return false;
    }
    selected_ = true;
    // Events read while waiting for the answer are the other listeners'.
    connection_->dispatchQueued();
    return true;
}

void X11PointerMotionWatcher::leave()
{
    if (!connection_)
        return;
    // The connection may stay open for others: removing takes back what was
    // asked for.
    connection_->remove(listener_);
    connection_.reset();
    listener_ = 0;
    selected_ = false;
    movedSinceRead_ = false;
    pressesSinceRead_.clear();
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

void X11PointerMotionWatcher::event(const xcb_generic_event_t& event)
{
    if ((event.response_type & 0x7f) != XCB_GE_GENERIC)
        return;
    const auto& generic = reinterpret_cast<const xcb_ge_generic_event_t&>(event);
    if (generic.extension != inputOpcode_)
        return;
    if (generic.event_type == XCB_INPUT_RAW_MOTION) {
        // Moves the server sent before it saw a pause are not told of.
        if (!paused_)
            movedSinceRead_ = true;
    } else if (generic.event_type == XCB_INPUT_RAW_BUTTON_PRESS && pressed_) {
        const auto& raw = reinterpret_cast<const xcb_input_raw_button_press_event_t&>(event);
        const Qt::MouseButton button = buttonOf(raw.detail);
        if (button != Qt::NoButton)
            pressesSinceRead_.append({button, inOwnWindow()});
    }
}

void X11PointerMotionWatcher::read()
{
    const bool moved = std::exchange(movedSinceRead_, false);
    const QList<PointerPress> presses = std::exchange(pressesSinceRead_, {});
    // The callbacks may stop or restart this watcher.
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

void X11PointerMotionWatcher::lost()
{
    const std::function<void()> lost = lost_;
    moved_ = nullptr;
    lost_ = nullptr;
    pressed_ = nullptr;
    connection_.reset();
    listener_ = 0;
    selected_ = false;
    paused_ = false;
    movedSinceRead_ = false;
    pressesSinceRead_.clear();
    if (lost)
        lost();
}

} // namespace pindle
