#pragma once

#include "platform/scheduler.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace pindle {

class NetworkPathMonitoring;

// Knows whether the computer has a usable network path and says when that
// changes. The first report counts at once; after it, a change counts only once
// it has held for three seconds, so short flaps leave no trace.
class NetworkMonitor : public QObject
{
    Q_OBJECT
public:
    using PathMonitorFactory = std::function<std::unique_ptr<NetworkPathMonitoring>()>;

    // The factory makes the system watcher when monitoring starts.
    NetworkMonitor(Scheduler& scheduler, PathMonitorFactory makePathMonitor, QObject* parent = nullptr);
    ~NetworkMonitor() override;

    // The real watcher (Qt's network information backend).
    static PathMonitorFactory systemPathMonitor();

    // Empty until the first report. Callers treat "not known" as online.
    std::optional<bool> isOnline() const { return isOnline_; }

    // Starts watching; nothing when already started.
    void start();
    // Takes one report from the watcher.
    void handle(bool online);

    static constexpr Scheduler::Duration settle{3000};

Q_SIGNALS:
    // The settled new state, after it held for the settle time. Not sent for
    // the first report.
    void changed(bool online);
    void isOnlineChanged();

private:
    void setIsOnline(bool online);

    Scheduler& scheduler_;
    PathMonitorFactory makePathMonitor_;
    std::optional<bool> isOnline_;
    WaitHandle pending_;
    bool started_ = false;
    std::unique_ptr<NetworkPathMonitoring> pathMonitor_;
};

} // namespace pindle
