#pragma once

#include "settings/hot_key_registering.h"

#include <QSet>
#include <QStringList>

#include <map>

namespace pindle::testing {

// Hot keys without a desktop: remembers what is registered, refuses the
// combinations it is told to, and logs every call in order.
class FakeHotKeyService final : public HotKeyRegistering
{
public:
    bool registerHotKey(std::optional<CarbonKeyCombination> combination, ShortcutAction action) override;

    // Combinations "another app" holds: registering them fails.
    QSet<CarbonKeyCombination> refused;
    // What each action has now.
    std::map<ShortcutAction, CarbonKeyCombination> registered;
    // "+clipboard 9:4608" for a registration (with "!" when refused),
    // "-clipboard" for a removal of a hot key that existed.
    QStringList log;
    // Registrations asked for, with a combination.
    int registrations = 0;
};

} // namespace pindle::testing
