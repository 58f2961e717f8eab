#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace pindle {

class UserDefaults;

// Stand-in for the bridge to an update framework. Pindle installed from a
// Debian package is updated by the package manager, so there is no framework
// to start and no controller; the menu's entry opens the settings window's
// updates page, which says so.
class AppUpdater : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Starts the framework once and applies "automaticUpdateChecks".
    void start(UserDefaults&) {}
    // Whether a framework controller exists that can check on request.
    bool hasController() const { return false; }
    void checkForUpdates() {}

    const std::optional<QString>& pendingVersion() const { return pendingVersion_; }
    // "Check for Updates…", or "Update Available: 1.2…".
    QString menuItemTitle() const;

private:
    std::optional<QString> pendingVersion_;
};

} // namespace pindle
