#pragma once

#include "platform/x11_connection.h"

#include <QByteArray>
#include <QList>

#include <cstdint>

class QWidget;

namespace pindle::testing {

// Plays the window manager's part on an X display that has none (Xvfb):
// makes windows that say which app they belong to, and sets the root
// window's _NET_ACTIVE_WINDOW as a window manager does when a window comes
// to the front. Has its own connection.
class FakeWindowManager
{
public:

    // A small unmapped window with WM_CLASS, and _GTK_APPLICATION_ID and
    // _NET_WM_PID when given.
    uint32_t window(const QByteArray& instance, const QByteArray& className, const QByteArray& gtkId = {},
                    quint32 pid = 0);
    // Sets WM_CLASS on any window, for instance one of this process's own.
    void setWindowClass(uint32_t window, const QByteArray& instance, const QByteArray& className);
    void setProcessId(uint32_t window, quint32 pid);
    void activate(uint32_t window);
    // The window's _NET_WM_WINDOW_TYPE, by the type's atom name.
    void setWindowType(uint32_t window, const char* type);
    // The root's _NET_CLIENT_LIST, as a window manager keeps it (kept
    // properties put it back afterwards).
    void setClientList(const QList<uint32_t>& windows);
    // Waits until the server has carried out what was sent.
    void sync();

    // Shows one of this process's windows, gives it the keyboard, and makes it
    // the active window as the given app, as when the user clicks into an
    // editor. False when the window never became active.
    bool showInFront(QWidget& window, const QByteArray& instance, const QByteArray& className);

private:
    x11::Connection connection_;
};

} // namespace pindle::testing
