#pragma once

#include <QtGlobal>

#include <optional>
#include <span>

namespace pindle {

// One physical key in the three vocabularies the program meets: the stored
// shortcut key code (ANSI keyboard positions), the Linux evdev code of the
// same position (the X key code is evdev + 8) and the keysym that position
// types on a US layout without modifiers.
struct X11Key
{
    quint32 keyCode; // stored shortcut key code
    quint32 evdevCode;
    quint32 keysym;

    quint32 x11KeyCode() const { return evdevCode + 8; }
    friend bool operator==(const X11Key&, const X11Key&) = default;
};

// The one table between stored key codes and X11 keys, used by the hot keys,
// the shortcut recorder and key labels. Positions are kept, not characters:
// a shortcut on the key right of T stays on that key whatever the layout.
// The modifier keys follow the modifier mapping: the stored command key is
// Ctrl, control is Super, option is Alt.
namespace X11KeyTable {

std::span<const X11Key> entries();

std::optional<X11Key> forKeyCode(quint32 keyCode);
std::optional<X11Key> forEvdevCode(quint32 evdevCode);
std::optional<X11Key> forX11KeyCode(quint32 x11KeyCode);
// Upper- and lower-case Latin letters find the same key.
std::optional<X11Key> forKeysym(quint32 keysym);

} // namespace X11KeyTable

} // namespace pindle
