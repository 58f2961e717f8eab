/*
 * Reads what the CLIPBOARD selection holds through an X connection and a window of its own. A
 * request goes through `convert`, which has the owner write its answer into a property of that
 * window, waits for the event that announces it and copies the bytes out, in one read or piece by
 * piece. Listing the offered formats and fetching one of them both rest on it, differing in the
 * target they ask for. Calls share two atom caches and a pool of property names; a name returns to
 * the pool only once its exchange has ended, so late writes cannot mix into a later answer.
 */
#include "platform/x11_selection_reader.h"

#include <xcb/xcb.h>

#include <poll.h>

#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <memory>

namespace pindle {

namespace {

using Clock = std::chrono::steady_clock;
using x11::Reply;

// Waits for the next event that the predicate accepts, until the deadline.
// Other events on this private connection are of no interest and dropped.
template <typename Predicate>
Reply<xcb_generic_event_t> waitForEvent(xcb_connection_t* connection, Clock::time_point deadline,
                                        Predicate accept)
{
    // Queued events come before the poll: xcb may have read them from the socket while it waited
    // for a reply, and the descriptor would then not show as readable. The result of the poll does
    // not matter, as a timeout or an interruption just leads round to the checks again.
    for (;;) {
        while (xcb_generic_event_t* raw = xcb_poll_for_event(connection)) {
            Reply<xcb_generic_event_t> event(raw);
            if (accept(event.get()))
                return event;
        }
        if (xcb_connection_has_error(connection))
            return nullptr;
        // Rounds down, so with less than a millisecond left the wait ends.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return nullptr;
        pollfd descriptor{xcb_get_file_descriptor(connection), POLLIN, 0};
        ::poll(&descriptor, 1, static_cast<int>(left.count()));
    }
}

} // namespace

X11SelectionReader::X11SelectionReader(const QByteArray& displayName) : connection_(displayName)
{
    if (!connection_.isOpen())
        return;
    window_ = xcb_generate_id(connection_.get());
    // Property changes must be selected here, or the pieces of a large transfer would arrive
    // unnoticed. The window is never mapped; it only receives answers.
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection_.get(), XCB_COPY_FROM_PARENT, window_, connection_.root(), 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, connection_.screen()->root_visual, XCB_CW_EVENT_MASK, &events);
    clipboardAtom_ = atom(QStringLiteral("CLIPBOARD"));
    incrAtom_ = atom(QStringLiteral("INCR"));
    xcb_flush(connection_.get());
}

X11SelectionReader::~X11SelectionReader() = default;

quint32 X11SelectionReader::atom(const QString& name)
{
    if (auto it = atoms_.constFind(name); it != atoms_.constEnd())
        return *it;
    const quint32 value = x11::atom(connection_.get(), name.toUtf8().constData());
    // A failed lookup is not cached, so the next call asks the server again.
    if (value != XCB_ATOM_NONE) {
        atoms_.insert(name, value);
        names_.insert(value, name);
    }
    return value;
}

QString X11SelectionReader::atomName(quint32 value)
{
    if (auto it = names_.constFind(value); it != names_.constEnd())
        return *it;
    Reply<xcb_get_atom_name_reply_t> reply(
        xcb_get_atom_name_reply(connection_.get(), xcb_get_atom_name(connection_.get(), value), nullptr));
    // No reply, as for a number that is no atom, gives an empty name, which `targets` leaves out.
    if (!reply)
        return {};
    const QString name = QString::fromUtf8(xcb_get_atom_name_name(reply.get()),
                                           xcb_get_atom_name_name_length(reply.get()));
    names_.insert(value, name);
    atoms_.insert(name, value);
    return name;
}

// Prefers a name given back earlier, since atoms last as long as the server does. With none free
// it makes the next one: PINDLE_SELECTION_0, then PINDLE_SELECTION_1.
quint32 X11SelectionReader::takeProperty()
{
    if (!freeProperties_.isEmpty())
        return freeProperties_.takeLast();
    return atom(QStringLiteral("PINDLE_SELECTION_%1").arg(propertiesMade_++));
}

// A property that is not clean is dropped for good: its owner may still write to it.
void X11SelectionReader::releaseProperty(quint32 property, bool clean)
{
    if (clean && property != XCB_ATOM_NONE)
        freeProperties_.append(property);
}

std::optional<QByteArray> X11SelectionReader::convert(quint32 target, Duration timeout, qint64 maxBytes,
                                                      quint32* typeOut, bool* tooLarge)
{
    if (tooLarge)
        *tooLarge = false;
    if (!connection_.isOpen() || target == XCB_ATOM_NONE)
        return std::nullopt;
    const auto deadline = Clock::now() + timeout;
    xcb_connection_t* const c = connection_.get();
    const quint32 property = takeProperty();
    if (property == XCB_ATOM_NONE)
        return std::nullopt;
    bool clean = false;
    // Runs on each way out below. It holds `clean` by reference, so it sees the value at the
    // return, not the one at this point.
    struct Release
    {
        X11SelectionReader* reader;
        quint32 property;
        const bool& clean;
        ~Release() { reader->releaseProperty(property, clean); }
    } release{this, property, clean};

    // Clears what an earlier use may have left, so that a value found later belongs to this
    // request.
    xcb_delete_property(c, window_, property);
    xcb_convert_selection(c, window_, clipboardAtom_, target, property, XCB_CURRENT_TIME);
    xcb_flush(c);

    // Only the answer to this request counts: an owner that answers an
    // earlier request late names that request's target and property.
    auto notify = waitForEvent(c, deadline, [&](xcb_generic_event_t* event) {
        // The top bit marks events sent by another client, as this one is: 159 & 0x7f gives 31,
        // the selection notify.
        if ((event->response_type & 0x7f) != XCB_SELECTION_NOTIFY)
            return false;
        auto* selection = reinterpret_cast<xcb_selection_notify_event_t*>(event);
        return selection->requestor == window_ && selection->selection == clipboardAtom_
            && selection->target == target
            && (selection->property == property || selection->property == XCB_ATOM_NONE);
    });
    if (!notify)
        return std::nullopt; // no answer in time: the property is retired
    if (reinterpret_cast<xcb_selection_notify_event_t*>(notify.get())->property == XCB_ATOM_NONE) {
        // A refusal ends the exchange with nothing written, so the property can be used again.
        clean = true;
        return std::nullopt; // the owner refused this target
    }

    // Asks for at most the limit (and one word more, to see that there is
    // more); the reply says how much was left unread.
    const qint64 words = maxBytes / 4 + 1;
    const auto readProperty = [&](bool remove, quint32* type, quint32* left) -> std::optional<QByteArray> {
        Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            c,
            xcb_get_property(c, remove ? 1 : 0, window_, property, XCB_GET_PROPERTY_TYPE_ANY, 0,
                             static_cast<uint32_t>(std::min<qint64>(words, 0x1fffffff))),
            nullptr));
        if (!reply)
            return std::nullopt;
        *type = reply->type;
        *left = reply->bytes_after;
        const int length = xcb_get_property_value_length(reply.get());
        return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())), length);
    };
    const auto refuseAsTooLarge = [&]() -> std::optional<QByteArray> {
        if (tooLarge)
            *tooLarge = true;
        return std::nullopt;
    };

    quint32 type = XCB_ATOM_NONE;
    quint32 left = 0;
    // Read without deleting, because for a large transfer the deletion is the signal to start, and
    // the announced size has to be checked first.
    auto first = readProperty(false, &type, &left);
    if (!first)
        return std::nullopt;
    if (type != incrAtom_) {
        xcb_delete_property(c, window_, property);
        xcb_flush(c);
        // The answer is complete even when it proves too large below, so the property is free
        // again either way.
        clean = true;
        if (left > 0 || first->size() > maxBytes)
            return refuseAsTooLarge();
        if (typeOut)
            *typeOut = type;
        return first;
    }

    // A large transfer. The owner announces its size first: over the limit,
    // the transfer is never started (the property is not deleted), so the
    // owner sends nothing, and this property is not used again.
    if (first->size() >= 4) {
        quint32 announced = 0;
        std::memcpy(&announced, first->constData(), sizeof announced);
        if (qint64(announced) > maxBytes)
            return refuseAsTooLarge();
    }
    // Deleting the property starts the transfer; each piece is a new value
    // of it, deleted as it is read, and an empty piece ends it.
    xcb_delete_property(c, window_, property);
    xcb_flush(c);
    QByteArray whole;
    for (;;) {
        // Our own deletions raise this event too, with another state, and are passed over. The
        // deadline is still the one set at the start: it covers the transfer as a whole, not each
        // piece.
        auto changed = waitForEvent(c, deadline, [&](xcb_generic_event_t* event) {
            if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                return false;
            auto* notice = reinterpret_cast<xcb_property_notify_event_t*>(event);
            return notice->window == window_ && notice->atom == property && notice->state == XCB_PROPERTY_NEW_VALUE;
        });
        if (!changed)
            return std::nullopt;
        auto piece = readProperty(false, &type, &left);
        if (!piece)
            return std::nullopt;
        // Counted again here, since the announced size need not match what is sent. Exactly
        // `maxBytes` is still accepted.
        if (left > 0 || whole.size() + piece->size() > maxBytes)
            return refuseAsTooLarge(); // left half-read on a retired property
        // Deleting tells the owner to send the next piece, so it comes only after this one is
        // copied; the empty piece is deleted too, which completes the exchange.
        xcb_delete_property(c, window_, property);
        xcb_flush(c);
        if (piece->isEmpty())
            break;
        whole.append(*piece);
    }
    clean = true;
    if (typeOut)
        *typeOut = type;
    return whole;
}

std::optional<QStringList> X11SelectionReader::targets(Duration timeout)
{
    quint32 type = XCB_ATOM_NONE;
    // The limit of 1 MiB leaves room for 262144 atoms.
    auto bytes = convert(atom(QStringLiteral("TARGETS")), timeout, 1 << 20, &type, nullptr);
    if (!bytes || type != XCB_ATOM_ATOM)
        return std::nullopt;
    QStringList names;
    // Bytes beyond the last whole atom are ignored: 10 bytes give 2 atoms.
    const auto count = static_cast<size_t>(bytes->size()) / sizeof(quint32);
    for (size_t i = 0; i < count; ++i) {
        quint32 value = 0;
        std::memcpy(&value, bytes->constData() + i * sizeof(quint32), sizeof value);
        const QString name = atomName(value);
        if (!name.isEmpty() && !names.contains(name))
            names.append(name);
    }
    return names;
}

std::optional<QByteArray> X11SelectionReader::data(const QString& target, Duration timeout, qint64 maxBytes,
                                                   bool* tooLarge)
{
    // Set here as well, because the return below comes before `convert` could do it.
    if (tooLarge)
        *tooLarge = false;
    if (!connection_.isOpen())
        return std::nullopt;
    return convert(atom(target), timeout, maxBytes, nullptr, tooLarge);
}

// Takes the process id from the _NET_WM_PID property of the window that owns the clipboard;
// nothing when there is no owner or that window does not carry the property as a cardinal.
std::optional<qint64> X11SelectionReader::ownerProcessId()
{
    if (!connection_.isOpen())
        return std::nullopt;
    Reply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
        connection_.get(), xcb_get_selection_owner(connection_.get(), clipboardAtom_), nullptr));
    if (!owner || owner->owner == XCB_WINDOW_NONE)
        return std::nullopt;
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection_.get(),
        xcb_get_property(connection_.get(), 0, owner->owner, atom(QStringLiteral("_NET_WM_PID")), XCB_ATOM_CARDINAL, 0, 1),
        nullptr));
    if (!reply || reply->type != XCB_ATOM_CARDINAL || xcb_get_property_value_length(reply.get()) < 4)
        return std::nullopt;
    quint32 pid = 0;
    std::memcpy(&pid, xcb_get_property_value(reply.get()), sizeof pid);
    return static_cast<qint64>(pid);
}

} // namespace pindle
