/*
 * Keeps the fixed facts about each shortcut action in one table and answers lookups from it. The
 * accessors reach their row through info, which relies on the rows standing in the enum's order. A
 * number coming from a hot key is range-checked by shortcutActionFromHotKeyID before it becomes an
 * action.
 */
#include "settings/shortcut_action.h"

namespace pindle {

namespace {

struct ActionInfo
{
    const char* caseName;
    const char* title;
    quint32 defaultKeyCode;
    const char* commandID; // nullptr: no command
};

// In raw-value order.
constexpr std::array<ActionInfo, 11> actions{{
    {"summon", "Wake / sleep", 49, nullptr},
    {"clipboard", "Clipboard history", 9, "clipboard-history"},
    {"screenshot", "Screenshot", 1, "screenshot"},
    {"commandPaper", "Open command paper", 8, nullptr},
    {"quickNotes", "Quick Notes", 45, "quick-notes"},
    {"fileShelf", "File Shelf", 3, "file-shelf"},
    {"textCapture", "Copy text on screen", 17, "text-capture"},
    {"pickColour", "Pick Colour", 35, "pick-colour"},
    {"timer", "Timer", 46, "timer"},
    {"keepAwake", "Keep Awake on / off", 40, "keep-awake"},
    {"prompter", "Prompter (pause / resume while reading)", 15, "prompter"},
}};

// Raw values start at 1 and rows at 0, so `clipboard` (2) reads row 1. A value outside the enum
// makes at() throw; 0 wraps to a huge index and throws too.
const ActionInfo& info(ShortcutAction action)
{
    return actions.at(static_cast<quint32>(action) - 1);
}

} // namespace

QString title(ShortcutAction action)
{
    return QString::fromUtf8(info(action).title);
}

KeyBinding defaultBinding(ShortcutAction action)
{
    // For `summon` this gives key code 49 with control and shift, the combination that KeyBinding
    // stores as "controlShiftSpace".
    return KeyBinding{{info(action).defaultKeyCode, CarbonKeyCombination::control | CarbonKeyCombination::shift}};
}

QString caseName(ShortcutAction action)
{
    return QString::fromLatin1(info(action).caseName);
}

std::optional<CommandID> commandID(ShortcutAction action)
{
    const char* id = info(action).commandID;
    if (!id)
        return std::nullopt;
    return CommandID(QString::fromLatin1(id));
}

std::optional<ShortcutAction> shortcutActionFromHotKeyID(quint32 id)
{
    if (id < 1 || id > actions.size())
        return std::nullopt;
    return static_cast<ShortcutAction>(id);
}

} // namespace pindle
