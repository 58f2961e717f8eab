#pragma once

#include <QtGui/qwindowdefs.h>

namespace pindle::x11 {

// Asks the window manager to show a top-level window on every desktop, above
// ordinary windows, and to leave it out of the task bar and window cycling.
// Call before showing (the window manager reads the hints when it maps the
// window) and again after (for a window manager that takes them only as
// requests). Does nothing off X11.
void keepOnAllDesktops(WId window, bool mapped);

} // namespace pindle::x11
