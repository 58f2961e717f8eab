#pragma once

#include "commands/command_id.h"
#include "settings/key_binding.h"

#include <QString>

#include <array>
#include <optional>

namespace pindle {

// The eleven global shortcuts. The raw value (1 to 11) is also the hot key's
// identifier; every loop over all actions runs in this order.
enum class ShortcutAction : quint32 {
    summon = 1,
    clipboard,
    screenshot,
    commandPaper,
    quickNotes,
    fileShelf,
    textCapture,
    pickColour,
    timer,
    keepAwake,
    prompter,
};

inline constexpr std::array<ShortcutAction, 11> allShortcutActions{
    ShortcutAction::summon,     ShortcutAction::clipboard,  ShortcutAction::screenshot, ShortcutAction::commandPaper,
    ShortcutAction::quickNotes, ShortcutAction::fileShelf,  ShortcutAction::textCapture, ShortcutAction::pickColour,
    ShortcutAction::timer,      ShortcutAction::keepAwake,  ShortcutAction::prompter,
};

// The action's name as the user sees it ("Clipboard history").
QString title(ShortcutAction action);
// Super+Shift and a letter (Space for `summon`).
KeyBinding defaultBinding(ShortcutAction action);
// The action's case name ("quickNotes"); its settings key adds "Shortcut".
QString caseName(ShortcutAction action);
// The command that runs the same feature; `summon` and `commandPaper` have none.
std::optional<CommandID> commandID(ShortcutAction action);
// 1 to 11 give the action at that position; every other number nothing.
std::optional<ShortcutAction> shortcutActionFromHotKeyID(quint32 id);

} // namespace pindle
