/*
 * Declares a settings page that mirrors the updater: its widgets are built once, and refresh()
 * brings them up to date.
 */
#pragma once

#include "windows/settings_form.h"
#include "windows/settings_services.h"

#include <QPushButton>

namespace pindle {

class UpdateSettingsPage : public SettingsForm
{
    Q_OBJECT
public:
    explicit UpdateSettingsPage(const SettingsServices& services, QWidget* parent = nullptr);

    // "1.2.0 (45)"; "?" for a part that is not known.
    static QString versionText(const QString& version, const QString& build);
    static QString aboutText(bool hasController);

    QLabel* versionLabel() const { return version_; }
    QLabel* aboutLabel() const { return about_->footer(); }
    QCheckBox* checksSwitch() const { return checks_; }
    QCheckBox* downloadsSwitch() const { return downloads_; }
    QPushButton* checkNowButton() const { return checkNow_; }

protected:
    // Picks up what changed while the page was hidden, even if settingChangesChanged was not
    // emitted for it.
    void pageShown() override { refresh(); }

private:
    void refresh();

    // Held by reference and read again on each refresh, so the services must outlive the page.
    const SettingsServices& services_;
    SettingsSection* about_ = nullptr;
    SettingsSection* checking_ = nullptr;
    QCheckBox* checks_ = nullptr;
    QCheckBox* downloads_ = nullptr;
    QLabel* version_ = nullptr;
    QLabel* lastChecked_ = nullptr;
    QPushButton* checkNow_ = nullptr;
};

} // namespace pindle
