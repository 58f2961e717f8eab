#pragma once

#include "settings/carbon_key_combination.h"
#include "settings/shortcut_action.h"

#include <functional>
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
    // Runs the action once the hot key being pressed now is let go, at once
    // when none is. While a hot key is held, the desktop gives its keys to
    // whoever took the hot key, so a menu opened by it could not take the
    // keyboard before then.
    virtual void afterRelease(std::function<void()> action) { action(); }
    // Every action, in their fixed order.
    void unregisterAll()
    {
        for (const ShortcutAction action : allShortcutActions)
            unregister(action);
    }
};

} // namespace pindle
