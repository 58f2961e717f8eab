/*
 * Lists the applications behind the window ids in the root window's client list. Four properties
 * are requested for each id, the replies are read in the same order, and windows of a type other
 * than normal are skipped. It uses Qt's X connection, or one opened for this call alone when there
 * is none.
 */
#include "platform/running_apps.h"

#include "platform/x11_active_window.h"
#include "platform/x11_connection.h"

#include <xcb/xcb.h>

#include <cstring>
#include <optional>

namespace pindle {

namespace {

QList<quint32> atoms(const QByteArray& bytes)
{
    QList<quint32> values;
    // A tail shorter than four bytes is dropped: 10 bytes give two values.
    for (qsizetype at = 0; at + 4 <= bytes.size(); at += 4) {
        quint32 value = 0;
        std::memcpy(&value, bytes.constData() + at, sizeof value);
        values << value;
    }
    return values;
}

} // namespace

QList<ActiveApplication> X11RunningApps::runningApps()
{
    QList<ActiveApplication> apps;
    xcb_connection_t* connection = x11::qtConnection();
    // Declared out here because the raw pointer taken from it is used until the function returns.
    std::optional<x11::Connection> own;
    if (!connection) {
        own.emplace();
        if (!own->isOpen())
            return apps;
        connection = own->get();
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return apps;
    const quint32 clientList = x11::atom(connection, "_NET_CLIENT_LIST");
    const quint32 windowType = x11::atom(connection, "_NET_WM_WINDOW_TYPE");
    const quint32 normalType = x11::atom(connection, "_NET_WM_WINDOW_TYPE_NORMAL");
    const quint32 gtkId = x11::atom(connection, "_GTK_APPLICATION_ID");
    const quint32 utf8 = x11::atom(connection, "UTF8_STRING");
    const quint32 pid = x11::atom(connection, "_NET_WM_PID");
    const QList<quint32> windows = atoms(
        X11ActiveWindowWatcher::windowPropertyBytes(connection, screen->root, clientList, XCB_ATOM_WINDOW));

    // Every question is sent before the first answer is read: one round
    // trip for the whole list, not four per window.
    struct Asked
    {
        xcb_get_property_cookie_t type, wmClass, gtk, process;
    };
    const auto ask = [connection](quint32 window, quint32 name, quint32 kind) {
        // The length counts 32-bit units, so at most 16384 bytes of a property are read.
        return xcb_get_property(connection, 0, window, name, kind, 0, 4096);
    };
    QList<Asked> asked;
    asked.reserve(windows.size());
    for (const quint32 window : windows) {
        asked.append({ask(window, windowType, XCB_ATOM_ATOM), ask(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING),
                      ask(window, gtkId, utf8), ask(window, pid, XCB_ATOM_CARDINAL)});
    }
    const auto answer = [connection](xcb_get_property_cookie_t cookie) {
        x11::Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, cookie, nullptr));
        // No reply means the request failed, type none that the property is not set; both give
        // empty bytes.
        if (!reply || reply->type == XCB_ATOM_NONE)
            return QByteArray();
        return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                          xcb_get_property_value_length(reply.get()));
    };
    for (const Asked& each : asked) {
        // All four replies are taken before any window is skipped, since one left unread would
        // stay queued in the connection. Only the first type listed decides.
        const QList<quint32> types = atoms(answer(each.type));
        const QByteArray wmClass = answer(each.wmClass);
        const QByteArray gtk = answer(each.gtk);
        const QByteArray process = answer(each.process);
        // A window without a type is a normal one; docks, panels, dialogs
        // and the desktop are no apps to pick.
        if (!types.isEmpty() && types.first() != normalType)
            continue;
        const ActiveApplication app = X11ActiveWindowWatcher::describeProperties(wmClass, gtk, process);
        // Nothing is merged here: an application with two listed windows is added twice.
        if (app.isValid())
            apps << app;
    }
    return apps;
}

} // namespace pindle
