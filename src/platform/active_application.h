#pragma once

#include <QString>

namespace pindle {

// An application as X11 shows it through its active window.
struct ActiveApplication
{
    // What identifies the app across windows and runs, in the way the ignore
    // list names apps: its desktop-file id when the window says which
    // (_GTK_APPLICATION_ID, or a desktop file whose StartupWMClass or name
    // matches), else the class part of WM_CLASS.
    QString identifier;
    QString name;       // the desktop file's Name, else the WM_CLASS class
    QString wmClass;    // WM_CLASS class part, e.g. "KeePassXC"
    QString wmInstance; // WM_CLASS instance part, e.g. "keepassxc"
    qint64 processId = 0; // _NET_WM_PID, 0 when the window does not say

    bool isValid() const { return !identifier.isEmpty(); }
    bool operator==(const ActiveApplication&) const = default;
};

} // namespace pindle
