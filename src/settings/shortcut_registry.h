#pragma once

#include "commands/command_id.h"
#include "settings/app_settings.h"
#include "settings/shortcut_rejection.h"

#include <QHash>
#include <QObject>

#include <optional>
#include <set>

namespace pindle {

class HotKeyRegistering;

// The outcome of changing one action's shortcut.
struct ShortcutChangeResult
{
    enum class Kind {
        saved,
        registrationFailed, // the desktop refused the hot key; the previous binding stays
        rejected,           // see rejection; nothing changed
    };
    Kind kind = Kind::saved;
    std::optional<ShortcutRejection> rejection;

    friend bool operator==(const ShortcutChangeResult&, const ShortcutChangeResult&) = default;
};

// Keeps the global hot keys in step with the bindings stored in the settings:
// registers one hot key per bound action, remembers the actions the desktop
// refused, switches every hot key off while a new shortcut is being recorded,
// checks a combination before it is accepted and restores the defaults. Its
// texts are what the menu, the command paper and the workspace show beside
// their items. Main thread only.
class ShortcutRegistry : public QObject
{
    Q_OBJECT
public:
    using ActionSet = std::set<ShortcutAction>; // in the actions' fixed order

    ShortcutRegistry(AppSettings& settings, HotKeyRegistering& hotKeys, QObject* parent = nullptr);

    AppSettings& settings() const { return settings_; }

    // Actions that have a binding but no working hot key: the desktop refused
    // the combination, or an earlier action has the same one.
    const ActionSet& failed() const { return failed_; }
    bool isPaused() const { return paused_; }

    // Unregisters every hot key and registers every bound action again.
    void registerAll();
    // Switches every hot key off (while a shortcut is recorded). Bindings and
    // failures are kept.
    void pause();
    // Back from a pause: every hot key registered again. Nothing when not paused.
    void resume();

    // Checks, registers and stores one action's binding; no combination turns
    // the shortcut off. When the desktop refuses the new hot key, the previous
    // one is registered again and the stored binding is left as it was.
    ShortcutChangeResult setBinding(ShortcutAction action, std::optional<CarbonKeyCombination> combination);
    // Puts every action that is off, differs from its default or failed back
    // to its default.
    void restoreDefaults();

    // Whether the combination may become the action's shortcut, given the
    // current bindings; nothing when it may.
    static std::optional<ShortcutRejection> validate(const CarbonKeyCombination& combination, ShortcutAction action,
                                                     const AppSettings::Shortcuts& bindings);

    // The shortcut as the user sees it ("Super+Shift+V"); nothing when the
    // action is off or its hot key does not work.
    std::optional<QString> displayText(ShortcutAction action) const;
    // The same texts keyed by the command that runs each action's feature.
    QHash<CommandID, QString> shortcutTextsByCommandID() const;

Q_SIGNALS:
    void failedChanged();

private:
    void setFailed(const ActionSet& failed);
    void markFailed(ShortcutAction action, bool isFailed);
    void storeBinding(ShortcutAction action, std::optional<KeyBinding> binding);

    ActionSet failed_;
    AppSettings& settings_;
    HotKeyRegistering& hotKeys_;
    bool paused_ = false;
};

} // namespace pindle
