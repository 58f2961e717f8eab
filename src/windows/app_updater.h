#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace pindle {

class UserDefaults;

// What Pindle would need of an update framework: its updater's two flags,
// the time of its last check, starting it and asking it to check. Pindle
// installed from a Debian package is updated by the package manager, which
// checks the packages' signatures; Pindle itself never downloads or runs
// anything, so no framework is linked and this seam is met by fakes alone.
class UpdateFramework
{
public:
    virtual ~UpdateFramework() = default;

    virtual bool checksAutomatically() const = 0;
    virtual void setChecksAutomatically(bool on) = 0;
    virtual bool downloadsAutomatically() const = 0;
    virtual void setDownloadsAutomatically(bool on) = 0;
    // Whether the framework has ever stored its own automatic-check setting.
    virtual bool hasStoredCheckSetting() const = 0;
    virtual std::optional<QDateTime> lastCheckDate() const = 0;
    virtual void startUpdater() = 0;
    // A check started by the user; the framework shows what it finds.
    virtual void checkForUpdates() = 0;
};

// The bridge to an update framework, when there is one: makes and starts it
// once, carries the older "automaticUpdateChecks" choice over, shows its
// flags and remembers a version that a scheduled check found, for the menu.
// Without a framework (every build of Pindle, and every test run) there is
// no controller: the menu's entry opens the settings window's updates page,
// which says that the package manager updates Pindle. Main thread only.
class AppUpdater : public QObject
{
    Q_OBJECT
public:
    using FrameworkMaker = std::function<std::unique_ptr<UpdateFramework>(AppUpdater& delegate)>;

    // No maker: there is never a controller.
    explicit AppUpdater(FrameworkMaker makeFramework = {}, QObject* parent = nullptr);
    ~AppUpdater() override;

    // Makes and starts the framework once; nothing under a test runner
    // unless the guard is turned off.
    void start(UserDefaults& defaults);
    void setHonourTestGuard(bool honour) { honourTestGuard_ = honour; }

    UpdateFramework* controller() const { return controller_.get(); }
    bool hasController() const { return controller_ != nullptr; }
    void checkForUpdates();

    // Both read false without a controller; every write counts a change.
    bool checksAutomatically() const;
    void setChecksAutomatically(bool on);
    bool downloadsAutomatically() const;
    void setDownloadsAutomatically(bool on);
    int settingChanges() const { return settingChanges_; }

    const std::optional<QString>& pendingVersion() const { return pendingVersion_; }
    void setPendingVersion(const std::optional<QString>& version);
    void clearPendingVersion() { setPendingVersion(std::nullopt); }
    // "Check for Updates…", or "Update Available: 1.2…".
    QString menuItemTitle() const;

    // What the framework calls on us.
    bool allowsQuietReminders() const { return true; }
    void noteFoundUpdate(const QString& displayVersion, bool userInitiated);
    void noteUpdateAttended() { clearPendingVersion(); }
    void noteUpdateDone() { clearPendingVersion(); }

    static inline const QString automaticChecksKey = QStringLiteral("automaticUpdateChecks");

Q_SIGNALS:
    void pendingVersionChanged();
    void settingChangesChanged();

private:
    void countSettingChange();

    FrameworkMaker makeFramework_;
    std::unique_ptr<UpdateFramework> controller_;
    std::optional<QString> pendingVersion_;
    int settingChanges_ = 0;
    bool honourTestGuard_ = true;
};

} // namespace pindle
