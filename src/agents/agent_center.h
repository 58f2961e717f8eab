#pragma once

#include "agents/agent_session_store.h"

#include <QObject>
#include <QString>

#include <memory>

namespace pindle {

class UserDefaults;

// Stand-in until the agent watcher exists: it installs no hooks and listens
// on no socket. The real centre finds installed agents, hooks them and starts
// the socket bridge while some agent is hooked or usage reading is on.
class AgentCenter : public QObject
{
    Q_OBJECT
public:
    AgentCenter(std::unique_ptr<AgentSessionStore> store, QString home, QString executablePath, QString socketPath,
                UserDefaults& defaults, QObject* parent = nullptr);
    ~AgentCenter() override;

    AgentSessionStore& store() const { return *store_; }
    const QString& home() const { return home_; }
    const QString& executablePath() const { return executablePath_; }
    const QString& socketPath() const { return socketPath_; }

    // Whether usage reading is on ("agentUsageOn").
    bool usageOn() const;

    // Looks again at which agents are installed and hooked.
    void refresh() { Q_EMIT refreshed(); }

    static inline const QString usageOnKey = QStringLiteral("agentUsageOn");

Q_SIGNALS:
    void refreshed();

private:
    std::unique_ptr<AgentSessionStore> store_;
    QString home_;
    QString executablePath_;
    QString socketPath_;
    UserDefaults& defaults_;
};

} // namespace pindle
