#pragma once

namespace pindle {

// Whether Caps Lock is locked on, read from the X server's keyboard state
// (XKB) over the application's own X connection. False when the application
// does not run on X11 or the server has no XKB.
bool readX11CapsLock();

} // namespace pindle
