#include "clipboard/workspace_app_tracker.h"

#include <QCoreApplication>

namespace pindle {

WorkspaceAppTracker::WorkspaceAppTracker(std::unique_ptr<X11ActiveWindowWatcher> watcher, qint64 ownProcessId,
                                         QObject* parent)
    : QObject(parent), watcher_(std::move(watcher)), seen_(ownProcessId)
{
    // The last app in front is followed all the time, also while recording
    // is paused: pasting needs it either way.
    if (watcher_)
        connect(watcher_.get(), &X11ActiveWindowWatcher::activated, this, &WorkspaceAppTracker::activated);
}

WorkspaceAppTracker::~WorkspaceAppTracker() = default;

std::unique_ptr<WorkspaceAppTracker> WorkspaceAppTracker::makeForSystem()
{
    return std::make_unique<WorkspaceAppTracker>(std::make_unique<X11ActiveWindowWatcher>(),
                                                 QCoreApplication::applicationPid());
}

void WorkspaceAppTracker::start()
{
    observing_ = true;
}

void WorkspaceAppTracker::stop()
{
    observing_ = false;
    seen_.clear();
}

ActiveApplication WorkspaceAppTracker::frontmost()
{
    if (!watcher_ || !watcher_->isConnected())
        return {};
    // Reading the active window here means the watcher reports no event for
    // this change later, so it counts as an activation now.
    const ActiveApplication application = watcher_->current();
    activated(application);
    return application;
}

void WorkspaceAppTracker::note(const ActiveApplication& application)
{
    seen_.note(application);
}

void WorkspaceAppTracker::keepLatest()
{
    seen_.keepLatest();
}

std::optional<ActiveApplication> WorkspaceAppTracker::lastOtherApp()
{
    frontmost(); // the active window may have changed since the last event was read
    return lastOther_;
}

void WorkspaceAppTracker::activated(const ActiveApplication& application)
{
    remember(application);
    if (observing_)
        note(application);
}

void WorkspaceAppTracker::remember(const ActiveApplication& application)
{
    if (application.isValid() && !seen_.isOwn(application))
        lastOther_ = application;
}

} // namespace pindle
