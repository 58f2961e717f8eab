#pragma once

#include "settings/app_settings.h"
#include "settings/shortcut_action.h"
#include "settings/shortcut_registry.h"
#include "windows/settings_form.h"
#include "windows/settings_services.h"

#include <QPushButton>
#include <QToolButton>

namespace pindle {

// What a shortcut field shows, worked out from the recorder, the stored
// binding and the registry's failures.
struct ShortcutFieldLook
{
    QString buttonText;
    bool buttonTextIsSecondary = false;
    QString accessibleName;
    QString toolTip;
    QString accessibleDescription;
    bool showsTurnOff = false;
    SettingsNote::Kind noteKind = SettingsNote::Kind::secondary;
    QString note;

    static ShortcutFieldLook of(const QString& title, ShortcutAction action, bool recording,
                                const std::optional<KeyBinding>& binding, const std::optional<QString>& feedback,
                                bool failed);
};

inline const QString failedShortcutNote =
    QStringLiteral("The desktop didn't accept this shortcut: another app has already taken it. Record a different one.");
inline const QString shortcutAdvice = QStringLiteral(
    "If another app also reacts to this shortcut, choose a different one. The desktop can't always tell when a "
    "shortcut is taken.");

// The restore dialog's message: one line per action, its title and its
// default shortcut, in the actions' order.
QString restoreShortcutsMessage();
// Disabled exactly when every action has its default and none failed.
bool canRestoreShortcuts(const AppSettings::Shortcuts& shortcuts, const ShortcutRegistry::ActionSet& failed);

// One global shortcut: a button that shows it and records a new one, a
// button that turns it off, and the note under them (a refusal, a failure,
// or advice). Follows the recorder, the settings and the registry.
class ShortcutField : public QWidget
{
    Q_OBJECT
public:
    ShortcutField(const QString& title, ShortcutAction action, const SettingsServices& services,
                  QWidget* parent = nullptr);

    // Places the field and its note in a section.
    void addTo(SettingsSection& section);

    QPushButton* recordButton() const { return record_; }
    QToolButton* turnOffButton() const { return turnOff_; }
    SettingsNote* note() const { return note_; }

private:
    void refresh();

    QString title_;
    ShortcutAction action_;
    const SettingsServices& services_;
    QPushButton* record_ = nullptr;
    QToolButton* turnOff_ = nullptr;
    SettingsNote* note_ = nullptr;
};

// "Restore Default Shortcuts…", asking first.
class RestoreShortcutsButton : public QPushButton
{
    Q_OBJECT
public:
    explicit RestoreShortcutsButton(const SettingsServices& services, QWidget* parent = nullptr);

private:
    void refresh();
    void restore();

    const SettingsServices& services_;
};

} // namespace pindle
