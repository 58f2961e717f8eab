#pragma once

#include "settings/shortcut_action.h"

#include <QString>

namespace pindle {

// Why a combination can't be used as a global shortcut.
struct ShortcutRejection
{
    enum class Kind {
        reserved,        // the desktop or the front app uses it; see reason
        taken,           // another action has it; see other
        modifiersOnly,   // the key is itself a modifier key
        missingModifier, // none of Ctrl, Alt or Super is held
        typingModifiers, // Alt (without Super) or Super alone
    };

    Kind kind = Kind::missingModifier;
    QString reason;                                  // for reserved: what uses it ("switching apps")
    ShortcutAction other = ShortcutAction::summon;   // for taken

    static ShortcutRejection reservedFor(QString reason) { return {Kind::reserved, std::move(reason), {}}; }
    static ShortcutRejection takenBy(ShortcutAction action) { return {Kind::taken, {}, action}; }
    static ShortcutRejection of(Kind kind) { return {kind, {}, {}}; }

    // One sentence for the user, shown after "… can't be used. ".
    QString message() const;

    friend bool operator==(const ShortcutRejection&, const ShortcutRejection&) = default;
};

} // namespace pindle
