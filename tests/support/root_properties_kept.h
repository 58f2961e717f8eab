#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>

#include <xcb/xcb.h>

namespace pindle::testing {

// The root window's properties, put back as they were when this goes: a
// window manager that ends leaves its own behind (_NET_SUPPORTING_WM_CHECK
// and more), and later tests on the same display must not take it for one
// that still runs. Declare it before the window manager's process.
class RootPropertiesKept
{
public:
    RootPropertiesKept();
    ~RootPropertiesKept();
    RootPropertiesKept(const RootPropertiesKept&) = delete;
    RootPropertiesKept& operator=(const RootPropertiesKept&) = delete;

private:
    struct Value
    {
        xcb_atom_t type;
        uint8_t format;
        QByteArray bytes;
    };
    QList<xcb_atom_t> list();

    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
    QHash<xcb_atom_t, Value> kept_;
};

} // namespace pindle::testing
