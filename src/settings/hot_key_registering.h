#pragma once

#include "settings/carbon_key_combination.h"
#include "settings/shortcut_action.h"

#include <optional>

namespace pindle {

// What the shortcut registry needs of the system-wide hot keys, so that it can
// run against a fake in tests. One hot key per action at most.
class HotKeyRegistering
{
public:
    virtual ~HotKeyRegistering() = default;

    // Replaces the action's hot key with the combination; without one, only
    // removes it. True when the action now has the requested state; false when
    // the desktop refused the combination, and the action then has none.
    virtual bool registerHotKey(std::optional<CarbonKeyCombination> combination, ShortcutAction action) = 0;
    void unregister(ShortcutAction action) { registerHotKey(std::nullopt, action); }
    // Every action, in their fixed order.
    void unregisterAll()
    {
        for (const ShortcutAction action : allShortcutActions)
            unregister(action);
    }
};

} // namespace pindle
