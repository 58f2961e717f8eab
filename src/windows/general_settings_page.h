#pragma once

#include "windows/settings_form.h"
#include "windows/settings_services.h"

namespace pindle {

// "Open Pindle at login" with the problem text under it; on the General page
// and wherever else Pindle offers it.
class LoginItemToggle : public QObject
{
    Q_OBJECT
public:
    LoginItemToggle(LoginItem& item, SettingsSection& section, QWidget* parent);

    QCheckBox* toggle() const { return switch_; }
    SettingsNote* problem() const { return problem_; }

    void setOpensAtLogin(bool on);
    // Reads the entry again; the problem text stays.
    void refresh();

    static inline const QString failureText =
        QStringLiteral("Couldn't change it. Check Startup Applications in your desktop's settings.");

private:
    LoginItem& item_;
    QCheckBox* switch_ = nullptr;
    SettingsNote* problem_ = nullptr;
};

class GeneralSettingsPage : public SettingsForm
{
    Q_OBJECT
public:
    explicit GeneralSettingsPage(const SettingsServices& services, QWidget* parent = nullptr);

    LoginItemToggle* login() const { return login_; }
    QCheckBox* livingNotchSwitch() const { return livingNotch_; }
    QCheckBox* virtualNotchSwitch() const { return virtualNotch_; }
    QLabel* livingNotchFooter() const { return notchSection_->footer(); }

    static inline const QString livingNotchTitle = QStringLiteral("Enable Living Notch");

protected:
    void pageShown() override;

private:
    void refreshNotch();

    const SettingsServices& services_;
    LoginItemToggle* login_ = nullptr;
    QCheckBox* livingNotch_ = nullptr;
    QCheckBox* virtualNotch_ = nullptr;
    SettingsSection* notchSection_ = nullptr;
};

} // namespace pindle
