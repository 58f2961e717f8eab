/*
 * Replaces an action's hot key in memory and logs the removal and the new attempt separately.
 */
#include "support/fake_hot_key_service.h"

namespace pindle::testing {

bool FakeHotKeyService::registerHotKey(std::optional<CarbonKeyCombination> combination, ShortcutAction action)
{
    // The old key goes before the new one is judged, so a refusal leaves the action with none.
    if (registered.erase(action) > 0)
        log << QStringLiteral("-") + caseName(action);
    if (!combination)
        return true;
    ++registrations;
    const bool accepted = !refused.contains(*combination);
    log << QStringLiteral("+%1 %2:%3%4")
               .arg(caseName(action))
               .arg(combination->keyCode)
               .arg(combination->modifiers)
               .arg(accepted ? QString() : QStringLiteral("!"));
    if (accepted)
        registered[action] = *combination;
    return accepted;
}

} // namespace pindle::testing
