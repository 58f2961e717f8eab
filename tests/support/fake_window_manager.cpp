/*
 * Writes the window and root properties by which X clients learn which app a window belongs to and
 * which window is active. The methods send their requests over one connection of their own and
 * flush them, which hands them to the server without waiting. A test that needs them carried out
 * calls sync() afterwards. Window ids hold for the whole server, so the setters work on windows
 * made by other connections too.
 */
#include "support/fake_window_manager.h"

#include <QTest>
#include <QWidget>

#include <xcb/xcb.h>

namespace pindle::testing {

uint32_t FakeWindowManager::window(const QByteArray& instance, const QByteArray& className, const QByteArray& gtkId,
                                   quint32 pid)
{
    xcb_connection_t* connection = connection_.get();
    const xcb_window_t window = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, connection_.root(), 0, 0, 10, 10, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    setWindowClass(window, instance, className);
    // Left unset rather than set to an empty value, so a test can have a window without the
    // property. The same goes for a pid of 0.
    if (!gtkId.isEmpty())
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, x11::atom(connection, "_GTK_APPLICATION_ID"),
                            x11::atom(connection, "UTF8_STRING"), 8, gtkId.size(), gtkId.constData());
    if (pid)
        setProcessId(window, pid);
    xcb_flush(connection);
    return window;
}

void FakeWindowManager::setWindowClass(uint32_t window, const QByteArray& instance, const QByteArray& className)
{
    // WM_CLASS is two strings in a row, each closed by a zero byte: "ed" and "Ed" give the 6 bytes
    // ed, 0, Ed, 0.
    const QByteArray wmClass = instance + '\0' + className + '\0';
    xcb_change_property(connection_.get(), XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        wmClass.size(), wmClass.constData());
    xcb_flush(connection_.get());
}

void FakeWindowManager::setProcessId(uint32_t window, quint32 pid)
{
    xcb_change_property(connection_.get(), XCB_PROP_MODE_REPLACE, window, x11::atom(connection_.get(), "_NET_WM_PID"),
                        XCB_ATOM_CARDINAL, 32, 1, &pid);
    xcb_flush(connection_.get());
}

void FakeWindowManager::setWindowType(uint32_t window, const char* type)
{
    // The property holds the type's atom, not its name, so the name is looked up first.
    const uint32_t atom = x11::atom(connection_.get(), type);
    xcb_change_property(connection_.get(), XCB_PROP_MODE_REPLACE, window,
                        x11::atom(connection_.get(), "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &atom);
    xcb_flush(connection_.get());
}

void FakeWindowManager::setClientList(const QList<uint32_t>& windows)
{
    // The length counts 32-bit items, not bytes: three windows give 3. An empty list leaves the
    // property present with no items.
    xcb_change_property(connection_.get(), XCB_PROP_MODE_REPLACE, connection_.root(),
                        x11::atom(connection_.get(), "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 32,
                        uint32_t(windows.size()), windows.constData());
    xcb_flush(connection_.get());
}

void FakeWindowManager::sync()
{
    x11::sync(connection_.get());
}

void FakeWindowManager::activate(uint32_t window)
{
    // Only states which window is active; neither the keyboard focus nor the stacking changes.
    xcb_change_property(connection_.get(), XCB_PROP_MODE_REPLACE, connection_.root(),
                        x11::atom(connection_.get(), "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 32, 1, &window);
    xcb_flush(connection_.get());
}

bool FakeWindowManager::showInFront(QWidget& window, const QByteArray& instance, const QByteArray& className)
{
    window.show();
    window.activateWindow();
    // Until Qt reports the window active nothing is written, so after a false result the class and
    // the root's active window are as they were.
    if (!QTest::qWaitForWindowActive(&window))
        return false;
    setWindowClass(uint32_t(window.winId()), instance, className);
    activate(uint32_t(window.winId()));
    return true;
}

} // namespace pindle::testing
