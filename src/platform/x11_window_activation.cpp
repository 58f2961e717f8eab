/*
 * Finds windows by their process or application and asks the window manager to act on them. Each
 * public call opens its own connection and holds it until it returns, so the calls share no state
 * and none depends on another having run. The lookups start from the window manager's client list
 * and match on the process id each window states about itself. A window that states none cannot be
 * found here.
 */
#include "platform/x11_window_activation.h"

#include "platform/process_terminal.h"
#include "platform/x11_active_window.h"
#include "platform/x11_connection.h"

#include <QHash>
#include <QList>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstring>

namespace pindle {

namespace {

using x11::Reply;

// The length counts 32-bit units, so the default of 4096 reads at most 16 KiB and a longer value
// is cut there. A missing property, a failed request and a property of another type all come back
// as empty bytes.
QByteArray property(xcb_connection_t* connection, uint32_t window, uint32_t name, uint32_t type, uint32_t length = 4096)
{
    Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, name, type, 0, length), nullptr));
    if (!reply || reply->type == XCB_ATOM_NONE)
        return {};
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

QList<uint32_t> clientWindows(const x11::Connection& connection)
{
    const QByteArray list =
        property(connection.get(), connection.root(), x11::atom(connection.get(), "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 65536);
    QList<uint32_t> windows;
    // Items are four bytes each, copied out with memcpy because the byte array promises no
    // alignment for uint32_t. An incomplete item at the end is ignored.
    for (qsizetype i = 0; i + 4 <= list.size(); i += 4) {
        uint32_t window = 0;
        std::memcpy(&window, list.constData() + i, 4);
        windows.append(window);
    }
    return windows;
}

// Gives 0 when the window does not state a process, which callers take as unknown.
qint64 windowPid(const x11::Connection& connection, uint32_t window, uint32_t pidAtom)
{
    const QByteArray bytes = property(connection.get(), window, pidAtom, XCB_ATOM_CARDINAL, 1);
    if (bytes.size() < 4)
        return 0;
    uint32_t pid = 0;
    std::memcpy(&pid, bytes.constData(), 4);
    return pid;
}

} // namespace

bool X11WindowActivation::activateProcess(qint64 pid, const QString& procRoot)
{
    if (pid <= 0)
        return false;
    x11::Connection connection;
    if (!connection.isOpen())
        return false;
    const uint32_t pidAtom = x11::atom(connection.get(), "_NET_WM_PID");
    QHash<qint64, uint32_t> windowByPid;
    for (const uint32_t window : clientWindows(connection)) {
        const qint64 owner = windowPid(connection, window, pidAtom);
        // A process may have several windows; the first one in the list is kept.
        if (owner > 0 && !windowByPid.contains(owner))
            windowByPid.insert(owner, window);
    }
    uint32_t target = 0;
    // Climbs from the process to its parents until one has a window. If shell 300 has none and its
    // parent, terminal 200, has one, the second round finds the window of 200. The climb stops
    // before process 1, so that one is never looked up.
    for (qint64 current = pid; current > 1 && !target;) {
        target = windowByPid.value(current);
        if (target)
            break;
        const std::optional<ProcessTerminal> process = readProcessTerminal(current, procRoot);
        // An unreadable process ends the search, and so does one that names itself as its parent,
        // which would otherwise loop forever.
        if (!process || process->parentPid == current)
            break;
        current = process->parentPid;
    }
    if (!target)
        return false;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = target;
    message.type = x11::atom(connection.get(), "_NET_ACTIVE_WINDOW");
    message.data.data32[0] = 2; // asked for by the user, through a tool acting for them
    message.data.data32[1] = XCB_CURRENT_TIME;
    // The message names the target window but goes to the root, with the two masks that deliver it
    // to the window manager.
    xcb_send_event(connection.get(), 0, connection.root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    // Has no effect on a window that is already mapped; it matters for one that is currently
    // unmapped.
    xcb_map_window(connection.get(), target);
    // Waits for the server to carry the requests out: a server that finds
    // the connection closed before it got to them drops them, and a busy
    // one often does.
    return x11::sync(connection.get());
}

std::optional<qint64> X11WindowActivation::processOfApplication(const QString& identifier)
{
    if (identifier.isEmpty())
        return std::nullopt;
    x11::Connection connection;
    if (!connection.isOpen())
        return std::nullopt;
    const uint32_t pidAtom = x11::atom(connection.get(), "_NET_WM_PID");
    const uint32_t gtkAtom = x11::atom(connection.get(), "_GTK_APPLICATION_ID");
    const uint32_t utf8Atom = x11::atom(connection.get(), "UTF8_STRING");
    for (const uint32_t window : clientWindows(connection)) {
        const qint64 pid = windowPid(connection, window, pidAtom);
        if (pid <= 0)
            continue;
        // WM_CLASS holds two strings, each ended by a null byte: "xterm\0XTerm\0" splits into
        // "xterm", "XTerm" and an empty rest. value() gives an empty string for a part that is not
        // there.
        const QList<QByteArray> wmClass = property(connection.get(), window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).split('\0');
        // Goes through the watcher's own describe(), so an identifier is compared with one built
        // by the same rule.
        const ActiveApplication application = X11ActiveWindowWatcher::describe(
            QString::fromUtf8(property(connection.get(), window, gtkAtom, utf8Atom)),
            QString::fromLocal8Bit(wmClass.value(0)), QString::fromLocal8Bit(wmClass.value(1)), pid);
        if (application.identifier == identifier)
            return pid;
    }
    return std::nullopt;
}

std::optional<qint64> X11WindowActivation::activeProcess()
{
    x11::Connection connection;
    if (!connection.isOpen())
        return std::nullopt;
    const QByteArray active =
        property(connection.get(), connection.root(), x11::atom(connection.get(), "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 1);
    if (active.size() < 4)
        return std::nullopt;
    uint32_t window = 0;
    std::memcpy(&window, active.constData(), 4);
    // Window 0 means that no window is active, so it is not asked for a process.
    const qint64 pid = window ? windowPid(connection, window, x11::atom(connection.get(), "_NET_WM_PID")) : 0;
    if (pid <= 0)
        return std::nullopt;
    return pid;
}

bool X11WindowActivation::isKeyboardFree()
{
    x11::Connection connection;
    if (!connection.isOpen())
        return false;
    // This data belongs to the connection and must not be freed, unlike the replies held in Reply.
    const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(connection.get(), &xcb_test_id);
    if (!xtest || !xtest->present)
        return false;
    Reply<xcb_grab_keyboard_reply_t> grab(xcb_grab_keyboard_reply(
        connection.get(),
        xcb_grab_keyboard(connection.get(), 0, connection.root(), XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC,
                          XCB_GRAB_MODE_ASYNC),
        nullptr));
    // Another client's grab gives a different status. A missing reply also counts as not free.
    const bool free = grab && grab->status == XCB_GRAB_STATUS_SUCCESS;
    // Given back at once, since a grab that stayed would keep keys from other programs until the
    // connection closed.
    if (free)
        xcb_ungrab_keyboard(connection.get(), XCB_CURRENT_TIME);
    xcb_flush(connection.get());
    return free;
}

} // namespace pindle
