/*
 * Declares the settings page for coding agents. It keeps pointers to the widgets whose text or
 * visibility changes after construction, and the public accessors hand out those same widgets.
 */
#pragma once

#include "agents/agent_kind.h"
#include "windows/settings_form.h"
#include "windows/settings_services.h"

#include <QMap>
#include <QPushButton>

namespace pindle {

class AgentSettingsPage : public SettingsForm
{
    Q_OBJECT
public:
    explicit AgentSettingsPage(const SettingsServices& services, QWidget* parent = nullptr);

    // The sounds offered: "System bell" (stored as ""), then the bundled
    // ones by name.
    static QList<std::pair<QString, QString>> soundChoices();
    // Plays a sound the way a notice would; names outside the list ring the
    // bell.
    void preview(const QString& name);

    // Null for an agent that has no row, as with connectionButton().
    QLabel* connectionText(AgentKind kind) const { return stateLabels_.value(kind); }
    QPushButton* connectionButton(AgentKind kind) const { return buttons_.value(kind); }
    SettingsNote* codexNote() const { return codexNote_; }
    SettingsNote* watcherNote() const { return watcherNote_; }
    QComboBox* asksSound() const { return asksSound_; }
    QComboBox* doneSound() const { return doneSound_; }
    QLabel* notchFooter() const { return notchSection_->footer(); }

protected:
    void pageShown() override;

private:
    void refreshConnections();
    void refreshSounds();
    QComboBox* soundPicker(const QString& title, const QString& (AppSettings::*get)() const,
                           void (AppSettings::*set)(const QString&), void (AppSettings::*changed)());

    // A reference, not a copy: the services must outlive the page, which reads them at every
    // refresh and preview.
    const SettingsServices& services_;
    // Filled together with buttons_, one entry per agent row, so a key in one is also in the
    // other.
    QMap<AgentKind, QLabel*> stateLabels_;
    QMap<AgentKind, QPushButton*> buttons_;
    SettingsNote* codexNote_ = nullptr;
    SettingsNote* watcherNote_ = nullptr;
    // Set in the constructor before a picker is made; notchFooter() relies on it without a check.
    SettingsSection* notchSection_ = nullptr;
    QComboBox* asksSound_ = nullptr;
    QComboBox* doneSound_ = nullptr;
};

} // namespace pindle
