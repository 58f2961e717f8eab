/*
 * Keeps one hot key per bound action registered with the desktop and decides which combinations
 * users may choose. The stored bindings are the source for registration: registerAll() reads them
 * and rebuilds everything, while setBinding() and restoreDefaults() touch single actions. failed_
 * records bound actions without a working hot key, and displayText() consults it so that a dead
 * shortcut isn't shown. Both changing methods call resume() first, which ends any pause and brings
 * failed_ up to date before they read it.
 */
#include "settings/shortcut_registry.h"

#include "settings/hot_key_registering.h"
#include "settings/shortcut_text.h"

namespace pindle {

namespace {

using namespace ModifierMask;

constexpr quint32 spaceKey = 49;
// The range is inclusive and must end at 63: code 64 is F17 in the function key table and stays
// usable.
constexpr quint32 firstModifierKey = 54;
constexpr quint32 lastModifierKey = 63;

// Combinations that desktops and the X server keep for themselves, with what
// they are used for.
const QHash<CarbonKeyCombination, QString>& reservedShortcuts()
{
    // Built on the first call and then shared. validate() looks up the key and modifiers together,
    // so Ctrl+Alt+L is found here while Ctrl+Alt+Shift+L is not.
    static const QHash<CarbonKeyCombination, QString> table = [] {
        const QString lock = QStringLiteral("locking the screen");
        const QString apps = QStringLiteral("switching apps");
        const QString workspaces = QStringLiteral("switching workspaces");
        const QString server = QStringLiteral("the X server and virtual terminals");
        QHash<CarbonKeyCombination, QString> reserved{
            {{37, super}, lock},                                            // Super+L
            {{37, ctrl | alt}, lock},                                       // Ctrl+Alt+L
            {{117, ctrl | alt}, QStringLiteral("logging out")},             // Ctrl+Alt+Delete
            {{17, ctrl | alt}, QStringLiteral("opening a terminal")},       // Ctrl+Alt+T
            {{48, alt}, apps},                                              // Alt+Tab
            {{48, super}, apps},                                            // Super+Tab
            {{118, alt}, QStringLiteral("closing windows")},                // Alt+F4
            {{120, alt}, QStringLiteral("running a command")},              // Alt+F2
            {{spaceKey, super}, QStringLiteral("switching input sources")}, // Super+Space
            {{2, super}, QStringLiteral("showing the desktop")},            // Super+D
            {{51, ctrl | alt}, server},                                     // Ctrl+Alt+Backspace
        };
        for (const quint32 arrow : {123u, 124u, 125u, 126u})
            reserved.insert({arrow, ctrl | alt}, workspaces);
        // Function key codes are scattered rather than consecutive, so the loop asks for each
        // code's number: 122 gives 1 and is reserved, while 105 gives 13 and stays free.
        for (quint32 keyCode = 0; keyCode < 128; ++keyCode) {
            const auto number = functionKeyNumber(keyCode);
            if (number && *number <= 12)
                reserved.insert({keyCode, ctrl | alt}, server); // Ctrl+Alt+F1 … F12
        }
        return reserved;
    }();
    return table;
}

std::optional<CarbonKeyCombination> bindingOf(const AppSettings::Shortcuts& bindings, ShortcutAction action)
{
    const auto it = bindings.constFind(action);
    if (it == bindings.constEnd())
        return std::nullopt;
    return it->combination;
}

} // namespace

ShortcutRegistry::ShortcutRegistry(AppSettings& settings, HotKeyRegistering& hotKeys, QObject* parent)
    : QObject(parent), settings_(settings), hotKeys_(hotKeys)
{
}

// Emits only on a real change and after failed_ is updated, so a listener that reads failed() or
// displayText() gets the new state.
void ShortcutRegistry::setFailed(const ActionSet& failed)
{
    if (failed == failed_)
        return;
    failed_ = failed;
    Q_EMIT failedChanged();
}

void ShortcutRegistry::markFailed(ShortcutAction action, bool isFailed)
{
    ActionSet failed = failed_;
    if (isFailed)
        failed.insert(action);
    else
        failed.erase(action);
    setFailed(failed);
}

void ShortcutRegistry::storeBinding(ShortcutAction action, std::optional<KeyBinding> binding)
{
    AppSettings::Shortcuts shortcuts = settings_.shortcuts();
    if (binding)
        shortcuts.insert(action, *binding);
    else
        shortcuts.remove(action);
    settings_.setShortcuts(shortcuts);
}

void ShortcutRegistry::registerAll()
{
    hotKeys_.unregisterAll();
    ActionSet failed;
    QSet<CarbonKeyCombination> used;
    const AppSettings::Shortcuts bindings = settings_.shortcuts();
    for (const ShortcutAction action : allShortcutActions) {
        const auto combination = bindingOf(bindings, action);
        if (!combination)
            continue;
        // The first action in the fixed order wins a shared combination: if two are bound to
        // Super+Shift+V, the second is marked failed without asking the desktop. A refused
        // combination isn't added to used, so a later action with the same one still gets its own
        // attempt.
        if (used.contains(*combination) || !hotKeys_.registerHotKey(*combination, action))
            failed.insert(action);
        else
            used.insert(*combination);
    }
    setFailed(failed);
}

void ShortcutRegistry::pause()
{
    if (paused_)
        return;
    paused_ = true;
    hotKeys_.unregisterAll();
}

void ShortcutRegistry::resume()
{
    if (!paused_)
        return;
    paused_ = false;
    registerAll();
}

std::optional<ShortcutRejection> ShortcutRegistry::validate(const CarbonKeyCombination& combination,
                                                            ShortcutAction action,
                                                            const AppSettings::Shortcuts& bindings)
{
    using Kind = ShortcutRejection::Kind;
    const quint32 key = combination.keyCode;
    const quint32 mask = combination.modifiers;
    const bool hasCtrl = mask & ctrl;
    const bool hasAlt = mask & alt;
    const bool hasSuper = mask & super;
    const bool hasShift = mask & shift;

    if (key >= firstModifierKey && key <= lastModifierKey)
        return ShortcutRejection::of(Kind::modifiersOnly);
    if (!hasCtrl && !hasAlt && !hasSuper)
        return ShortcutRejection::of(Kind::missingModifier);
    // This runs before the general rules so that Super+L gets its own reason. Alt+Tab needs its
    // entry, because Tab has a special label and would pass the typing rule below.
    if (const auto reserved = reservedShortcuts().constFind(combination); reserved != reservedShortcuts().constEnd())
        return ShortcutRejection::reservedFor(*reserved);
    // Ctrl without Alt or Super is how every app reaches its own commands.
    if (hasCtrl && !hasAlt && !hasSuper)
        return ShortcutRejection::reservedFor(QStringLiteral("the front app's commands, such as copy, save and quit"));
    // Alt (with or without Shift) opens menus and types characters; Super on
    // its own belongs to the desktop. Keys with names of their own (arrows,
    // function keys, Enter) are free of this, except Space.
    const bool ordinaryKey = !specialKeyLabel(key) || key == spaceKey;
    // Alt+V and Alt+Shift+V are refused, and so is Super+V; Super+Shift+V, Super+Alt+V and
    // Ctrl+Alt+V get through. Super+Left passes too, since an arrow has a special label.
    if (!hasCtrl && ordinaryKey && ((hasAlt && !hasSuper) || (hasSuper && !hasAlt && !hasShift)))
        return ShortcutRejection::of(Kind::typingModifiers);
    for (const ShortcutAction other : allShortcutActions) {
        // The action itself is skipped so that it can keep its present combination. An action that
        // is off compares unequal.
        if (other != action && bindingOf(bindings, other) == combination)
            return ShortcutRejection::takenBy(other);
    }
    return std::nullopt;
}

ShortcutChangeResult ShortcutRegistry::setBinding(ShortcutAction action,
                                                  std::optional<CarbonKeyCombination> combination)
{
    using Kind = ShortcutChangeResult::Kind;
    // Must come before failed_ is read below, because ending a pause rebuilds that set. It also
    // means a rejected combination still leaves the hot keys switched back on.
    resume();
    if (combination) {
        if (auto rejection = validate(*combination, action, settings_.shortcuts()))
            return {Kind::rejected, std::move(rejection)};
    }

    const auto previous = bindingOf(settings_.shortcuts(), action);
    const bool isFailed = failed_.contains(action);
    // An unchanged binding that failed goes on to registration, so choosing the same combination
    // again serves as a retry.
    if (previous == combination && !isFailed)
        return {Kind::saved, std::nullopt};

    // Turning a shortcut off takes the same path with an empty combination. Settings are written
    // only after success, so a refused combination isn't saved.
    if (hotKeys_.registerHotKey(combination, action)) {
        storeBinding(action, combination ? std::optional<KeyBinding>(KeyBinding{*combination}) : std::nullopt);
        markFailed(action, false);
        return {Kind::saved, std::nullopt};
    }
    // The refused registration has taken the old hot key away; put it back.
    if (!isFailed && !hotKeys_.registerHotKey(previous, action))
        markFailed(action, true);
    return {Kind::registrationFailed, std::nullopt};
}

void ShortcutRegistry::restoreDefaults()
{
    resume();
    QList<ShortcutAction> toRestore;
    for (const ShortcutAction action : allShortcutActions) {
        const bool isDefault = bindingOf(settings_.shortcuts(), action) == defaultBinding(action).combination;
        if (!isDefault || failed_.contains(action))
            toRestore.append(action);
    }
    // All old hot keys go first, so that two swapped actions don't find each
    // other's default still taken.
    for (const ShortcutAction action : std::as_const(toRestore))
        hotKeys_.unregister(action);
    // Unlike in setBinding(), the default is stored even if the desktop refuses it; the action is
    // then marked failed, and the next registerAll() tries it again.
    for (const ShortcutAction action : std::as_const(toRestore)) {
        const KeyBinding binding = defaultBinding(action);
        storeBinding(action, binding);
        markFailed(action, !hotKeys_.registerHotKey(binding.combination, action));
    }
}

// A pause doesn't change the result, since it leaves both the bindings and failed_ alone.
std::optional<QString> ShortcutRegistry::displayText(ShortcutAction action) const
{
    if (failed_.contains(action))
        return std::nullopt;
    const auto combination = bindingOf(settings_.shortcuts(), action);
    if (!combination)
        return std::nullopt;
    return shortcutDisplayText(*combination);
}

QHash<CommandID, QString> ShortcutRegistry::shortcutTextsByCommandID() const
{
    QHash<CommandID, QString> texts;
    for (const ShortcutAction action : allShortcutActions) {
        const auto command = commandID(action);
        if (!command)
            continue;
        if (const auto text = displayText(action))
            texts.insert(*command, *text);
    }
    return texts;
}

} // namespace pindle
