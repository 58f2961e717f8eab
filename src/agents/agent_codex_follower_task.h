#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

namespace pindle {

class AgentCodexFollower;

// Runs a Codex log follower on a thread of its own: the first poll at once,
// then one each time Codex writes in its sessions folder, at most one an
// interval while it goes on writing, and none while it writes nothing. Where
// writes cannot be heard of, it polls every interval. Each poll's messages
// reach the main thread in one queued call, in poll order, and only while
// both the task and the context object still exist. Destroying the task
// stops it at once, also in the middle of its wait. The context must outlive
// the task (its owner keeps both, and drops the task first).
class AgentCodexFollowerTask
{
public:
    using Deliver = std::function<void(const QList<QByteArray>& messages)>;

    // `sessionsFolder` is where Codex writes its logs (year, month and day
    // folders of logs below it).
    AgentCodexFollowerTask(std::unique_ptr<AgentCodexFollower> follower, const QString& sessionsFolder,
                           QObject* context, Deliver deliver, int intervalMilliseconds = 1000);
    ~AgentCodexFollowerTask();

    // Polls made so far.
    int polls() const;
    AgentCodexFollowerTask(const AgentCodexFollowerTask&) = delete;
    AgentCodexFollowerTask& operator=(const AgentCodexFollowerTask&) = delete;

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

} // namespace pindle
