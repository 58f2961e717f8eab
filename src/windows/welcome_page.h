#pragma once

#include "settings/shortcut_action.h"
#include "windows/settings_form.h"
#include "windows/settings_services.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace pindle {

// The first page of the settings window and Pindle's built-in help: a
// section per feature in the user's words, the live list of the global
// shortcuts, and buttons that replay the tour and open the Clipboard page.
class WelcomePage : public SettingsForm
{
    Q_OBJECT
public:
    explicit WelcomePage(const SettingsServices& services, QWidget* parent = nullptr);

    // A fixed text with its **bold** words, as rich text: the rest escaped.
    static QString richText(const QString& marked);
    // The value of a shortcut's row: its keys, or "None" ("None (tray menu
    // only)" for the summon shortcut).
    static QString shortcutValue(const AppSettings& settings, ShortcutAction action);
    // The Keep Awake help: the lid choices only where there is a lid.
    static QString keepAwakeHelp(bool hasLid);

    QPushButton* tourButton() const { return tour_; }
    QPushButton* clipboardButton() const { return clipboard_; }
    // The value labels of the shortcut list, in the order of the rows.
    const QList<QLabel*>& shortcutValues() const { return values_; }

    // The fixed last row of the list: the key that closes a paper.
    static inline const QString closeRowTitle = QStringLiteral("Close the paper");

Q_SIGNALS:
    void clipboardSettingsRequested();

private:
    void refreshShortcuts();
    bool hasLid() const;
    QLabel* labelShowing(const QString& text) const;

    const SettingsServices& services_;
    QPushButton* tour_ = nullptr;
    QPushButton* clipboard_ = nullptr;
    QPointer<QLabel> keepAwake_;
    QList<QLabel*> values_;
};

} // namespace pindle
