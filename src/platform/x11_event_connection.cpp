/*
 * Feeds one xcb socket to several listeners through a Qt socket notifier. A wake-up runs
 * readEvents, which hands on queued_, then what xcb still has, and ends with the read callbacks,
 * or with the lost ones if the connection failed. Waiting for a reply can make xcb read events
 * into its own memory, where the notifier does not see them, so pointer queries move them to
 * queued_ and a zero timer runs readEvents. X11PointerAsking brackets such queries: begin silences
 * the notifier and end undoes that. Once set, broken_ stays set, and open makes a new object
 * instead.
 */
#include "platform/x11_event_connection.h"

#include "platform/x11_connection.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>
#include <xcb/xinput.h>

namespace pindle {

namespace {

// The connections open now, by display name; the last holder closes one.
std::map<QByteArray, std::weak_ptr<X11EventConnection>>& openConnections()
{
    static std::map<QByteArray, std::weak_ptr<X11EventConnection>> connections;
    return connections;
}

} // namespace

std::shared_ptr<X11EventConnection> X11EventConnection::open(const QByteArray& displayName)
{
    std::weak_ptr<X11EventConnection>& slot = openConnections()[displayName];
    // A broken connection counts as none even while old holders keep it, so a watcher that starts
    // again gets a fresh one under the same name.
    if (std::shared_ptr<X11EventConnection> shared = slot.lock(); shared && !shared->broken_)
        return shared;
    auto connection = std::make_unique<x11::Connection>(displayName);
    if (!connection->isOpen() || !connection->root())
        return nullptr;
    std::shared_ptr<X11EventConnection> shared(new X11EventConnection(std::move(connection)));
    slot = shared;
    return shared;
}

std::shared_ptr<X11EventConnection> X11EventConnection::ifOpen(const QByteArray& displayName)
{
    auto& connections = openConnections();
    const auto it = connections.find(displayName);
    if (it == connections.end())
        return nullptr;
    std::shared_ptr<X11EventConnection> shared = it->second.lock();
    return shared && !shared->broken_ ? shared : nullptr;
}

X11EventConnection::X11EventConnection(std::unique_ptr<x11::Connection> connection)
    : connection_(std::move(connection)),
      notifier_(std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection_->get()), QSocketNotifier::Read))
{
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { readEvents(); });
}

X11EventConnection::~X11EventConnection()
{
    // The last holder may let go from inside a call the notifier made: it
    // goes once that call is over.
    notifier_->setEnabled(false);
    // The notifier lives on until the event loop deletes it, and its slot holds a raw this, so the
    // signal has to be cut here.
    notifier_->disconnect();
    notifier_.release()->deleteLater();
    auto& connections = openConnections();
    // Sweeps by expiry and not by name: after a break the slot may already point to a newer
    // connection, which must stay. This object's own entry has expired by the time its destructor
    // runs.
    for (auto it = connections.begin(); it != connections.end();)
        it = it->second.expired() ? connections.erase(it) : std::next(it);
}

xcb_connection_t* X11EventConnection::get() const
{
    return connection_->get();
}

uint32_t X11EventConnection::root() const
{
    return connection_->root();
}

int X11EventConnection::add(Listener listener)
{
    // Keys count up from 1 instead of being reused, so a key kept after its removal finds nothing
    // in listener.
    const int key = nextKey_++;
    listeners_.emplace_back(key, std::move(listener));
    return key;
}

void X11EventConnection::remove(int key)
{
    std::erase_if(listeners_, [key](const auto& entry) { return entry.first == key; });
    // A listener without root input costs no request here. For the others the remaining masks are
    // selected again, without waiting; when none remain the mask is 0, which ends the selection.
    if (rootInput_.erase(key) && !broken_)
        selectRootInput(false);
}

bool X11EventConnection::selectRootInput(int key, uint32_t mask, bool checked)
{
    if (broken_)
        return false;
    rootInput_[key] = mask;
    if (selectRootInput(checked))
        return true;
    // A refused mask is dropped, or each later selection for the other listeners would ask for it
    // again.
    rootInput_.erase(key);
    return false;
}

bool X11EventConnection::selectRootInput(bool checked)
{
    xcb_connection_t* c = connection_->get();
    // The request expects the mask words directly behind the header, which this layout gives;
    // mask_len counts those 32-bit words. Listeners wanting 0b0110 and 0b0011 lead to 0b0111.
    struct
    {
        xcb_input_event_mask_t head;
        uint32_t bits;
    } mask{};
    mask.head.deviceid = XCB_INPUT_DEVICE_ALL;
    mask.head.mask_len = 1;
    for (const auto& entry : rootInput_)
        mask.bits |= entry.second;
    if (!checked) {
        xcb_input_xi_select_events(c, connection_->root(), 1, &mask.head);
        xcb_flush(c);
        return true;
    }
    // Waiting here may read events too. They stay with xcb until the next readEvents, which
    // dispatchQueued can bring about.
    x11::Reply<xcb_generic_error_t> error(
        xcb_request_check(c, xcb_input_xi_select_events_checked(c, connection_->root(), 1, &mask.head)));
    return !error && !xcb_connection_has_error(c);
}

std::optional<QPointF> X11EventConnection::pointerPosition()
{
    if (broken_)
        return std::nullopt;
    xcb_connection_t* c = connection_->get();
    x11::Reply<xcb_query_pointer_reply_t> pointer(
        xcb_query_pointer_reply(c, xcb_query_pointer(c, connection_->root()), nullptr));
    queueReadEvents();
    return toolkitPosition(pointer.get());
}

unsigned int X11EventConnection::askPointer()
{
    if (broken_)
        return 0;
    xcb_connection_t* c = connection_->get();
    const unsigned int asked = xcb_query_pointer(c, connection_->root()).sequence;
    // Nobody waits for this reply, so the request must be pushed out explicitly.
    xcb_flush(c);
    return asked;
}

X11EventConnection::PointerAnswer X11EventConnection::pointerAnswer(unsigned int asked)
{
    // With no question open, the answer counts as come but has no position, so a caller that looks
    // repeatedly can stop.
    if (broken_ || !asked)
        return {.came = true};
    xcb_connection_t* c = connection_->get();
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    // Replies are matched to their question by its number: another
    // question's answer is never this one's.
    const bool came = xcb_poll_for_reply(c, asked, &reply, &error);
    x11::Reply<xcb_query_pointer_reply_t> pointer(static_cast<xcb_query_pointer_reply_t*>(reply));
    x11::Reply<xcb_generic_error_t> failed(error);
    // Looking for the answer read what else had come: the socket will not
    // tell of it again.
    queueReadEvents();
    if (!came)
        return {};
    // An error counts as come as well: pointer is null then, and toolkitPosition gives no
    // position.
    return {.came = true, .position = toolkitPosition(pointer.get())};
}

void X11EventConnection::forgetPointerQuestion(unsigned int asked)
{
    if (!broken_ && asked)
        xcb_discard_reply(connection_->get(), asked);
}

void X11EventConnection::holdWakeups()
{
    ++holds_;
    updateNotifier();
}

void X11EventConnection::releaseWakeups()
{
    // A surplus release is ignored, which keeps the count from going below 0 and spoiling the next
    // hold.
    if (holds_ == 0)
        return;
    --holds_;
    updateNotifier();
    // What was read while held would not wake anyone now.
    if (holds_ == 0)
        queueReadEvents();
}

void X11EventConnection::updateNotifier()
{
    // Both reasons for silence are weighed together, so a release after a break does not switch
    // the notifier back on for a dead socket.
    notifier_->setEnabled(!broken_ && holds_ == 0);
}

void X11EventConnection::queueReadEvents()
{
    if (broken_)
        return;
    xcb_connection_t* c = connection_->get();
    const size_t before = queued_.size();
    // Takes only what xcb already holds in memory and does not read the socket.
    while (xcb_generic_event_t* event = xcb_poll_for_queued_event(c))
        queued_.emplace_back(event);
    // A broken connection is told of from the next read.
    if (queued_.size() > before || xcb_connection_has_error(c))
        dispatchQueued();
}

std::optional<QPointF> X11EventConnection::toolkitPosition(const xcb_query_pointer_reply_t* pointer) const
{
    if (!pointer || !pointer->same_screen)
        return std::nullopt;
    // The toolkit's coordinates keep each screen's top left where the
    // server has it and scale what lies beyond it by the screen's ratio,
    // rounded as the toolkit's own cursor position is.
    const QPoint native(pointer->root_x, pointer->root_y);
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect logical = screen->geometry();
        const qreal ratio = screen->devicePixelRatio();
        // A screen at (1920, 0) of logical size 1280x720 and ratio 2 covers 2560x1440 server
        // pixels from that corner. The native point (2920, 400) lies 1000 and 400 into it, which
        // halves to 500 and 200, giving (2420, 200).
        if (QRect(logical.topLeft(), logical.size() * ratio).contains(native))
            return QPointF(logical.topLeft() + (native - logical.topLeft()) / ratio);
    }
    // Reached when no screen's rectangle holds the point; the application's overall ratio then has
    // to do.
    return QPointF(native / qGuiApp->devicePixelRatio());
}

void X11EventConnection::dispatchQueued()
{
    // The weak pointer keeps a pending timer from holding the connection open after its last
    // holder has gone.
    QTimer::singleShot(0, notifier_.get(), [weak = weak_from_this()] {
        if (const std::shared_ptr<X11EventConnection> self = weak.lock())
            self->readEvents();
    });
}

const X11EventConnection::Listener* X11EventConnection::listener(int key) const
{
    for (const auto& entry : listeners_) {
        if (entry.first == key)
            return &entry.second;
    }
    return nullptr;
}

void X11EventConnection::readEvents()
{
    if (broken_)
        return;
    // A listener may let go of the last hold from inside its call.
    const std::shared_ptr<X11EventConnection> self = shared_from_this();
    xcb_connection_t* c = connection_->get();
    // Listeners added from inside a call hear from the next wake-up on.
    std::vector<int> keys;
    for (const auto& entry : listeners_)
        keys.push_back(entry.first);
    const auto hand = [&](const xcb_generic_event_t& event) {
        for (const int key : keys) {
            // Looked up anew before each call, since an earlier call may have removed this
            // listener.
            const Listener* l = listener(key);
            if (l && l->event) {
                // Called through a copy: the listener may add or remove entries, which can move or
                // destroy the stored function while it runs.
                const auto call = l->event;
                call(event);
            }
        }
    };
    // These events were read before those polled next, so they go first. The queue is swapped out
    // because a listener that asks for the pointer may add to queued_ during the loop.
    for (std::deque<x11::Reply<xcb_generic_event_t>> queued = std::exchange(queued_, {}); !queued.empty();
         queued.pop_front())
        hand(*queued.front());
    while (x11::Reply<xcb_generic_event_t> event{xcb_poll_for_event(c)})
        hand(*event);
    if (xcb_connection_has_error(c)) {
        broken_ = true;
        notifier_->setEnabled(false);
        std::vector<std::pair<int, Listener>> lost;
        // With broken_ set and the list emptied first, a lost callback may call remove without
        // touching the dead connection or disturbing this loop.
        lost.swap(listeners_);
        for (const auto& entry : lost) {
            if (entry.second.lost)
                entry.second.lost();
        }
        return;
    }
    for (const int key : keys) {
        const Listener* l = listener(key);
        if (l && l->read) {
            const auto call = l->read;
            call();
        }
    }
}

X11PointerAsking::X11PointerAsking(QByteArray displayName) : displayName_(std::move(displayName)) {}

X11PointerAsking::~X11PointerAsking()
{
    end();
}

bool X11PointerAsking::begin()
{
    end();
    // Joins a connection but does not open one: when nobody listens, begin gives false and holds
    // nothing.
    connection_ = X11EventConnection::ifOpen(displayName_);
    if (!connection_)
        return false;
    connection_->holdWakeups();
    return true;
}

void X11PointerAsking::ask()
{
    if (!connection_)
        return;
    // One question is open at a time. The older one is given up, or its reply would stay in xcb's
    // memory uncollected.
    connection_->forgetPointerQuestion(std::exchange(asked_, 0));
    asked_ = connection_->askPointer();
}

PointerAsking::Answer X11PointerAsking::answer()
{
    if (!connection_ || !asked_)
        return {.came = true};
    const Answer answer = connection_->pointerAnswer(asked_);
    if (answer.came)
        asked_ = 0;
    return answer;
}

void X11PointerAsking::end()
{
    if (!connection_)
        return;
    // The reset comes last, as it may close the connection. Without the release, the watchers that
    // still share it would no longer be woken.
    connection_->forgetPointerQuestion(std::exchange(asked_, 0));
    connection_->releaseWakeups();
    connection_.reset();
}

} // namespace pindle
