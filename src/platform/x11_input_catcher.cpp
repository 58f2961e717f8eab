/*
 * Runs an input-only window that reports mouse events as signals and acts as an XDND target for
 * file drags. readEvents drains the private connection: client messages drive the drag, while
 * selection and property events bring in the dropped list. The state of a drag lives in drag_ from
 * its enter message until it leaves or finishes, and once its dropping flag is set, further drag
 * messages are ignored. The list arrives whole or in pieces, and success, failure and timeout of a
 * drop all end in finishDrop, which answers the source and clears the state.
 */
#include "platform/x11_input_catcher.h"

#include <QSocketNotifier>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <vector>

namespace pindle {

namespace {

// The drag-and-drop protocol version spoken.
constexpr uint32_t xdndVersion = 5;

} // namespace

X11InputCatcher::X11InputCatcher(QObject* parent) : QObject(parent)
{
    if (!connection_.isOpen())
        return;
    xcb_connection_t* c = connection_.get();
    const xcb_query_extension_reply_t* shape = xcb_get_extension_data(c, &xcb_shape_id);
    // An early return leaves window_ at 0, which isConnected reports as false and which turns show
    // and hide into no-ops. The shape extension is required because the input region is set
    // through it.
    if (!shape || !shape->present)
        return;
    window_ = xcb_generate_id(c);
    // The values below must follow the order of the mask bits, lowest first: override-redirect,
    // then the event mask. Override-redirect keeps a window manager from placing or framing the
    // window.
    const uint32_t mask = XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK;
    // Property changes: a long dropped list arrives in pieces.
    const uint32_t values[] = {1, XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE
                                      | XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_create_window(c, 0, window_, connection_.root(), 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, mask, values);
    const char name[] = "Pindle input";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, sizeof name - 1, name);
    // Drag sources look for this before they speak to a window.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, atom("XdndAware"), XCB_ATOM_ATOM, 32, 1, &xdndVersion);
    xcb_flush(c);
    dropTimeout_.setSingleShot(true);
    dropTimeout_.setInterval(dropTimeoutMs);
    // The source never sent the list (it quit, or hangs): the drop fails.
    connect(&dropTimeout_, &QTimer::timeout, this, [this] { finishDrop(false); });
    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &X11InputCatcher::readEvents);
}

X11InputCatcher::~X11InputCatcher()
{
    // Stops watching the descriptor before the connection is destroyed along with the other
    // members.
    notifier_.reset();
    if (window_ && connection_.isOpen()) {
        xcb_destroy_window(connection_.get(), window_);
        xcb_flush(connection_.get());
    }
}

void X11InputCatcher::show(uint32_t sibling, const QRect& geometry, const QList<QRect>& region)
{
    if (!window_)
        return;
    if (region.isEmpty()) {
        hide();
        return;
    }
    xcb_connection_t* c = connection_.get();
    std::vector<xcb_rectangle_t> rects;
    for (const QRect& r : region)
        rects.push_back({int16_t(r.x()), int16_t(r.y()), uint16_t(r.width()), uint16_t(r.height())});
    // The input shape is set before the first map, so the window doesn't take the mouse outside
    // the region even for a moment. The rectangles are relative to the window's own corner, not to
    // the root.
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, window_, 0, 0,
                         uint32_t(rects.size()), rects.data());
    geometry_ = geometry;
    // Again in the order of the mask bits. A negative position passes through unsigned and is read
    // back as signed: -10 travels as 4294967286. X rejects a width or height of 0, hence the
    // minimum of 1.
    const uint32_t values[] = {uint32_t(geometry.x()), uint32_t(geometry.y()), uint32_t(std::max(1, geometry.width())),
                               uint32_t(std::max(1, geometry.height())), sibling, XCB_STACK_MODE_ABOVE};
    if (!shown_) {
        xcb_map_window(c, window_);
        shown_ = true;
    }
    xcb_configure_window(c, window_,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT
                             | XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE,
                         values);
    xcb_flush(c);
}

void X11InputCatcher::hide()
{
    if (!window_ || !shown_)
        return;
    // A drag over it leaves; a drop under way still finishes.
    if (drag_ && !drag_->dropping)
        endDrag();
    shown_ = false;
    // Unmapped rather than destroyed, because a drop under way still receives its list through a
    // property of this window.
    xcb_unmap_window(connection_.get(), window_);
    xcb_flush(connection_.get());
}

void X11InputCatcher::readEvents()
{
    xcb_connection_t* c = connection_.get();
    while (x11::Reply<xcb_generic_event_t> event{xcb_poll_for_event(c)}) {
        // The top bit marks events sent by another client, as drag messages are. Without the mask
        // a client message (33) would arrive as 161 and match no case.
        switch (event->response_type & 0x7f) {
        case XCB_BUTTON_PRESS: {
            const auto* e = reinterpret_cast<const xcb_button_press_event_t*>(event.get());
            Q_EMIT pressed(QPoint(e->root_x, e->root_y), e->detail);
            break;
        }
        case XCB_BUTTON_RELEASE: {
            const auto* e = reinterpret_cast<const xcb_button_release_event_t*>(event.get());
            Q_EMIT released(QPoint(e->root_x, e->root_y), e->detail);
            break;
        }
        case XCB_MOTION_NOTIFY: {
            const auto* e = reinterpret_cast<const xcb_motion_notify_event_t*>(event.get());
            Q_EMIT moved(QPoint(e->root_x, e->root_y));
            break;
        }
        case XCB_CLIENT_MESSAGE:
            handleClientMessage(event.get());
            break;
        case XCB_SELECTION_NOTIFY: {
            const auto* e = reinterpret_cast<const xcb_selection_notify_event_t*>(event.get());
            if (e->requestor == window_ && e->selection == atom("XdndSelection"))
                handleSelectionNotify(e->property);
            break;
        }
        case XCB_PROPERTY_NOTIFY: {
            const auto* e = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
            // Deleting the property also raises this event, so only a new value counts. A list
            // sent whole, or the announcement of pieces, triggers it too, but incremental is still
            // false then and handleSelectionNotify does the reading.
            if (e->window == window_ && e->atom == atom("PINDLE_DROP") && e->state == XCB_PROPERTY_NEW_VALUE
                && drag_ && drag_->incremental)
                readIncrement();
            break;
        }
        default:
            break;
        }
    }
    if (xcb_connection_has_error(c))
        notifier_.reset();
}

uint32_t X11InputCatcher::atom(const char* name)
{
    // Each would be a round trip, for every message of a drag.
    const QByteArray key(name);
    auto it = atoms_.constFind(key);
    if (it == atoms_.cend())
        it = atoms_.insert(key, x11::atom(connection_.get(), name));
    return *it;
}

uint32_t X11InputCatcher::actionAtom(Qt::DropAction action)
{
    switch (action) {
    case Qt::CopyAction:
        return atom("XdndActionCopy");
    case Qt::MoveAction:
        return atom("XdndActionMove");
    case Qt::LinkAction:
        return atom("XdndActionLink");
    default:
        return XCB_NONE;
    }
}

Qt::DropAction X11InputCatcher::actionOf(uint32_t action)
{
    if (action == atom("XdndActionCopy"))
        return Qt::CopyAction;
    if (action == atom("XdndActionMove"))
        return Qt::MoveAction;
    if (action == atom("XdndActionLink"))
        return Qt::LinkAction;
    // IgnoreAction is 0, so an action not known here adds nothing when it is or-ed into the
    // allowed set.
    return Qt::IgnoreAction;
}

void X11InputCatcher::handleClientMessage(const void* event)
{
    const auto& message = *static_cast<const xcb_client_message_event_t*>(event);
    // The data is read as 32-bit words below, which holds only for format 32.
    if (message.format != 32 || message.window != window_)
        return;
    xcb_connection_t* c = connection_.get();
    const uint32_t* data = message.data.data32;
    if (message.type == atom("XdndEnter")) {
        // A new drag must not replace the one whose list is still awaited.
        if (drag_ && drag_->dropping)
            return;
        Drag drag;
        drag.source = data[0];
        // The types: up to three in the message, else in a list on the source.
        QList<uint32_t> types{data[2], data[3], data[4]};
        // Bit 0 says that the source has more than three types. The property length is in bytes,
        // so 20 bytes make 5 atoms. If the list can't be read, the three from the message stand.
        if (data[1] & 1) {
            x11::Reply<xcb_get_property_reply_t> list(xcb_get_property_reply(
                c, xcb_get_property(c, 0, drag.source, atom("XdndTypeList"), XCB_ATOM_ATOM, 0, 4096), nullptr));
            if (list && list->format == 32) {
                const auto* first = static_cast<const uint32_t*>(xcb_get_property_value(list.get()));
                types = QList<uint32_t>(first, first + xcb_get_property_value_length(list.get()) / 4);
            }
        }
        drag.files = types.contains(atom("text/uri-list"));
        // What the source allows, when it says (else its proposal each time).
        x11::Reply<xcb_get_property_reply_t> actions(xcb_get_property_reply(
            c, xcb_get_property(c, 0, drag.source, atom("XdndActionList"), XCB_ATOM_ATOM, 0, 64), nullptr));
        if (actions && actions->format == 32) {
            const auto* first = static_cast<const uint32_t*>(xcb_get_property_value(actions.get()));
            for (int i = 0; i < xcb_get_property_value_length(actions.get()) / 4; ++i)
                drag.listed |= actionOf(first[i]);
        }
        // Reached when the previous source never sent a leave message; ending its drag first lets
        // onDragLeft run for it.
        if (drag_)
            endDrag();
        drag_ = drag;
    } else if (message.type == atom("XdndPosition")) {
        if (!drag_ || drag_->source != data[0] || drag_->dropping)
            return;
        // The position is packed as x in the high half and y in the low half. 0x0064FFF6 gives x
        // 100 and y -10; the 16-bit casts keep the sign on displays left of or above the origin.
        drag_->root = QPoint(int16_t(data[2] >> 16), int16_t(data[2] & 0xffff));
        Qt::DropActions allowed = drag_->listed;
        allowed |= actionOf(data[4]);
        // Each position is judged afresh. No handler, no file list, a refusal and IgnoreAction all
        // leave the answer empty, the one state that sendStatus and the drop test for.
        drag_->answer.reset();
        if (drag_->files && onDragMoved)
            drag_->answer = onDragMoved(drag_->root, allowed);
        if (drag_->answer && *drag_->answer == Qt::IgnoreAction)
            drag_->answer.reset();
        // Sent for refusals too: a source waits for the status before it sends its next position.
        sendStatus();
    } else if (message.type == atom("XdndLeave")) {
        if (drag_ && drag_->source == data[0] && !drag_->dropping)
            endDrag();
    } else if (message.type == atom("XdndDrop")) {
        if (!drag_ || drag_->source != data[0] || drag_->dropping)
            return;
        // The source is told of the failure at once, as it waits for a finished message after its
        // drop.
        if (!drag_->answer) {
            finishDrop(false);
            return;
        }
        // Set before the request goes out: handleSelectionNotify ignores an answer unless a drop
        // is under way. Deleting the property then removes any remains of an earlier drop.
        drag_->dropping = true;
        // The list is asked for at the drop's time, into a property of ours.
        xcb_delete_property(c, window_, atom("PINDLE_DROP"));
        xcb_convert_selection(c, window_, atom("XdndSelection"), atom("text/uri-list"), atom("PINDLE_DROP"),
                              data[2] ? data[2] : XCB_CURRENT_TIME);
        xcb_flush(c);
        dropTimeout_.start();
    }
}

void X11InputCatcher::sendStatus()
{
    // Zeroed, so words 2 and 3 already form the empty rectangle. Word 1 becomes 3 for an accepted
    // position and 2 for a refused one.
    xcb_client_message_event_t status{};
    status.response_type = XCB_CLIENT_MESSAGE;
    status.format = 32;
    status.window = drag_->source;
    status.type = atom("XdndStatus");
    status.data.data32[0] = window_;
    // Accepted or not, and positions wanted everywhere (an empty rectangle).
    status.data.data32[1] = (drag_->answer ? 1u : 0u) | 2u;
    status.data.data32[4] = drag_->answer ? actionAtom(*drag_->answer) : XCB_NONE;
    xcb_send_event(connection_.get(), 0, drag_->source, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&status));
    xcb_flush(connection_.get());
}

void X11InputCatcher::handleSelectionNotify(uint32_t property)
{
    if (!drag_ || !drag_->dropping || drag_->incremental)
        return;
    // No property means that the source could not supply the list in the requested form.
    if (property == XCB_NONE) {
        finishDrop(false);
        return;
    }
    xcb_connection_t* c = connection_.get();
    // Reads and deletes in one request. The length counts 4-byte units, so UINT32_MAX / 4 asks for
    // the whole value, and the server deletes a property only when it was read to its end.
    x11::Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 1, window_, property, XCB_GET_PROPERTY_TYPE_ANY, 0, UINT32_MAX / 4), nullptr));
    if (!reply) {
        finishDrop(false);
        return;
    }
    if (reply->type == atom("INCR")) {
        // A long list comes in pieces, each put into the property after we
        // deleted the last (deleting it above asked for the first).
        drag_->incremental = true;
        xcb_flush(c);
        return;
    }
    drag_->data = QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                             xcb_get_property_value_length(reply.get()));
    finishDrop(true);
}

void X11InputCatcher::readIncrement()
{
    xcb_connection_t* c = connection_.get();
    x11::Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 1, window_, atom("PINDLE_DROP"), XCB_GET_PROPERTY_TYPE_ANY, 0, UINT32_MAX / 4),
        nullptr));
    xcb_flush(c);
    if (!reply) {
        finishDrop(false);
        return;
    }
    const int length = xcb_get_property_value_length(reply.get());
    // An empty piece is the sender's mark that the list is complete.
    if (length == 0) {
        finishDrop(true);
        return;
    }
    drag_->data.append(static_cast<const char*>(xcb_get_property_value(reply.get())), length);
    // Restarted with each piece, so the limit applies to the wait between pieces and not to the
    // whole transfer: pieces 4 seconds apart keep a drop alive, however many there are.
    dropTimeout_.start();
}

// The argument says whether the list arrived; whether the drop succeeded is decided by onDrop. The
// timer stops first, so that it can't finish the same drop twice.
void X11InputCatcher::finishDrop(bool received)
{
    dropTimeout_.stop();
    if (!drag_)
        return;
    bool taken = false;
    if (received && onDrop) {
        QList<QUrl> urls;
        for (const QByteArray& line : drag_->data.split('\n')) {
            const QByteArray trimmed = line.trimmed();
            if (trimmed.isEmpty() || trimmed.startsWith('#'))
                continue;
            const QUrl url = QUrl::fromEncoded(trimmed);
            if (url.isValid())
                urls.append(url);
        }
        // onDrop is not called for a list without a valid URL; such a drop is reported as failed.
        // The position is that of the last position message.
        taken = !urls.isEmpty() && onDrop(urls, drag_->root);
    }
    xcb_client_message_event_t finished{};
    finished.response_type = XCB_CLIENT_MESSAGE;
    finished.format = 32;
    finished.window = drag_->source;
    finished.type = atom("XdndFinished");
    finished.data.data32[0] = window_;
    finished.data.data32[1] = taken ? 1u : 0u;
    finished.data.data32[2] = taken && drag_->answer ? actionAtom(*drag_->answer) : XCB_NONE;
    xcb_send_event(connection_.get(), 0, drag_->source, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&finished));
    xcb_delete_property(connection_.get(), window_, atom("PINDLE_DROP"));
    xcb_flush(connection_.get());
    // Cleared only after the reply has used its source and answer, but before the callback, so
    // that a hide() called from there finds no drag to end again.
    drag_.reset();
    if (onDragLeft)
        onDragLeft();
}

void X11InputCatcher::endDrag()
{
    // Remembered before the reset. A drag without files was never passed to onDragMoved, so its
    // end is not reported either.
    const bool files = drag_ && drag_->files;
    drag_.reset();
    if (files && onDragLeft)
        onDragLeft();
}

} // namespace pindle
