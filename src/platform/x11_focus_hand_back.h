#pragma once

#include "platform/x11_connection.h"

#include <cstdint>

namespace pindle {

// Remembers which window has the keyboard before one of our panels takes it,
// and gives it back later, so that keys posted afterwards (a paste) reach
// that window. With a window manager it asks the manager to activate the
// window, as a pager would; without one it moves the X input focus itself.
class X11FocusHandBack
{
public:
    X11FocusHandBack();

    bool isConnected() const { return connection_.isOpen(); }

    // Reads the window in front now; 0 when there is none.
    uint32_t remember();
    uint32_t rememberedWindow() const { return window_; }
    // Gives the keyboard back to the remembered window; false when there is
    // none or the display is gone.
    bool handBack();

    // The window the window manager calls active, else the focus window.
    uint32_t currentWindow();

private:
    bool hasWindowManager();

    x11::Connection connection_;
    uint32_t window_ = 0;
};

} // namespace pindle
