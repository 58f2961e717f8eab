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
    const QList<quint32> windows = atoms(
        X11ActiveWindowWatcher::windowPropertyBytes(connection, screen->root, clientList, XCB_ATOM_WINDOW));
    for (const quint32 window : windows) {
        const QList<quint32> types =
            atoms(X11ActiveWindowWatcher::windowPropertyBytes(connection, window, windowType, XCB_ATOM_ATOM));
        // A window without a type is a normal one; docks, panels, dialogs
        // and the desktop are no apps to pick.
        if (!types.isEmpty() && types.first() != normalType)
            continue;
        const ActiveApplication app = X11ActiveWindowWatcher::describeWindow(connection, window);
        if (app.isValid())
            apps << app;
    }
    return apps;
}

} // namespace pindle
