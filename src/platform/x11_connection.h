#pragma once

// Small pieces that every X11 layer needs: connecting, replies that free
// themselves, atoms and key codes.

#include <QByteArray>

#include <cstdint>
#include <cstdlib>
#include <memory>

struct xcb_connection_t;
struct xcb_screen_t;

namespace pindle::x11 {

struct FreeDeleter
{
    void operator()(void* pointer) const { std::free(pointer); }
};
// An xcb reply or event, freed when it goes out of scope.
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// A private connection to the display, closed on destruction. Layers that
// must not disturb Qt's own connection (event masks, grabs, waits) use one.
class Connection
{
public:
    // The given display, or $DISPLAY when none is given.
    explicit Connection(const QByteArray& displayName = {});
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool isOpen() const { return connection_ != nullptr; }
    xcb_connection_t* get() const { return connection_; }
    const xcb_screen_t* screen() const { return screen_; }
    uint32_t root() const;

private:
    xcb_connection_t* connection_ = nullptr;
    const xcb_screen_t* screen_ = nullptr;
};

// Qt's own connection, when this is a GUI program on X11; otherwise null.
xcb_connection_t* qtConnection();

uint32_t atom(xcb_connection_t* connection, const char* name);

// The window a WINDOW-typed property of `window` names; 0 when it is unset or
// of another type.
uint32_t windowProperty(xcb_connection_t* connection, uint32_t window, uint32_t property);

// The check window of the window manager that runs: the window the root's
// _NET_SUPPORTING_WM_CHECK names, when that window names itself the same way.
// 0 when none runs: one that quit may leave the root's property behind,
// naming a window that is gone or that another program now owns.
uint32_t windowManagerCheck(xcb_connection_t* connection, uint32_t root);

// Asks the window manager, by a client message to the first screen's root,
// to do `type` for `window` with `data`; nothing happens without one.
void sendToRoot(xcb_connection_t* connection, uint32_t window, uint32_t type, const uint32_t (&data)[5]);

// Waits until the server has carried out every request sent so far on the
// connection. False when the connection failed.
bool sync(xcb_connection_t* connection);

// The key code that types the keysym in the current keyboard map, preferring
// one that does so without Shift; 0 when none does. The map is read each
// time, since the user may switch layouts.
uint8_t keycodeForKeysym(xcb_connection_t* connection, uint32_t keysym);

} // namespace pindle::x11
