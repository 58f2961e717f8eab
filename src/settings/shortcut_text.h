#pragma once

#include "platform/x11_keyboard_layout.h"
#include "settings/carbon_key_combination.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace pindle {

// How shortcuts are shown to the user: "Super+Shift+V", "Ctrl+Enter", "F5".
// Modifiers come first, always in the order Super, Ctrl, Alt, Shift, joined
// with "+"; then the key.

// The names of keys that type no character: "Enter", "Tab", "Space",
// "Backspace", "Esc", "Delete", "Home", "End", "PgUp", "PgDn", "Insert",
// "KP Enter", the arrows and "F1" to "F20". Nothing for other keys.
std::optional<QString> specialKeyLabel(quint32 keyCode);

// 1 to 20 for the function keys, nothing for other keys.
std::optional<int> functionKeyNumber(quint32 keyCode);

// What the key types on the current keyboard layout with no modifier held,
// trimmed of white space; nothing when that is empty or holds a control
// character.
std::optional<QString> layoutKeyLabel(quint32 keyCode, const KeyTextSource& source = currentLayoutKeyText);

// The modifier names, then the special label, else the layout label in upper
// case, else "Key " and the code, one part each ("Super", "Shift", "V").
QStringList shortcutDisplayParts(const CarbonKeyCombination& combination,
                                 const KeyTextSource& source = currentLayoutKeyText);
// The same parts joined with "+". Never empty.
QString shortcutDisplayText(const CarbonKeyCombination& combination,
                            const KeyTextSource& source = currentLayoutKeyText);

} // namespace pindle
