#pragma once

#include "agents/agent_hook_installer.h"
#include "agents/agent_session_store.h"
#include "platform/scheduler.h"

#include <nlohmann/json.hpp>

#include <QMap>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace pindle {

class AgentBridgeServer;
class UserDefaults;

// The hub of the coding-agent watcher: which agents are on this computer and
// hooked, connecting and disconnecting them, and the agent socket, which
// listens only while something can speak to it (with the sweeper that tidies
// the sessions meanwhile). Main thread only.
class AgentCenter : public QObject
{
    Q_OBJECT
public:
    enum class Connection {
        notFound,     // the agent is not on this computer
        disconnected, // present, without Pindle's hooks
        connected,    // present, with Pindle's hooks
    };
    using Connections = QMap<AgentKind, Connection>;

    AgentCenter(std::unique_ptr<AgentSessionStore> store, QString home, QString executablePath, QString socketPath,
                UserDefaults& defaults, Scheduler& scheduler, QObject* parent = nullptr);
    ~AgentCenter() override;

    AgentSessionStore& store() const { return *store_; }
    const QString& home() const { return home_; }
    const QString& executablePath() const { return executablePath_; }
    const QString& socketPath() const { return socketPath_; }

    // Each agent's state as of the last refresh.
    const Connections& connections() const { return connections_; }
    // The latest problem to show about agents (hooks, listening).
    const std::optional<QString>& note() const { return note_; }
    // Whether usage reading is on ("agentUsageOn").
    bool usageOn() const;
    bool isListening() const { return server_ != nullptr; }

    // Re-reads the agents' files, points stale entries at this executable,
    // and starts or stops listening.
    void refresh();
    // Connect or disconnect one agent, then refresh.
    void installHooks(AgentKind kind);
    void removeHooks(AgentKind kind);

    // The kinds to offer: every kind not known to be missing, else all four.
    static QList<AgentKind> availableKinds(const Connections& connections);

    // A usage line from the socket. Usage readings are not kept yet; the
    // line is only closed.
    void applyUsageLine(AgentKind kind, const nlohmann::json& rateLimits);

    // The session names and the idle check from the agents' own files.
    std::optional<QString> sessionName(AgentKind kind, const QString& sessionID,
                                       const std::optional<QString>& transcriptPath) const;
    bool claudeSessionWentIdle(const QString& sessionID, const QDateTime& since) const;

    // The note shown for an installer failure.
    static QString noteFor(const AgentHookInstaller::Error& error, AgentKind kind);

    // System actions, replaceable in tests.
    std::function<bool(qint32 pid)> isAlive;
    std::function<bool(const QString& path)> isExecutable;

    static inline const QString usageOnKey = QStringLiteral("agentUsageOn");
    static constexpr auto sweepInterval = std::chrono::seconds(3);
    static constexpr double sessionMaxAge = 1800;

Q_SIGNALS:
    void connectionsChanged();
    void noteChanged();
    void listeningChanged();
    void refreshed();

private:
    // The steps of a refresh, in order.
    void repointHooks();
    void readConnections();
    void updateListening();

    bool wantsToListen() const;
    void startListening();
    void stopListening();
    void sweepStep();
    void setNote(std::optional<QString> note);
    void setConnection(AgentKind kind, Connection connection);

    std::unique_ptr<AgentSessionStore> store_;
    QString home_;
    QString executablePath_;
    QString socketPath_;
    UserDefaults& defaults_;
    Scheduler& scheduler_;
    Connections connections_;
    std::optional<QString> note_;
    std::unique_ptr<AgentBridgeServer> server_;
    WaitHandle sweeper_;
    int sweepSeconds_ = 0;
};

} // namespace pindle
