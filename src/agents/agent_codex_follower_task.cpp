/*
 * Runs the log follower in a loop on one background thread and posts each non-empty batch of
 * messages to the context object's thread as a queued call. The loop owns the follower outright;
 * what both sides touch sits in one shared block. Stopping sets a flag, wakes the wait and joins,
 * so the thread has ended before that block is let go.
 */
#include "agents/agent_codex_follower_task.h"

#include "agents/agent_codex_follower.h"
#include "platform/folder_tree_watch.h"

#include <QMetaObject>

#include <atomic>
#include <chrono>
#include <thread>

namespace pindle {

struct AgentCodexFollowerTask::Shared
{
    explicit Shared(const QString& sessionsFolder) : watch(sessionsFolder, 3) {}

    // Its wait ends at once when the task stops.
    FolderTreeWatch watch;
    // Read on the main thread by each delivery: a batch that was posted just
    // before the task stopped is dropped.
    std::atomic<bool> cancelled = false;
    std::atomic<int> polls = 0;
    std::thread thread;
};

AgentCodexFollowerTask::AgentCodexFollowerTask(std::unique_ptr<AgentCodexFollower> follower,
                                               const QString& sessionsFolder, QObject* context, Deliver deliver,
                                               int intervalMilliseconds)
    : shared_(std::make_shared<Shared>(sessionsFolder))
{
    // A queued delivery holds only this weak pointer, so one that runs after the task is gone
    // finds nothing to lock and does nothing. The thread itself can use the plain pointer, because
    // the destructor joins it before shared_ is released.
    std::weak_ptr<Shared> weak = shared_;
    Shared* shared = shared_.get();
    shared_->thread = std::thread([shared, weak, follower = std::move(follower), guard = QPointer<QObject>(context),
                                   deliver = std::move(deliver), intervalMilliseconds]() mutable {
        using Clock = std::chrono::steady_clock;
        const std::chrono::milliseconds interval(intervalMilliseconds);
        FolderTreeWatch& watch = shared->watch;
        for (;;) {
            QStringList written;
            for (const QString& path : watch.takeChangedFiles()) {
                if (path.endsWith(QLatin1String(".jsonl")))
                    written.append(path);
            }
            QList<QByteArray> messages = follower->poll(written);
            ++shared->polls;
            const Clock::time_point polled = Clock::now();
            if (!messages.isEmpty() && guard) {
                QMetaObject::invokeMethod(
                    guard.data(),
                    [weak, guard, deliver, messages = std::move(messages)] {
                        const auto alive = weak.lock();
                        if (alive && !alive->cancelled && guard)
                            deliver(messages);
                    },
                    Qt::QueuedConnection);
            }
            if (!watch.isWatching()) {
                if (watch.pause(interval) == FolderTreeWatch::Outcome::woken)
                    return;
                continue;
            }
            if (watch.waitForChange() == FolderTreeWatch::Outcome::woken)
                return;
            // While Codex goes on writing, one look an interval takes in all
            // it wrote meanwhile.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(polled + interval - Clock::now());
            // With an interval of 1000 ms, a change heard 300 ms after the poll leaves 700 ms to
            // pause; one heard after 1500 ms gives a negative rest and is polled at once.
            if (left.count() > 0 && watch.pause(left) == FolderTreeWatch::Outcome::woken)
                return;
        }
    });
}

AgentCodexFollowerTask::~AgentCodexFollowerTask()
{
    // The flag goes first, so that a batch already queued is dropped; the wake must precede the
    // join, which would otherwise wait for the next write.
    shared_->cancelled = true;
    shared_->watch.wake();
    if (shared_->thread.joinable())
        shared_->thread.join();
}

int AgentCodexFollowerTask::polls() const
{
    return shared_->polls;
}

} // namespace pindle
