#include "windows/app_updater.h"

#include "platform/test_run_guard.h"
#include "platform/user_defaults.h"

namespace pindle {

AppUpdater::AppUpdater(FrameworkMaker makeFramework, QObject* parent)
    : QObject(parent), makeFramework_(std::move(makeFramework))
{
}

AppUpdater::~AppUpdater() = default;

void AppUpdater::start(UserDefaults& defaults)
{
    if ((honourTestGuard_ && isRunningTests()) || controller_ || !makeFramework_)
        return;
    std::unique_ptr<UpdateFramework> framework = makeFramework_(*this);
    if (!framework)
        return;
    // Someone who turned automatic checks off before keeps them off, unless
    // the framework already has a choice of its own. Only a real false
    // counts: a missing key, true, or a value of another type changes
    // nothing.
    if (defaults.boolValue(automaticChecksKey) == std::optional<bool>(false) && !framework->hasStoredCheckSetting())
        framework->setChecksAutomatically(false);
    framework->startUpdater();
    controller_ = std::move(framework);
}

void AppUpdater::checkForUpdates()
{
    if (controller_)
        controller_->checkForUpdates();
}

bool AppUpdater::checksAutomatically() const
{
    return controller_ && controller_->checksAutomatically();
}

void AppUpdater::setChecksAutomatically(bool on)
{
    if (controller_)
        controller_->setChecksAutomatically(on);
    countSettingChange();
}

bool AppUpdater::downloadsAutomatically() const
{
    return controller_ && controller_->downloadsAutomatically();
}

void AppUpdater::setDownloadsAutomatically(bool on)
{
    if (controller_)
        controller_->setDownloadsAutomatically(on);
    countSettingChange();
}

void AppUpdater::countSettingChange()
{
    ++settingChanges_;
    Q_EMIT settingChangesChanged();
}

void AppUpdater::setPendingVersion(const std::optional<QString>& version)
{
    if (pendingVersion_ == version)
        return;
    pendingVersion_ = version;
    Q_EMIT pendingVersionChanged();
}

void AppUpdater::noteFoundUpdate(const QString& displayVersion, bool userInitiated)
{
    // After a check the user asked for, the framework's own window answers.
    if (!userInitiated)
        setPendingVersion(displayVersion);
}

QString AppUpdater::menuItemTitle() const
{
    if (pendingVersion_)
        return QStringLiteral("Update Available: ") + *pendingVersion_ + QStringLiteral("…");
    return QStringLiteral("Check for Updates…");
}

} // namespace pindle
