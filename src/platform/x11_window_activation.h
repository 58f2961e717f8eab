#pragma once

#include <QString>

#include <optional>

namespace pindle {

// Bringing another program's window forward and asking about the keyboard,
// on a private connection to the display.
class X11WindowActivation
{
public:
    // Asks the window manager (_NET_ACTIVE_WINDOW) to activate the window of
    // the process, or of its nearest ancestor that has one (a terminal
    // emulator for a program that runs inside it). False without a display
    // or when no window is found.
    static bool activateProcess(qint64 pid, const QString& procRoot = QStringLiteral("/proc"));

    // The process of a running application with that identifier (desktop-file
    // id, or its window class where it has none), from the window manager's
    // list of windows.
    static std::optional<qint64> processOfApplication(const QString& identifier);

    // The process of the active window (_NET_WM_PID of _NET_ACTIVE_WINDOW).
    static std::optional<qint64> activeProcess();

    // Whether a program may type into other windows now: a display with XTest,
    // and the keyboard not held by someone else (a screen locker, a password
    // prompt), found by trying to take it for a moment.
    static bool isKeyboardFree();
};

} // namespace pindle
