#pragma once

#include "agents/agent_hook_installer.h"
#include "agents/agent_session_names.h"
#include "agents/agent_session_store.h"
#include "agents/agent_usage_remote.h"
#include "platform/scheduler.h"
#include "platform/tmux_runner.h"

#include <nlohmann/json.hpp>

#include <QHash>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pindle {

class AgentBridgeServer;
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

// The hub of the coding-agent watcher: which agents are on this computer and
// hooked, connecting and disconnecting them, and the agent socket, which
// listens only while something can speak to it (with the sweeper that tidies
// the sessions meanwhile, while there are any). It follows Codex's logs while Codex is connected,
// keeps the usage readings while usage reading is on, and answers, focuses
// and types replies to sessions. Main thread only.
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

    // Waits (the sweeper, the paste, the remote asks) run on the scheduler's clock.
    AgentCenter(std::unique_ptr<AgentSessionStore> store, QString home, QString executablePath, QString socketPath,
                UserDefaults& defaults, Scheduler& scheduler, QObject* parent = nullptr);
    ~AgentCenter() override;

    AgentSessionStore& store() const { return *store_; }
    const QString& home() const { return home_; }
    const QString& executablePath() const { return executablePath_; }
    const QString& socketPath() const { return socketPath_; }

    // Each agent's state as of the last refresh.
    const Connections& connections() const { return connections_; }
    // The latest problem to show about agents (hooks, listening, the status line).
    const std::optional<QString>& note() const { return note_; }
    bool isListening() const { return server_ != nullptr; }
    bool isSweeping() const { return sweeper_.isPending(); }
    // At quit, before anything else waits: the socket stops for good (no
    // refresh starts it again), so agents' hooks no longer reach a program
    // that is going away. Requests already waiting keep their connections
    // until the process ends.
    void stopListeningForQuit();

    // Re-reads the agents' files, points stale entries at this executable,
    // updates the usage readings (while usage reading is on), follows Codex's
    // logs while it is connected, and starts or stops listening. A hooks file
    // may be large, so the reading runs on the worker thread of Connect and
    // Disconnect, after any edit queued there; the rest follows on the main
    // thread when the answer comes, then refreshed(). Until then the
    // connections stay as they were. An answer that a newer refresh has
    // overtaken is dropped: only the newest is taken.
    void refresh();
    // Before the first answer: which agents are here is not known yet.
    bool isCheckingConnections() const { return !connectionsRead_; }
    // Connect or disconnect one agent, then refresh. A hooks file may be
    // large, so the edit and the reading after it run on a worker thread;
    // meanwhile the agent is changing. A second request for an agent that is
    // changing is ignored.
    void installHooks(AgentKind kind);
    void removeHooks(AgentKind kind);
    const QList<AgentKind>& changing() const { return changing_; }

    // The kinds to offer: every kind not known to be missing, else all four.
    static QList<AgentKind> availableKinds(const Connections& connections);

    // The session names and the idle check from the agents' own files.
    // sessionName reads at once; the store gets its names from a reader
    // thread, so a file an agent names never holds up the main thread.
    std::optional<QString> sessionName(AgentKind kind, const QString& sessionID,
                                       const std::optional<QString>& transcriptPath) const;
    // As the status files said at their last reading (read off the main
    // thread at every sweeper step that has a turn to ask about).
    bool claudeSessionWentIdle(const QString& sessionID, const QDateTime& since) const;

    // The note shown for an installer failure.
    static QString noteFor(const AgentHookInstaller::Error& error, AgentKind kind);

    std::function<bool(const QString& path)> isExecutable;
    // Runs on the worker before a refresh reads the agents' files; tests
    // hold the reader there.
    std::function<void()> beforeReadingFiles;

    static inline const QString usageOnKey = QStringLiteral("agentUsageOn");
    static constexpr auto sweepInterval = std::chrono::seconds(3);
    static constexpr double sessionMaxAge = 1800;

    // ---- Usage readings -------------------------------------------------

    // Whether usage reading is on ("agentUsageOn").
    bool usageOn() const;
    const QHash<AgentUsageProvider, AgentUsageReading>& usage() const { return usage_; }
    const QHash<AgentUsageProvider, QString>& usageNotes() const { return usageNotes_; }
    const QSet<AgentUsageProvider>& usageFound() const { return usageFound_; }

    // Switches usage reading, stores it under "agentUsageOn"; switching off
    // forgets readings and notes. Installs or removes Claude Code's status
    // line when Claude Code is here (or when switching off), then refreshes.
    void setUsageOn(bool on);
    // Installs or removes the chained status line (on the worker), with the
    // note of a failure, then refreshes.
    void setStatusLine(bool on);
    // A usage line from the socket: Claude Code's rate limits.
    void applyUsageLine(AgentKind kind, const nlohmann::json& rateLimits);
    // Refresh step run while usage reading is on, after the connections are
    // known: the Codex reading, the Claude note, the providers found, and at
    // most every 300 s the remote providers. A refresh reads the files for it
    // on the worker; called alone, it reads them here.
    void refreshUsage(bool claudeFound, bool codexFound);
    // Asks Copilot, then Antigravity (files read off the main thread).
    void askRemoteUsage();

    // The network fetch of the remote readers; the usage fetcher by default.
    AgentUsageFetch fetch;
    // Where the remote readers go; tests point them at local servers.
    AgentUsageHosts usageHosts;
    // Writes Claude Code's chained status line (true: on) or takes it out;
    // whether ours is still in Claude Code's settings. The hook installer's
    // by default. Both run on the worker thread, copied when the job is queued.
    std::function<AgentHookInstaller::Outcome(bool on)> writeStatusLine;
    std::function<bool()> claudeHasOurStatusLine;

    // ---- Codex log follower --------------------------------------------

    // Refresh step: follow Codex's logs while it is connected, and stop at
    // once otherwise.
    void refreshFollower(bool codexConnected);
    bool isFollowingCodex() const { return follower_ != nullptr; }
    // Each message the follower reads, on the main thread, in order; by
    // default the session store handles it like a socket line nobody waits on.
    std::function<void(const QByteArray& message)> deliverCodexMessage;

    // ---- Answers, focus and typed replies ------------------------------

    bool typesReplies() const { return typesReplies_; }
    void setTypesReplies(bool on);
    const std::optional<AgentSessionNote>& sessionNote() const { return sessionNote_; }

    // Answers the session's waiting request; a request whose hook has gone
    // cannot be answered from here, so the agent's own window comes forward.
    void decide(const AgentDecision& decision, const QString& sessionID);
    // The first half of answering: true when the request's hook had gone and
    // the agent's window was brought forward instead.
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
    std::function<bool(qint32 pid)> isAlive;
    std::function<bool()> canPressKeys;
    std::function<void()> askToPressKeys;
    std::function<std::optional<qint64>()> frontmostApp;
    std::function<void(AgentKeyPress)> press;
    std::function<void()> yieldKeyboard;
    std::function<void(std::chrono::milliseconds, std::function<void()>)> later;
    std::function<std::optional<qint64>(const QString& appID)> pidOfApp;

Q_SIGNALS:
    void connectionsChanged();
    void noteChanged();
    void listeningChanged();
    void refreshed();
    void usageOnChanged();
    void usageChanged();
    void usageNotesChanged();
    void usageFoundChanged();
    void typesRepliesChanged();
    void sessionNoteChanged();
    void changingChanged();

private:
    // What the usage step of a refresh reads from files.
    struct UsageFiles
    {
        bool codexFound = false;
        std::optional<AgentUsageReading> codex;
        bool claudeStatusLineTaken = false;
        QSet<AgentUsageProvider> found;
    };
    // Everything a refresh reads, off the main thread.
    struct Reading
    {
        Connections connections;
        // Read while usage reading was on.
        std::optional<UsageFiles> usage;
    };
    struct HookChange;
    // The reading steps of a refresh, which touch only files: entries of a
    // moved executable are pointed here again, then each agent's state is read.
    static Connections scanHooks(const QString& home, const QString& executablePath,
                                 const std::function<bool(const QString& path)>& isExecutable);
    static UsageFiles readUsageFiles(const QString& home, bool claudeFound, bool codexFound,
                                     const std::function<bool()>& hasOurStatusLine);
    // The reading a job on the worker makes, with what it needs copied.
    std::function<Reading()> readingJob() const;
    void applyUsageFiles(const UsageFiles& files);
    static void repointHooks(const QString& home, const QString& executablePath,
                             const std::function<bool(const QString& path)>& isExecutable);
    static Connections readConnections(const QString& home);
    // The rest of a refresh, with the files read.
    void applyRefresh(const Reading& reading);
    void changeHooks(AgentKind kind, bool connect);
    void updateListening();

    bool wantsToListen() const;
    void startListening();
    void stopListening();
    // The sweeper runs while listening and some session is there.
    void updateSweeper();
    void sweepStep();
    void setNote(std::optional<QString> note);
    void setConnection(AgentKind kind, Connection connection);

    void installSystemClosures();
    void setUsageEntry(AgentUsageProvider provider, const std::optional<AgentUsageReading>& reading);
    void setUsageNote(AgentUsageProvider provider, const std::optional<QString>& note);
    void setSessionNote(std::optional<AgentSessionNote> note);
    void askRemoteProvider(QList<AgentUsageProvider> remaining);
    std::optional<AgentSession> sessionWithID(const QString& sessionID) const;
    std::optional<qint64> applicationOf(const AgentHost& host) const;
    void schedulePaste(const QString& sessionID, qint64 appPid, const QString& copiedNote);
    void drainCodexMessages();
    void askSessionName(AgentKind kind, const QString& sessionID, const std::optional<QString>& transcriptPath);
    void readClaudeStatuses();

    std::unique_ptr<AgentSessionStore> store_;
    QString home_;
    QString executablePath_;
    QString socketPath_;
    UserDefaults& defaults_;
    Scheduler& scheduler_;
    Connections connections_;
    std::optional<QString> note_;
    std::unique_ptr<AgentBridgeServer> server_;
    bool quitting_ = false;
    WaitHandle sweeper_;
    int sweepSeconds_ = 0;

    QHash<AgentUsageProvider, AgentUsageReading> usage_;
    QHash<AgentUsageProvider, QString> usageNotes_;
    QSet<AgentUsageProvider> usageFound_;
    std::optional<Scheduler::TimePoint> askedProvidersAt_;
    bool typesReplies_ = false;
    std::optional<AgentSessionNote> sessionNote_;
    std::vector<WaitHandle> waits_;
    std::unique_ptr<AgentUsageFetcher> fetcher_;
    std::unique_ptr<SerialExecutor> usageFiles_;
    // Connect and Disconnect edit the hooks files here; the user's edits are
    // finished even at quit.
    std::unique_ptr<SerialExecutor> hookFiles_;
    QList<AgentKind> changing_;
    // The newest refresh asked for; an answer to an older one is dropped.
    quint64 refreshRequest_ = 0;
    bool connectionsRead_ = false;
    // Session names and Claude Code's status files are read here, in order.
    std::unique_ptr<SerialExecutor> agentFiles_;
    // Used only by agentFiles_'s jobs.
    std::shared_ptr<ClaudeSessionStatusFiles> statusFiles_;
    QList<ClaudeIdleStatus> claudeStatuses_;
    bool readingStatuses_ = false;
    std::unique_ptr<AgentCodexFollowerTask> follower_;
    // Follower messages not handed on yet, oldest first: a big batch is
    // handed on in slices, so the main thread is never held long.
    QList<QByteArray> codexBacklog_;
    bool codexDrainQueued_ = false;
};

} // namespace pindle
