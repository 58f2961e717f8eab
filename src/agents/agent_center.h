#pragma once

#include "agents/agent_session_store.h"
#include "agents/agent_usage_remote.h"
#include "platform/scheduler.h"
#include "platform/tmux_runner.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pindle {

class AgentCodexFollowerTask;
class AgentUsageFetcher;
class SerialExecutor;
class UserDefaults;

// A note about one session, shown with it in the agents tab.
struct AgentSessionNote
{
    QString session;
    QString text;

    friend bool operator==(const AgentSessionNote&, const AgentSessionNote&) = default;
};

// The two key presses of a pasted reply: the paste chord of the app in front
// (Ctrl+V, Ctrl+Shift+V in terminals), then Return.
enum class AgentKeyPress { paste, send };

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

    // ---- Usage readings -------------------------------------------------

    const QHash<AgentUsageProvider, AgentUsageReading>& usage() const { return usage_; }
    const QHash<AgentUsageProvider, QString>& usageNotes() const { return usageNotes_; }
    const QSet<AgentUsageProvider>& usageFound() const { return usageFound_; }

    // Switches usage reading, stores it under "agentUsageOn"; switching off
    // forgets readings and notes. Installs or removes Claude Code's status
    // line when Claude Code is here (or when switching off), then refreshes.
    void setUsageOn(bool on);
    // Installs or removes the chained status line, with the note of a failure.
    void setStatusLine(bool on);
    // A usage line from the socket: Claude Code's rate limits.
    void applyUsageLine(AgentKind kind, const nlohmann::json& rateLimits);
    // Refresh step run while usage reading is on, after the connections are
    // known: the Codex reading, the Claude note, the providers found, and at
    // most every 300 s the remote providers.
    void refreshUsage(bool claudeFound, bool codexFound);
    // Asks Copilot, then Antigravity (files read off the main thread).
    void askRemoteUsage();

    // The network fetch of the remote readers; the usage fetcher by default.
    AgentUsageFetch fetch;
    // Where the remote readers go; tests point them at local servers.
    AgentUsageHosts usageHosts;
    // Until the hook installer is wired in: writes Claude Code's status line
    // (true: on) and says how that went; whether ours is still in place.
    enum class StatusLineResult { ok, invalidFile, unreadableFile, agentNotFound, writeFailed };
    std::function<StatusLineResult(bool on)> writeStatusLine;
    std::function<bool()> claudeHasOurStatusLine;

    // ---- Codex log follower --------------------------------------------

    // Refresh step: follow Codex's logs while it is connected, and stop at
    // once otherwise.
    void refreshFollower(bool codexConnected);
    bool isFollowingCodex() const { return follower_ != nullptr; }
    // Each message the follower reads, on the main thread, in order. Until
    // the session store's handling is wired in, whoever sets this.
    std::function<void(const QByteArray& message)> deliverCodexMessage;

    // ---- Answers, focus and typed replies ------------------------------

    bool typesReplies() const { return typesReplies_; }
    void setTypesReplies(bool on);
    const std::optional<AgentSessionNote>& sessionNote() const { return sessionNote_; }

    // The first half of answering: a request whose hook has gone cannot be
    // answered from here, so the agent's own window comes forward instead.
    // True when that happened; otherwise the decision goes to the store.
    bool focusIfDetached(const QString& sessionID);
    // Brings the session's tmux pane, or else its application, forward.
    void focusSession(const QString& sessionID);
    // Types a reply into the agent's pane, or copies it for the user (and,
    // when allowed, pastes it with key presses). True when it went out or
    // was copied.
    bool sendReply(const QString& text, const QString& sessionID);

    // The tmux plan for the agent's terminal: its tty must be "pts/N" or "ttyN".
    static std::optional<TmuxPlan> terminalScript(const AgentHost& host, const std::optional<QString>& text);
    // Control characters become spaces; horizontal space trimmed at both ends.
    static QString cleanReplyText(const QString& text);

    static inline const QString typesRepliesKey = QStringLiteral("agentTypesReplies");

    // The system, as closures tests replace.
    std::function<bool(const TmuxPlan&)> runScript;
    std::function<bool(qint64 pid)> activate;
    std::function<void(const QString&)> copy;
    std::function<bool(qint64 pid)> isAlive;
    std::function<bool()> canPressKeys;
    std::function<void()> askToPressKeys;
    std::function<std::optional<qint64>()> frontmostApp;
    std::function<void(AgentKeyPress)> press;
    std::function<void()> yieldKeyboard;
    std::function<void(std::chrono::milliseconds, std::function<void()>)> later;
    std::function<std::optional<qint64>(const QString& appID)> pidOfApp;

    // Waits (the paste, the remote asks) run on this clock; the system's by default.
    void setScheduler(Scheduler* scheduler) { scheduler_ = scheduler ? scheduler : ownScheduler_.get(); }

Q_SIGNALS:
    void refreshed();
    void usageOnChanged();
    void usageChanged();
    void usageNotesChanged();
    void usageFoundChanged();
    void typesRepliesChanged();
    void sessionNoteChanged();
    void noteChanged(); // until the centre's own note lands: status line failures

public:
    // The latest problem with agents (here: from the status line).
    const std::optional<QString>& note() const { return note_; }

private:
    void installSystemClosures();
    void setUsageEntry(AgentUsageProvider provider, const std::optional<AgentUsageReading>& reading);
    void setUsageNote(AgentUsageProvider provider, const std::optional<QString>& note);
    void setNote(const std::optional<QString>& note);
    void setSessionNote(std::optional<AgentSessionNote> note);
    void askRemoteProvider(QList<AgentUsageProvider> remaining);
    std::optional<AgentSession> sessionWithID(const QString& sessionID) const;
    std::optional<qint64> applicationOf(const AgentHost& host) const;
    void schedulePaste(const QString& sessionID, qint64 appPid, const QString& copiedNote);

    QHash<AgentUsageProvider, AgentUsageReading> usage_;
    QHash<AgentUsageProvider, QString> usageNotes_;
    QSet<AgentUsageProvider> usageFound_;
    std::optional<Scheduler::TimePoint> askedProvidersAt_;
    bool typesReplies_ = false;
    std::optional<AgentSessionNote> sessionNote_;
    std::optional<QString> note_;
    std::unique_ptr<Scheduler> ownScheduler_;
    Scheduler* scheduler_ = nullptr;
    std::vector<WaitHandle> waits_;
    std::unique_ptr<AgentUsageFetcher> fetcher_;
    std::unique_ptr<SerialExecutor> usageFiles_;
    std::unique_ptr<AgentCodexFollowerTask> follower_;
    // Follower messages not handed on yet, oldest first: a big batch is
    // handed on in slices, so the main thread is never held long.
    QList<QByteArray> codexBacklog_;
    bool codexDrainQueued_ = false;
    void drainCodexMessages();

private:
    std::unique_ptr<AgentSessionStore> store_;
    QString home_;
    QString executablePath_;
    QString socketPath_;
    UserDefaults& defaults_;
};

} // namespace pindle
