#pragma once

#include <QtGui/qwindowdefs.h>

#include <cstdint>

namespace pindle::x11 {

// A window that covers a whole display above everything else, on every
// desktop, without a task bar or pager entry. It stays an ordinary managed
// window (no override-redirect) and never grabs the keyboard or pointer, so
// the window manager's own keys still work, a screen locker still covers it
// and dialogs made transient for it still stack above it.
//
// Before the window is mapped: writes the states the window manager reads
// when it manages it (_NET_WM_STATE full screen, above, sticky, skip task
// bar and pager, merged with what is there), every desktop, and the user
// time of the input that asked for it, so that focus-stealing prevention
// lets it take the keyboard. A user time of 0 (not known) is left to Qt.
void prepareFullScreenWindow(WId window, uint32_t userTime);

// After the window is mapped: the same states asked of the window manager
// as requests (some take nothing else from a mapped window), then the
// keyboard: with a window manager an activation request carrying the user
// time, without one the input focus set directly. Nothing here waits on
// another client.
void showFullScreenWindow(WId window, uint32_t userTime);

// Raises the window and gives it the keyboard again (after a dialog), the
// way `showFullScreenWindow` does.
void activateWindow(WId window, uint32_t userTime);

// Writes _NET_WM_USER_TIME where the window manager reads it: on the
// window's _NET_WM_USER_TIME_WINDOW when it names one, else on the window.
void setUserTime(WId window, uint32_t userTime);

// Whether a window manager that follows the desktop hints runs.
bool hasWindowManager();

} // namespace pindle::x11
