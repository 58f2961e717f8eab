#pragma once

#include "clipboard/frontmost_app_tracking.h"
#include "platform/x11_active_window.h"

#include <QObject>

#include <memory>

namespace pindle {

// Follows the X11 active window (_NET_ACTIVE_WINDOW) through its own
// connection. Our own windows are told apart by their process id.
class WorkspaceAppTracker final : public QObject, public FrontmostAppTracking
{
    Q_OBJECT
public:
    // Without a watcher nothing is ever in front (for tests and sessions
    // without X11); `note` still works.
    WorkspaceAppTracker(std::unique_ptr<X11ActiveWindowWatcher> watcher, qint64 ownProcessId,
                        QObject* parent = nullptr);
    ~WorkspaceAppTracker() override;

    // Over the session's X display, with this process as our own.
    static std::unique_ptr<WorkspaceAppTracker> makeForSystem();

    void start() override;
    void stop() override;
    bool isObserving() const { return observing_; }

    ActiveApplication frontmost() override;
    void note(const ActiveApplication& application) override;
    const QList<ActiveApplication>& seen() const override { return seen_.apps(); }
    void keepLatest() override;
    std::optional<ActiveApplication> lastOtherApp() override;

    qint64 ownProcessId() const { return seen_.ownProcessId(); }

private:
    void activated(const ActiveApplication& application);
    void remember(const ActiveApplication& application);

    std::unique_ptr<X11ActiveWindowWatcher> watcher_;
    bool observing_ = false;
    RecentApps seen_;
    std::optional<ActiveApplication> lastOther_;
};

} // namespace pindle
