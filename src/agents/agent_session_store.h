#pragma once

#include "agents/agent_announcement.h"
#include "platform/clock.h"

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QUuid>

#include <functional>
#include <optional>
#include <vector>

namespace pindle {

// The coding-agent sessions being watched, built from the hook messages that
// reach the socket (and, for Codex, from its own log files). Every message
// that does not wait for the user is answered at once; a permission request
// keeps its connection until the user decides, the request is released, or
// the waiting hook goes away. Main thread only.
class AgentSessionStore : public QObject
{
    Q_OBJECT
public:
    // Answers the sender: a reply line, or nothing (the connection just closes).
    using Respond = std::function<void(const std::optional<QByteArray>& reply)>;
    // A title for a session from the agent's own files, or nothing.
    using NameOf =
        std::function<std::optional<QString>(AgentKind kind, const QString& sessionID, const std::optional<QString>& transcript)>;

    explicit AgentSessionStore(Clock now = systemClock(), QObject* parent = nullptr);
    ~AgentSessionStore() override;

    // In order of first appearance.
    const QList<AgentSession>& sessions() const { return sessions_; }

    // One hook message (a JSON object). Returns the identifier of the
    // permission request it left waiting, if any; every other message has
    // been answered by the time this returns.
    std::optional<QUuid> handle(const QByteArray& message, Respond respond);

    // Answers the session's waiting request. Does nothing when the session,
    // its request or the request's waiting connection is gone.
    void decide(const AgentDecision& decision, const QString& sessionID);
    // The waiting hook of that request has gone away.
    void peerGone(const QUuid& requestID);
    // Closes every waiting request of the session without an answer.
    void releasePending(const QString& sessionID);
    // Expires old detached requests, idles stalled sessions and drops dead or
    // stale ones. maxAge is in seconds.
    void sweep(const std::function<bool(qint32 pid)>& isAlive, double maxAge);
    // Ends Claude Code turns that ended without a hook, as wentIdle tells.
    void endQuietTurns(const std::function<bool(const QString& sessionID, const QDateTime& since)>& wentIdle);

    // A name for the session read from the agent's own files after its event
    // was handled. Does nothing when the session is gone or has that title.
    void rename(const QString& sessionID, const QString& title);

    // Whether a request still waits for an answer.
    bool isWaiting(const QUuid& requestID) const;
    int waitingCount() const { return static_cast<int>(pending_.size()); }

    // After every handled message and every change made by the operations above.
    std::function<void()> onChange;
    std::function<void(const AgentAnnouncement&)> onAnnouncement;
    NameOf nameOf;

Q_SIGNALS:
    void sessionsChanged();

private:
    struct Pending
    {
        QString sessionID;
        Respond respond;
        nlohmann::json toolInput;
        nlohmann::json suggestions;
    };

    void changed();
    void announce(AgentAnnouncement announcement);
    qsizetype indexOf(const QString& sessionID) const;
    std::optional<Pending> takePending(const QUuid& requestID);
    QUuid createRequest(AgentSession& session, const QString& toolName, const nlohmann::json& toolInput,
                        const nlohmann::json& event, Respond respond);

    Clock now_;
    QList<AgentSession> sessions_;
    std::vector<std::pair<QUuid, Pending>> pending_; // in the order the requests came
    QHash<QString, AgentQuestion> asking_;
};

// The session's name when nothing better is known: the last component of its
// folder, else the agent's display name.
QString sessionTitleFallback(const QString& cwd, AgentKind kind);

// Host details from the relay's "host" object; members of another type are absent.
AgentHost agentHostFromObject(const nlohmann::json& host);

// True when `at` is an ISO 8601 time with fractional seconds (UTC unless it
// says otherwise) not later than `date` by a millisecond or more.
bool isStaleEventTime(const nlohmann::json* at, const std::optional<QDateTime>& date);

} // namespace pindle
