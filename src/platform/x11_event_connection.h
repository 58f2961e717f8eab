#pragma once

#include "platform/pointer_asking.h"
#include "platform/x11_connection.h"

#include <QByteArray>
#include <QPointF>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <xcb/xcb.h>

class QSocketNotifier;

namespace pindle {

// One private connection to the display shared by the watchers that only
// listen (raw pointer events, keyboard state notices): each selects on it
// what it wants and is handed every event that comes, so the program keeps
// one more connection and one socket to wake on, not one per watcher. It is
// opened by the first watcher that asks and closed when the last lets go;
// a watcher that stops listening takes back what it selected, since the
// connection may outlive its interest. Main thread only.
class X11EventConnection : public std::enable_shared_from_this<X11EventConnection>
{
public:
    struct Listener
    {
        // Each event read, in order.
        std::function<void(const xcb_generic_event_t&)> event;
        // After the events read at one wake-up, so a burst can be told once.
        std::function<void()> read;
        // The connection broke; nothing follows.
        std::function<void()> lost;
    };

    // The connection to the display named (or $DISPLAY), shared while
    // someone holds it; null when it cannot be opened.
    static std::shared_ptr<X11EventConnection> open(const QByteArray& displayName = {});
    ~X11EventConnection();
    X11EventConnection(const X11EventConnection&) = delete;
    X11EventConnection& operator=(const X11EventConnection&) = delete;

    xcb_connection_t* get() const;
    uint32_t root() const;

    // Listens until `remove` with the returned key; safe from inside a call.
    // Removing also takes back the listener's root input.
    int add(Listener listener);
    void remove(int key);

    // The input extension's events (XI_RawMotion and the like, as a mask of
    // bits) a listener wants on the root window. The server keeps one such
    // selection per connection and window, so it is asked for what all the
    // listeners want together. With `checked`, waits for its answer; false
    // when it was refused.
    bool selectRootInput(int key, uint32_t mask, bool checked);

    // The connection to the display named, if someone holds it open now.
    static std::shared_ptr<X11EventConnection> ifOpen(const QByteArray& displayName = {});

    // Where the pointer is, in the toolkit's global coordinates, read with a
    // round trip on this connection: in order with what its listeners asked
    // of the server, and waking neither the toolkit's event thread nor, for
    // events read meanwhile, more than the next wake-up. None on failure.
    std::optional<QPointF> pointerPosition();

    // Asks where the pointer is without waiting for the answer, so that
    // reading it costs no wake-up of its own; `pointerAnswer` collects it
    // later. The question's number; 0 when the connection is broken.
    unsigned int askPointer();
    using PointerAnswer = PointerAsking::Answer;
    // The answer to the question `asked`, and to that question only,
    // without waiting: an answer that comes late is never taken for a later
    // question's. Once it came, the question is closed.
    PointerAnswer pointerAnswer(unsigned int asked);
    // Lets an open question's answer be dropped when it comes.
    void forgetPointerQuestion(unsigned int asked);

    // While held, the socket wakes no one: a holder looks in on the
    // connection itself about once a frame (`pointerAnswer`), and whatever
    // came for the listeners meanwhile is handed on then, at most that late.
    // Each hold ends with one release; the last one lets the socket wake the
    // program again.
    void holdWakeups();
    void releaseWakeups();
    bool wakeupsHeld() const { return holds_ > 0; }

    // Hands on, soon, the events already read from the socket (as waiting
    // for a reply does), which would otherwise wait for the next wake-up.
    void dispatchQueued();

private:
    explicit X11EventConnection(std::unique_ptr<x11::Connection> connection);
    void readEvents();
    // Moves the events read with an answer to the queue, and has them
    // handed on soon.
    void queueReadEvents();
    std::optional<QPointF> toolkitPosition(const xcb_query_pointer_reply_t* pointer) const;
    void updateNotifier();
    const Listener* listener(int key) const;

    std::unique_ptr<x11::Connection> connection_;
    std::unique_ptr<QSocketNotifier> notifier_;
    bool selectRootInput(bool checked);

    std::vector<std::pair<int, Listener>> listeners_;
    // Events read while waiting for an answer, handed on at the next read.
    std::deque<x11::Reply<xcb_generic_event_t>> queued_;
    std::map<int, uint32_t> rootInput_;
    int nextKey_ = 1;
    bool broken_ = false;
    int holds_ = 0;
};

// Asks where the pointer is on the listening connection, which is open
// while a watcher listens there: in order with what the watchers asked of
// the server. During a run of looks the connection's socket wakes no one;
// each answer collected hands on what else came.
class X11PointerAsking final : public PointerAsking
{
public:
    // The display named, or $DISPLAY.
    explicit X11PointerAsking(QByteArray displayName = {});
    ~X11PointerAsking() override;

    bool begin() override;
    void ask() override;
    Answer answer() override;
    void end() override;

private:
    QByteArray displayName_;
    std::shared_ptr<X11EventConnection> connection_;
    unsigned int asked_ = 0;
};

} // namespace pindle
