#pragma once

#include "agents/agent_announcement.h"

#include <QList>
#include <QObject>

#include <functional>

namespace pindle {

// Stand-in until the agent watcher exists: it knows no sessions until it is
// given some. The real store builds sessions, steps and permission requests
// from the hook events that reach the socket.
class AgentSessionStore : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // In the store's order.
    const QList<AgentSession>& sessions() const { return sessions_; }

    // Takes a new list of sessions and reports the change.
    void replaceSessions(QList<AgentSession> sessions)
    {
        sessions_ = std::move(sessions);
        if (onChange)
            onChange();
    }
    void announce(const AgentAnnouncement& announcement)
    {
        if (onAnnouncement)
            onAnnouncement(announcement);
    }

    // After every change of the sessions.
    std::function<void()> onChange;
    std::function<void(const AgentAnnouncement&)> onAnnouncement;

private:
    QList<AgentSession> sessions_;
};

} // namespace pindle
