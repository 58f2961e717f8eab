/*
 * Builds a page that shows and changes how the program updates itself. The constructor creates the
 * widgets once and connects the check boxes and the button straight to the updater. Whatever
 * varies, from visibility to label text, is set by refresh(), which runs at the end of
 * construction, on settingChangesChanged and when the page is shown. Without a controller the page
 * shrinks to the version row and a footer.
 */
#include "windows/update_settings_page.h"

#include "windows/app_updater.h"

#include <QGroupBox>
#include <QLocale>

namespace pindle {

// The build is added in brackets when there is one: "1.2.0" with "45" gives "1.2.0 (45)", "1.2.0"
// with no build stays bare, and an empty version with "45" gives "? (45)".
QString UpdateSettingsPage::versionText(const QString& version, const QString& build)
{
    // Builds from source or a distribution's package carry no build number:
    // the version alone says which release runs, and "(?)" would read as a fault.
    const QString shown = version.isEmpty() ? QStringLiteral("?") : version;
    if (build.isEmpty())
        return shown;
    return shown + QStringLiteral(" (") + build + QStringLiteral(")");
}

QString UpdateSettingsPage::aboutText(bool hasController)
{
    if (!hasController)
        return QStringLiteral("Pindle doesn't update itself: new versions come from your package manager. It never "
                              "checks for, downloads or installs anything.");
    return QStringLiteral("When there is a newer version you see what's new and choose: install it, be reminded "
                          "later, or skip it. Nothing is installed without asking unless you turn on automatic "
                          "installing.");
}

UpdateSettingsPage::UpdateSettingsPage(const SettingsServices& services, QWidget* parent)
    : SettingsForm(parent), services_(services)
{
    // Must not be null, even when there is no controller: refresh() dereferences it before
    // construction ends.
    AppUpdater* updater = services_.updater;
    about_ = &addSection();
    checks_ = new QCheckBox(QStringLiteral("Check for updates automatically"), widget());
    connect(checks_, &QCheckBox::toggled, updater, &AppUpdater::setChecksAutomatically);
    downloads_ = new QCheckBox(QStringLiteral("Download and install updates automatically"), widget());
    connect(downloads_, &QCheckBox::toggled, updater, &AppUpdater::setDownloadsAutomatically);
    about_->addWide(checks_);
    about_->addWide(downloads_);
    version_ = new QLabel(widget());
    version_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Comes after the interaction flags, because setting those changes the focus policy to click
    // focus; StrongFocus lets Tab reach the text too.
    version_->setFocusPolicy(Qt::StrongFocus);
    about_->addRow(QStringLiteral("This version"), version_);
    lastChecked_ = new QLabel(widget());
    about_->addRow(QStringLiteral("Last checked"), lastChecked_);

    checking_ = &addSection();
    checkNow_ = new QPushButton(QStringLiteral("Check Now"), widget());
    connect(checkNow_, &QPushButton::clicked, updater, &AppUpdater::checkForUpdates);
    checking_->addWide(checkNow_);

    connect(updater, &AppUpdater::settingChangesChanged, this, &UpdateSettingsPage::refresh);
    refresh();
}

void UpdateSettingsPage::refresh()
{
    const AppUpdater& updater = *services_.updater;
    const bool controlled = updater.hasController();
    checks_->setVisible(controlled);
    downloads_->setVisible(controlled);
    {
        // setChecked() emits toggled, which would send the values just read back to the updater.
        // The blockers end with this scope, so the user's own clicks still get through.
        const QSignalBlocker quietChecks(checks_);
        const QSignalBlocker quietDownloads(downloads_);
        checks_->setChecked(updater.checksAutomatically());
        downloads_->setChecked(updater.downloadsAutomatically());
    }
    downloads_->setEnabled(updater.checksAutomatically());
    version_->setText(versionText(services_.version, services_.build));
    version_->setAccessibleName(QStringLiteral("This version: ") + version_->text());
    // The controller is asked only when there is one. No controller and no check so far both end
    // as an empty optional, which hides the row below.
    const std::optional<QDateTime> last = controlled ? updater.controller()->lastCheckDate() : std::nullopt;
    lastChecked_->setText(last ? QLocale().toString(*last, QLocale::ShortFormat) : QString());
    lastChecked_->setAccessibleName(QStringLiteral("Last checked: ") + lastChecked_->text());
    about_->setRowVisible(lastChecked_, last.has_value());
    checking_->box()->setVisible(controlled);
    about_->setFooter(aboutText(controlled));
}

} // namespace pindle
