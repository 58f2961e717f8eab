#include "support/fake_window_manager.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace pindle::testing {

FakeWindowManager::FakeWindowManager()
{
    connection_ = xcb_connect(nullptr, nullptr);
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
}

FakeWindowManager::~FakeWindowManager()
{
    xcb_disconnect(connection_);
}

uint32_t FakeWindowManager::window(const QByteArray& instance, const QByteArray& className, const QByteArray& gtkId,
                                   quint32 pid)
{
    const xcb_window_t window = xcb_generate_id(connection_);
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, root_, 0, 0, 10, 10, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    setWindowClass(window, instance, className);
    if (!gtkId.isEmpty())
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom("_GTK_APPLICATION_ID"),
                            atom("UTF8_STRING"), 8, gtkId.size(), gtkId.constData());
    if (pid)
        setProcessId(window, pid);
    xcb_flush(connection_);
    return window;
}

void FakeWindowManager::setWindowClass(uint32_t window, const QByteArray& instance, const QByteArray& className)
{
    const QByteArray wmClass = instance + '\0' + className + '\0';
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        wmClass.size(), wmClass.constData());
    xcb_flush(connection_);
}

void FakeWindowManager::setProcessId(uint32_t window, quint32 pid)
{
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1,
                        &pid);
    xcb_flush(connection_);
}

void FakeWindowManager::activate(uint32_t window)
{
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, root_, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 32, 1,
                        &window);
    xcb_flush(connection_);
}

uint32_t FakeWindowManager::atom(const char* name)
{
    auto* reply = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return value;
}

} // namespace pindle::testing
