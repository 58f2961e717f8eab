/*
 * Builds the general part of the settings: opening at login, the global shortcuts, the choice of
 * display and the notch switches. The login switch has no stored setting behind it; it asks the
 * login item for a change and then shows what that item reports. The notch switches combine a
 * stored setting with an availability that can change by itself, so one method works out their
 * state again whenever either side signals.
 */
#include "windows/general_settings_page.h"

#include "platform/login_item.h"
#include "settings/app_settings.h"
#include "windows/shortcut_field.h"

namespace pindle {

// Keeps a reference to `item`, which must outlive this object. The widgets belong to `parent`, not
// to the toggle.
LoginItemToggle::LoginItemToggle(LoginItem& item, SettingsSection& section, QWidget* parent)
    : QObject(parent), item_(item)
{
    switch_ = new QCheckBox(QStringLiteral("Open Pindle at login"), parent);
    // Set before the signal is connected, so showing the first state asks for no change.
    switch_->setChecked(item_.isEnabled());
    problem_ = new SettingsNote(parent);
    problem_->setNote(SettingsNote::Kind::secondary, {});
    // A flip asks for the change; the switch then shows what really is. Any
    // flip counts, a screen reader's toggle as well as a click.
    connect(switch_, &QCheckBox::toggled, this, &LoginItemToggle::setOpensAtLogin);
    section.addWide(switch_);
    section.addWide(problem_);
}

// When turning on fails, for example, the message appears, isEnabled() still says false, and
// refresh() puts the switch back to off.
void LoginItemToggle::setOpensAtLogin(bool on)
{
    const bool changed = item_.setEnabled(on);
    problem_->setText(changed ? QString() : failureText);
    refresh();
}

// The blocker keeps a correction from counting as a flip. Otherwise, after a failed turning on,
// going back to off would call setOpensAtLogin(false), and its success would wipe the message just
// shown.
void LoginItemToggle::refresh()
{
    const bool enabled = item_.isEnabled();
    const QSignalBlocker quiet(switch_);
    switch_->setChecked(enabled);
}

GeneralSettingsPage::GeneralSettingsPage(const SettingsServices& services, QWidget* parent)
    : SettingsForm(parent), services_(services)
{
    AppSettings* settings = services_.settings;

    SettingsSection& loginSection = addSection();
    // The login item is required here, while the notch availability further down may be null.
    login_ = new LoginItemToggle(*services_.loginItem, loginSection, widget());
    loginSection.setFooter(QStringLiteral("Clipboard history only records while Pindle is running."));

    SettingsSection& shortcuts = addSection();
    // The order of this table is the order of the rows.
    const std::pair<const char*, ShortcutAction> fields[] = {
        {"Summon shortcut", ShortcutAction::summon},       {"Open command paper", ShortcutAction::commandPaper},
        {"Open Quick Notes", ShortcutAction::quickNotes}, {"Open File Shelf", ShortcutAction::fileShelf},
        {"Pick Colour", ShortcutAction::pickColour},       {"Open Timer", ShortcutAction::timer},
        {"Keep Awake on / off", ShortcutAction::keepAwake},
    };
    for (const auto& [title, action] : fields)
        (new ShortcutField(QString::fromUtf8(title), action, services_, widget()))->addTo(shortcuts);
    shortcuts.addWide(new RestoreShortcutsButton(services_, widget()));

    SettingsSection& display = addSection();
    display.addRow(QStringLiteral("Show companion on"),
                   settingChoice<DisplayPreference>(
                       {{QStringLiteral("Display with the pointer"), DisplayPreference::pointerDisplay},
                        {QStringLiteral("Built-in display (if available)"), DisplayPreference::notchedDisplay}},
                       settings, &AppSettings::displayPreference, &AppSettings::setDisplayPreference,
                       &AppSettings::displayPreferenceChanged, widget()));
    display.setFooter(QStringLiteral("The companion appears at the top centre of the screen."));

    notchSection_ = &addSection();
    // Made by hand, unlike the switch below, because its check mark depends on availability as
    // well as on the setting.
    livingNotch_ = new QCheckBox(livingNotchTitle, widget());
    connect(livingNotch_, &QCheckBox::toggled, settings, &AppSettings::setLivingNotchEnabled);
    virtualNotch_ = settingSwitch(QStringLiteral("Enable virtual notch"), settings, &AppSettings::virtualNotchEnabled,
                                  &AppSettings::setVirtualNotchEnabled, &AppSettings::virtualNotchEnabledChanged,
                                  widget());
    notchSection_->addWide(livingNotch_);
    notchSection_->addWide(virtualNotch_);
    connect(settings, &AppSettings::livingNotchEnabledChanged, this, &GeneralSettingsPage::refreshNotch);
    if (services_.livingNotch)
        connect(services_.livingNotch.get(), &LivingNotchAvailability::changed, this,
                &GeneralSettingsPage::refreshNotch);
    refreshNotch();
}

// Nothing here signals a change of the login item made outside this page, so it is read again when
// the page is shown.
void GeneralSettingsPage::pageShown()
{
    login_->refresh();
}

// If the notch is unavailable but its setting is on, the first switch is off and greyed while the
// second stays usable. If it is available but its setting is off, it is the other way round.
void GeneralSettingsPage::refreshNotch()
{
    const bool available = services_.livingNotch && services_.livingNotch->isAvailable();
    const bool enabled = services_.settings->livingNotchEnabled();
    {
        // Showing the state is no flip of the switch.
        const QSignalBlocker quiet(livingNotch_);
        // Only the display is off while unavailable; the stored setting is kept, so the check mark
        // returns with the availability.
        livingNotch_->setChecked(available && enabled);
    }
    livingNotch_->setEnabled(available);
    // Follows the setting alone. If it followed availability, turning the virtual notch off could
    // grey out the very switch needed to turn it on again.
    virtualNotch_->setEnabled(enabled);
    notchSection_->setFooter(
        available ? QStringLiteral("While Pindle sleeps, point at the notch to peek, click it to open your tools, or "
                                   "drop files on it to put them on the File Shelf. Every display gets a small "
                                   "virtual notch at the top centre, which steps aside in full-screen apps. "
                                   "Shortcuts open the notch on the display with the pointer. Pindle still works "
                                   "from the shortcut and the tray menu when this is off.")
                  : QStringLiteral("Living Notch needs the virtual notch turned on."));
}

} // namespace pindle
