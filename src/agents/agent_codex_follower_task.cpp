#include "agents/agent_codex_follower_task.h"

#include "agents/agent_codex_follower.h"

#include <QMetaObject>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace pindle {

struct AgentCodexFollowerTask::Shared
{
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    // Read on the main thread by each delivery: a batch that was posted just
    // before the task stopped is dropped.
    std::atomic<bool> cancelled = false;
    std::thread thread;
};

AgentCodexFollowerTask::AgentCodexFollowerTask(std::unique_ptr<AgentCodexFollower> follower, QObject* context,
                                               Deliver deliver, int intervalMilliseconds)
    : shared_(std::make_shared<Shared>())
{
    std::weak_ptr<Shared> weak = shared_;
    Shared* shared = shared_.get();
    shared_->thread = std::thread([shared, weak, follower = std::move(follower), guard = QPointer<QObject>(context),
                                   deliver = std::move(deliver), intervalMilliseconds]() mutable {
        for (;;) {
            QList<QByteArray> messages = follower->poll();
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
            std::unique_lock lock(shared->mutex);
            if (shared->wake.wait_for(lock, std::chrono::milliseconds(intervalMilliseconds),
                                      [shared] { return shared->stopping; }))
                return;
        }
    });
}

AgentCodexFollowerTask::~AgentCodexFollowerTask()
{
    shared_->cancelled = true;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stopping = true;
    }
    shared_->wake.notify_all();
    if (shared_->thread.joinable())
        shared_->thread.join();
}

} // namespace pindle
