#pragma once

#include <QString>

#include <functional>

namespace pindle {

// The text one key (stored shortcut key code) types with no modifier held,
// or an empty string when it types none. Shortcut labels ask a source like
// this; tests hand in their own.
using KeyTextSource = std::function<QString(quint32 keyCode)>;

// Reads the X server's current keyboard layout (the active group) each time it
// is called. Where there is no X display, the US layout stands in.
QString currentLayoutKeyText(quint32 keyCode);

// What the key types on a US layout.
QString usLayoutKeyText(quint32 keyCode);

} // namespace pindle
