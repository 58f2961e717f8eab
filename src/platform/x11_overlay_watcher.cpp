/*
 * Keeps an overlay window informed about its X display and in its place in the window stack. The
 * watcher selects events on the root window over its own connection; a socket notifier drains
 * them, and the cached compositor and window manager state is read again and compared before a
 * change is signalled. The free functions below mostly use Qt's connection and ask the server
 * afresh on each call. They share one list of windows that belong above the overlay, which
 * setAboveOverlay fills and both the raising and the checking functions consult.
 */
#include "platform/x11_overlay_watcher.h"

#include <QList>
#include <QSocketNotifier>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <algorithm>

namespace pindle {

namespace {

// Finds the index of the screen whose root this connection uses, by walking the screens in the
// server's setup data; 0 when none matches.
int screenNumber(const x11::Connection& connection)
{
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
    for (int i = 0; screens.rem; ++i, xcb_screen_next(&screens))
        if (screens.data->root == connection.root())
            return i;
    return 0;
}

} // namespace

// Without a connection the object stays at its defaults: no notifier, no compositor, no window
// manager.
X11OverlayWatcher::X11OverlayWatcher(QObject* parent) : QObject(parent)
{
    if (!connection_.isOpen())
        return;
    xcb_connection_t* c = connection_.get();
    // The compositor's selection is named per screen: _NET_WM_CM_S0 on the first.
    const QByteArray selection = "_NET_WM_CM_S" + QByteArray::number(screenNumber(connection_));
    compositorSelection_ = x11::atom(c, selection.constData());
    wmCheckAtom_ = x11::atom(c, "_NET_SUPPORTING_WM_CHECK");
    activeWindowAtom_ = x11::atom(c, "_NET_ACTIVE_WINDOW");

    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (xfixes && xfixes->present) {
        // XFixes expects a client to negotiate the version before it makes other requests. If that
        // fails, hasXFixes_ stays false and a compositor change is noticed only through poll().
        x11::Reply<xcb_xfixes_query_version_reply_t> version(xcb_xfixes_query_version_reply(
            c, xcb_xfixes_query_version(c, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION), nullptr));
        if (version) {
            hasXFixes_ = true;
            xfixesFirstEvent_ = xfixes->first_event;
            xcb_xfixes_select_selection_input(c, connection_.root(), compositorSelection_,
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
                                                  | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                                                  | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        }
    }
    // Property changes on the root (a window manager announcing itself) and
    // its children coming and going or moving in the stack. Several clients
    // may listen to these; only redirection is exclusive.
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, connection_.root(), XCB_CW_EVENT_MASK, &mask);
    // The starting state is read after the events are selected, so a change that falls between the
    // two still arrives as an event.
    compositing_ = readCompositing();
    windowManager_ = readWindowManager();
    xcb_flush(c);

    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &X11OverlayWatcher::readEvents);
}

// The notifier watches the connection's descriptor, so it goes first, while that is still open.
X11OverlayWatcher::~X11OverlayWatcher()
{
    // The event selections end with the connection.
    notifier_.reset();
}

// A compositor runs exactly when somebody owns the selection; a failed request counts as none.
bool X11OverlayWatcher::readCompositing()
{
    xcb_connection_t* c = connection_.get();
    x11::Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, compositorSelection_), nullptr));
    return owner && owner->owner != XCB_NONE;
}

uint32_t X11OverlayWatcher::readWindowManager()
{
    return x11::windowManagerCheck(connection_.get(), connection_.root());
}

// Drains waiting events first, then compares both states whether or not an event came. What
// readEvents has already reported is in the cached values by then, so it isn't signalled twice.
void X11OverlayWatcher::poll()
{
    if (!connection_.isOpen())
        return;
    readEvents();
    const bool compositing = readCompositing();
    if (compositing != compositing_) {
        compositing_ = compositing;
        Q_EMIT compositingChanged(compositing_);
    }
    const uint32_t manager = readWindowManager();
    if (manager != windowManager_) {
        windowManager_ = manager;
        Q_EMIT windowManagerChanged();
    }
}

// Empties the queue into three flags before acting, so a burst of events leads to at most one
// signal of each kind. The cached value is updated before its signal goes out, so a slot that asks
// the watcher sees the new state.
void X11OverlayWatcher::readEvents()
{
    xcb_connection_t* c = connection_.get();
    if (!c)
        return;
    bool selectionNews = false;
    bool managerNews = false;
    bool restacked = false;
    while (x11::Reply<xcb_generic_event_t> event{xcb_poll_for_event(c)}) {
        // The top bit marks events sent by another client; masking it off leaves the plain event
        // number.
        const uint8_t type = event->response_type & 0x7f;
        if (hasXFixes_ && type == xfixesFirstEvent_ + XCB_XFIXES_SELECTION_NOTIFY) {
            selectionNews = true;
        } else if (type == XCB_PROPERTY_NOTIFY) {
            const auto* property = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
            if (property->atom == wmCheckAtom_)
                managerNews = true;
            else if (property->atom == activeWindowAtom_)
                restacked = true;
        } else if (type == XCB_MAP_NOTIFY) {
            const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event.get());
            if (!map->override_redirect && map->window != ownWindow_)
                restacked = true;
        } else if (type == XCB_CONFIGURE_NOTIFY) {
            // Moves and resizes arrive as this event too, so windowsRestacked means the order may
            // have changed, not that it did.
            const auto* configure = reinterpret_cast<const xcb_configure_notify_event_t*>(event.get());
            if (!configure->override_redirect && configure->window != ownWindow_)
                restacked = true;
        } else if (type == XCB_REPARENT_NOTIFY) {
            // A window manager taking over frames its windows anew.
            managerNews = true;
        }
    }
    // A closed socket stays readable and would wake the notifier without end. The flags gathered
    // so far are dropped, since the server can't be asked any more.
    if (xcb_connection_has_error(c)) {
        notifier_.reset();
        return;
    }
    // The event is just a hint: the owner is read again, so a compositor replaced by another
    // before this point causes no signal.
    if (selectionNews) {
        const bool compositing = readCompositing();
        if (compositing != compositing_) {
            compositing_ = compositing;
            Q_EMIT compositingChanged(compositing_);
        }
    }
    if (managerNews) {
        const uint32_t manager = readWindowManager();
        if (manager != windowManager_) {
            windowManager_ = manager;
            Q_EMIT windowManagerChanged();
        }
    }
    if (restacked)
        Q_EMIT windowsRestacked();
}

namespace x11 {

namespace {

// One list for the whole process, in the order the windows were set. It holds the windows
// themselves, not their frames, which may change; shownAbove looks those up each time.
QList<uint32_t>& windowsAboveOverlay()
{
    static QList<uint32_t> windows;
    return windows;
}

uint32_t rootOf(xcb_connection_t* c)
{
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

// The root's children, bottom first.
QList<uint32_t> stackingOrder(xcb_connection_t* c)
{
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, rootOf(c)), nullptr));
    if (!tree)
        return {};
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    return QList<uint32_t>(children, children + xcb_query_tree_children_length(tree.get()));
}

// The root's child that holds the window: the window itself, or the frame a
// window manager put it in; 0 when it is gone.
uint32_t topLevelOf(xcb_connection_t* c, uint32_t window)
{
    // Climbs one parent per turn: for a client inside a frame, the first turn moves to the frame
    // and the second finds the root as its parent and returns the frame. The limit of 8 bounds the
    // round trips; a window nested deeper counts as gone.
    for (int depth = 0; depth < 8; ++depth) {
        Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
        if (!tree)
            return 0;
        if (tree->parent == tree->root)
            return window;
        window = tree->parent;
    }
    return 0;
}

// The top levels of the windows set above the overlay that are shown, in
// stacking order.
QList<uint32_t> shownAbove(xcb_connection_t* c, const QList<uint32_t>& order)
{
    QList<uint32_t> tops;
    for (uint32_t window : windowsAboveOverlay()) {
        Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        // Two listed windows inside the same frame give one entry.
        if (const uint32_t top = topLevelOf(c, window); top && !tops.contains(top))
            tops.append(top);
    }
    // The list is in the order of the calls, so it is sorted to match the stack, lowest first;
    // raiseOverlay relies on that. A top level missing from the order gets index -1 and sorts
    // first.
    std::sort(tops.begin(), tops.end(), [&](uint32_t a, uint32_t b) { return order.indexOf(a) < order.indexOf(b); });
    return tops;
}

// A sibling of 0 means relative to the whole stack. The sibling field must then be left out, as
// the server would reject 0 as a window.
void restack(xcb_connection_t* c, uint32_t window, uint32_t sibling, uint32_t mode)
{
    if (sibling) {
        const uint32_t values[] = {sibling, mode};
        xcb_configure_window(c, window, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
    } else {
        xcb_configure_window(c, window, XCB_CONFIG_WINDOW_STACK_MODE, &mode);
    }
}

} // namespace

// Removing first prevents duplicates when a window is set twice. Nothing is restacked here; the
// change shows at the next raiseOverlay.
void setAboveOverlay(uint32_t window, bool above)
{
    QList<uint32_t>& windows = windowsAboveOverlay();
    windows.removeAll(window);
    if (above && window)
        windows.append(window);
}

void raiseOverlay(uint32_t overlay)
{
    xcb_connection_t* c = qtConnection();
    if (!c || !overlay)
        return;
    const QList<uint32_t> above = shownAbove(c, stackingOrder(c));
    if (above.isEmpty()) {
        restack(c, overlay, 0, XCB_STACK_MODE_ABOVE);
    } else if (windowManagerCheck(c, rootOf(c))) {
        // The manager keeps them over other windows: right under the lowest.
        restack(c, overlay, above.first(), XCB_STACK_MODE_BELOW);
    } else {
        // Nobody else stacks them: on top, then they go over it again.
        restack(c, overlay, 0, XCB_STACK_MODE_ABOVE);
        // Goes from lowest to highest, each to the very top, which keeps their order: with A below
        // B the stack ends as overlay, A, B.
        for (uint32_t window : above)
            restack(c, window, 0, XCB_STACK_MODE_ABOVE);
    }
    xcb_flush(c);
}

namespace {

// Whether the window puts anything on the screen: mapped, and not one that
// only takes input.
bool showsAnything(xcb_connection_t* c, uint32_t window)
{
    Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE
           && attributes->_class != XCB_WINDOW_CLASS_INPUT_ONLY;
}

// Walks the stack from the bottom and fails on the first window on the wrong side of the overlay.
// With the order 10, 20, 30, 40, overlay 20, companion 30 and 40 set above, the answer is true; an
// unrelated 50 on top makes it false, unless seenOnly is set and 50 shows nothing.
bool isOnTop(uint32_t overlay, uint32_t companion, bool seenOnly)
{
    xcb_connection_t* c = qtConnection();
    if (!c || !overlay)
        return false;
    const QList<uint32_t> order = stackingOrder(c);
    const qsizetype at = order.indexOf(overlay);
    // The order holds the root's children, so an overlay that is gone or sits inside a frame is
    // not found.
    if (at < 0)
        return false;
    const QList<uint32_t> above = shownAbove(c, order);
    for (qsizetype i = 0; i < order.size(); ++i) {
        // Listed windows that are hidden are not in `above`, so over the overlay they are judged
        // like any other window.
        const bool ours = above.contains(order[i]);
        if (i < at && ours)
            return false;
        // showsAnything costs a round trip, so it comes last and runs just for windows the cheaper
        // tests leave over.
        if (i > at && !ours && order[i] != companion && (!seenOnly || showsAnything(c, order[i])))
            return false;
    }
    return true;
}

} // namespace

bool isOverlayOnTop(uint32_t overlay, uint32_t companion)
{
    return isOnTop(overlay, companion, false);
}

bool isOverlaySeenOnTop(uint32_t overlay, uint32_t companion)
{
    return isOnTop(overlay, companion, true);
}

void focusWindow(uint32_t window)
{
    xcb_connection_t* c = qtConnection();
    if (!c || !window)
        return;
    // If the window stops being viewable, the server hands the focus to its parent.
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
    xcb_flush(c);
}

void focusPointerRoot()
{
    xcb_connection_t* c = qtConnection();
    if (!c)
        return;
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_CURRENT_TIME);
    xcb_flush(c);
}

uint32_t focusedWindow()
{
    xcb_connection_t* c = qtConnection();
    if (!c)
        return 0;
    Reply<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    // None is 0 and PointerRoot is 1, so one comparison covers both values that name no window.
    if (!focus || focus->focus <= XCB_INPUT_FOCUS_POINTER_ROOT)
        return 0;
    return focus->focus;
}

bool focusOtherWindow(uint32_t window)
{
    if (!window)
        return false;
    Connection connection;
    if (!connection.isOpen())
        return false;
    xcb_connection_t* c = connection.get();
    Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    // The server refuses focus for a window that isn't viewable, so this is checked first.
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
        return false;
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
    // Requests are handled in order, so this reply shows the focus after the request above. It
    // confirms the result and also pushes that request out before the connection closes.
    Reply<xcb_get_input_focus_reply_t> sync(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    return sync && sync->focus == window;
}

// Writes the properties straight onto the window, replacing any earlier values, and sends no
// message to the window manager.
void markAsOverlay(uint32_t window)
{
    xcb_connection_t* c = qtConnection();
    if (!c || !window)
        return;
    const uint32_t type = atom(c, "_NET_WM_WINDOW_TYPE");
    const uint32_t dock = atom(c, "_NET_WM_WINDOW_TYPE_DOCK");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, type, XCB_ATOM_ATOM, 32, 1, &dock);
    const uint32_t state = atom(c, "_NET_WM_STATE");
    const uint32_t states[] = {atom(c, "_NET_WM_STATE_ABOVE"), atom(c, "_NET_WM_STATE_STICKY"),
                               atom(c, "_NET_WM_STATE_SKIP_TASKBAR"), atom(c, "_NET_WM_STATE_SKIP_PAGER")};
    // The 4 is the number of atoms in `states` and must change with it.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32, 4, states);
    const uint32_t desktop = atom(c, "_NET_WM_DESKTOP");
    const uint32_t allDesktops = 0xFFFFFFFF;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, desktop, XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
    xcb_flush(c);
}

void stackUnder(uint32_t window, uint32_t other)
{
    xcb_connection_t* c = qtConnection();
    if (!c || !window || !other)
        return;
    uint32_t top = other;
    for (;;) {
        Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, top), nullptr));
        if (!tree)
            return;
        // Normally stops at the child of the root. A parent of none means `top` is the root
        // itself.
        if (tree->parent == tree->root || tree->parent == XCB_NONE)
            break;
        top = tree->parent;
    }
    // Here `other` is the window or lies inside it, and a window can't be its own sibling.
    if (top == window)
        return;
    // The frame may be replaced meanwhile: a refusal is no news for Qt.
    const uint32_t values[] = {top, XCB_STACK_MODE_BELOW};
    // The checked form brings an error back to this call instead of into Qt's event queue, at the
    // cost of a round trip; the wrapper then frees it.
    Reply<xcb_generic_error_t> error(xcb_request_check(
        c, xcb_configure_window_checked(c, window, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values)));
}

uint32_t fullScreenActiveWindow()
{
    xcb_connection_t* c = qtConnection();
    if (!c)
        return 0;
    const uint32_t active = windowProperty(c, rootOf(c), atom(c, "_NET_ACTIVE_WINDOW"));
    if (!active)
        return 0;
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, active, atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 32), nullptr));
    // A window without the property answers with format 0, which counts as not full-screen.
    if (!reply || reply->format != 32)
        return 0;
    const auto* states = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    const uint32_t fullScreen = atom(c, "_NET_WM_STATE_FULLSCREEN");
    // The length is in bytes and each atom takes four: 12 bytes are 3 states.
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    return std::find(states, states + count, fullScreen) != states + count ? active : 0;
}

} // namespace x11

} // namespace pindle
