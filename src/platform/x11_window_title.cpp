/*
 * Writes the title into both window name properties itself, replacing the text Qt put there.
 */
#include "platform/x11_window_title.h"

#include "platform/x11_connection.h"

#include <QWindow>

#include <xcb/xcb.h>

namespace pindle {

void setExactWindowTitle(QWindow* window, const QString& title)
{
    xcb_connection_t* connection = x11::qtConnection();
    // The handle is null until the native window exists. It is checked before winId(), which would
    // otherwise create that window.
    if (!connection || !window || !window->handle())
        return;
    const auto id = static_cast<xcb_window_t>(window->winId());
    const QByteArray utf8 = title.toUtf8();
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, x11::atom(connection, "_NET_WM_NAME"),
                        x11::atom(connection, "UTF8_STRING"), 8, static_cast<uint32_t>(utf8.size()), utf8.constData());
    // This older property takes Latin-1 only, so other characters survive just in the UTF-8 one.
    const QByteArray latin1 = title.toLatin1();
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<uint32_t>(latin1.size()), latin1.constData());
    xcb_flush(connection);
}

} // namespace pindle
