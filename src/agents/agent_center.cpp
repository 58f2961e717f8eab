/*
 * Works out which agents are hooked and drives everything that depends on it, with slow file work
 * done on serial workers. A refresh or a hook change queues a job on hookFiles_ that returns a
 * Reading; back on the main thread, applyRefresh takes from it the connections, usage, log
 * follower and listening state, in that order. While a server is up, socket lines go through a
 * router to the session store or to applyUsageLine. A repeating sweep runs as long as there are
 * both a server and sessions. Names and Claude statuses come from a second worker, agentFiles_, so
 * they never queue behind hook edits.
 */
#include "agents/agent_center.h"

#include "agents/agent_bridge_routing.h"
#include "agents/agent_bridge_server.h"
#include "agents/agent_codex_follower_task.h"
#include "agents/agent_session_names.h"
#include "agents/agent_usage_fetcher.h"
#include "platform/serial_executor.h"
#include "platform/user_defaults.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>

namespace pindle {

namespace {

// The scan, the repointing and the fallback of availableKinds all run over this list, so a kind
// left out of it would be neither read nor offered.
constexpr std::array<AgentKind, 4> allKinds{AgentKind::claude, AgentKind::codex, AgentKind::cursor,
                                            AgentKind::antigravity};

// Folders usually carry the execute bit too, hence the isFile test. A link counts as its target,
// and a missing path gives false.
bool isExecutableFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

} // namespace

// A null store is replaced by a new one, so store_ can be used without a check. The defaults and
// the scheduler are held by reference and must outlive this object.
AgentCenter::AgentCenter(std::unique_ptr<AgentSessionStore> store, QString home, QString executablePath,
                         QString socketPath, UserDefaults& defaults, Scheduler& scheduler, QObject* parent)
    : QObject(parent), isExecutable(isExecutableFile),
      store_(store ? std::move(store) : std::make_unique<AgentSessionStore>()), home_(std::move(home)),
      executablePath_(std::move(executablePath)), socketPath_(std::move(socketPath)), defaults_(defaults),
      scheduler_(scheduler)
{
    installSystemClosures();
    deliverCodexMessage = [this](const QByteArray& message) { store_->handle(message, {}); };
    // Captures copies of the paths instead of this, because it runs on a worker, where the members
    // must not be read.
    writeStatusLine = [home = home_, executable = executablePath_](bool on) {
        return AgentHookInstaller::setUsageStatusLine(on, home, executable);
    };
    claudeHasOurStatusLine = [home = home_] {
        return AgentHookInstaller::hasUsageStatusLine(
            AgentHookInstaller::readHookFile(AgentHookInstaller::hookFilePath(AgentKind::claude, home)).data);
    };
    hookFiles_ = std::make_unique<SerialExecutor>("pindle-agent-hooks");
    agentFiles_ = std::make_unique<SerialExecutor>("pindle-agent-files", SerialExecutor::Queued::drop);
    statusFiles_ = std::make_shared<ClaudeSessionStatusFiles>();
    // The name arrives later through rename; the title stays as it is until then.
    store_->nameOf = [this](AgentKind kind, const QString& sessionID, const std::optional<QString>& transcript) {
        askSessionName(kind, sessionID, transcript);
        return std::optional<QString>();
    };
    // Sweeping depends on the session list as well as on the server, so a change of sessions has
    // to ask again.
    connect(store_.get(), &AgentSessionStore::sessionsChanged, this, &AgentCenter::updateSweeper);
}

AgentCenter::~AgentCenter()
{
    follower_.reset(); // stops its thread at once
    waits_.clear();
    sweeper_.cancel();
    // The socket file stays: the next start replaces it.
    server_.reset();
    // The closure captures this and uses agentFiles_. The store is declared first and so destroyed
    // last, after that worker, and must have nothing left to call by then.
    store_->nameOf = nullptr;
}

bool AgentCenter::usageOn() const
{
    return defaults_.boolValue(usageOnKey).value_or(false);
}

void AgentCenter::refresh()
{
    // With requests 4 and 5 queued, the answer to 4 finds refreshRequest_ at 5 and is dropped; the
    // answer to 5 is applied.
    const quint64 request = ++refreshRequest_;
    hookFiles_->submit<Reading>(this, readingJob(), [this, request](Reading reading) {
        if (request == refreshRequest_)
            applyRefresh(reading);
    });
}

// Builds the job on the main thread with everything it needs copied in, so the job itself never
// reads this object from the worker.
std::function<AgentCenter::Reading()> AgentCenter::readingJob() const
{
    // Whether usage is on is decided now: a switch meanwhile asks again.
    return [home = home_, executable = executablePath_, isExecutable = isExecutable, usage = usageOn(),
            hasOurStatusLine = claudeHasOurStatusLine, before = beforeReadingFiles] {
        if (before)
            before();
        Reading reading;
        reading.connections = scanHooks(home, executable, isExecutable);
        // Uses the connections just scanned, not connections_, which may still be older. With
        // usage off, the optional stays empty.
        if (usage) {
            reading.usage = readUsageFiles(home, reading.connections.value(AgentKind::claude) != Connection::notFound,
                                           reading.connections.value(AgentKind::codex) != Connection::notFound,
                                           hasOurStatusLine);
        }
        return reading;
    };
}

// Repointing may rewrite the hook files, so it comes first and the connections describe the files
// as it left them.
AgentCenter::Connections AgentCenter::scanHooks(const QString& home, const QString& executablePath,
                                                const std::function<bool(const QString& path)>& isExecutable)
{
    repointHooks(home, executablePath, isExecutable);
    return readConnections(home);
}

// Connections are stored before the other steps because the follower and the wish to listen are
// both worked out from them.
void AgentCenter::applyRefresh(const Reading& reading)
{
    connectionsRead_ = true;
    for (auto it = reading.connections.cbegin(); it != reading.connections.cend(); ++it)
        setConnection(it.key(), it.value());
    // Usage may have been switched while the job ran: switched off, the reading is ignored;
    // switched on, the job may have read none.
    if (usageOn() && reading.usage)
        applyUsageFiles(*reading.usage);
    refreshFollower(connections_.value(AgentKind::codex) == Connection::connected);
    updateListening();
    Q_EMIT refreshed();
}

void AgentCenter::repointHooks(const QString& home, const QString& executablePath,
                               const std::function<bool(const QString& path)>& isExecutable)
{
    // Without a path of our own there is nothing to point the entries at.
    if (executablePath.isEmpty())
        return;
    for (const AgentKind kind : allKinds) {
        const AgentHookInstaller::ReadResult read =
            AgentHookInstaller::readHookFile(AgentHookInstaller::hookFilePath(kind, home));
        QSet<QString> named = AgentHookInstaller::installedExecutables(read.data);
        // A script can name the program as well, so a stale path there counts even when the hook
        // file itself looks right.
        if (const auto script = AgentHookInstaller::codexScriptPath(kind, home)) {
            const std::optional<QByteArray> text = AgentHookInstaller::readHookFile(*script).data;
            if (auto path = text ? AgentHookInstaller::scriptExecutable(QString::fromUtf8(text->left(65536))) : std::nullopt)
                named.insert(*path);
        }
        const bool hooked = AgentHookInstaller::isHooked(read.data, kind);
        // A path is stale when it isn't ours and can no longer be run. A second copy of the
        // program that still exists keeps its entries, so two copies don't keep rewriting each
        // other's. With no isExecutable closure, any path but ours is stale.
        const bool stale = std::any_of(named.cbegin(), named.cend(), [&](const QString& path) {
            return path != executablePath && !(isExecutable && isExecutable(path));
        });
        // Hooks that name no program at all are rewritten too, since they can't be compared with
        // our path.
        if (!stale && !(hooked && named.isEmpty()))
            continue;
        if (hooked)
            AgentHookInstaller::install(kind, home, executablePath);
        // Judged by the file as read before the install above: a status line of ours is renewed,
        // even if the hooks are gone, but one is never added here.
        if (kind == AgentKind::claude && AgentHookInstaller::hasUsageStatusLine(read.data))
            AgentHookInstaller::setUsageStatusLine(true, home, executablePath);
    }
}

// Gives an entry to each kind, so the defaults used when looking up connections_ matter only
// before the first reading is applied.
AgentCenter::Connections AgentCenter::readConnections(const QString& home)
{
    Connections connections;
    for (const AgentKind kind : allKinds) {
        Connection connection = Connection::notFound;
        if (AgentHookInstaller::agentFolderExists(kind, home)) {
            const AgentHookInstaller::ReadResult read =
                AgentHookInstaller::readHookFile(AgentHookInstaller::hookFilePath(kind, home));
            connection = AgentHookInstaller::isHooked(read.data, kind) ? Connection::connected : Connection::disconnected;
        }
        connections.insert(kind, connection);
    }
    return connections;
}

void AgentCenter::setConnection(AgentKind kind, Connection connection)
{
    // Connection(-1) equals no real state, so the first value for a kind always counts as a
    // change. The plain default would be notFound, and a first notFound would then be neither
    // stored nor signalled.
    if (connections_.value(kind, Connection(-1)) == connection)
        return;
    connections_.insert(kind, connection);
    Q_EMIT connectionsChanged();
}

// Usage lines come from Claude Code's status line, which works without hooks, so with usage on a
// Claude that is merely disconnected is reason enough to listen.
bool AgentCenter::wantsToListen() const
{
    const bool anyConnected = std::any_of(connections_.cbegin(), connections_.cend(),
                                          [](Connection connection) { return connection == Connection::connected; });
    return anyConnected || (usageOn() && connections_.value(AgentKind::claude, Connection::disconnected) != Connection::notFound);
}

// Does nothing when the state already fits, so it can be called after any refresh. A failed start
// leaves server_ null, and the next refresh tries again.
void AgentCenter::updateListening()
{
    const bool wanted = wantsToListen() && !quitting_;
    if (wanted && !server_)
        startListening();
    else if (!wanted && server_)
        stopListening();
}

void AgentCenter::startListening()
{
    // Accepted connections can outlive the server and this object, so the handlers hold guarded
    // pointers, which turn null when their object is destroyed.
    QPointer<AgentCenter> self(this);
    auto server = std::make_unique<AgentBridgeServer>(
        QFile::encodeName(socketPath_).toStdString(),
        routeAgentBridgeLine(QPointer<AgentSessionStore>(store_.get()),
                             [self](AgentKind kind, const nlohmann::json& rateLimits) {
                                 if (self)
                                     self->applyUsageLine(kind, rateLimits);
                             }));
    if (!server->start()) {
        setNote(QStringLiteral("Couldn't start listening for agents."));
        return;
    }
    // Set before the two calls below, because updateSweeper and isListening both look at server_.
    server_ = std::move(server);
    updateSweeper();
    Q_EMIT listeningChanged();
}

void AgentCenter::stopListening()
{
    server_->stop();
    server_.reset();
    updateSweeper();
    Q_EMIT listeningChanged();
}

void AgentCenter::updateSweeper()
{
    // With no session there is nothing to end or sweep: nothing ticks.
    const bool wanted = server_ && !store_->sessions().isEmpty();
    if (!wanted) {
        sweeper_.cancel();
        return;
    }
    // A running timer is left alone. Restarting it at each change of sessions would keep pushing
    // the next step back while sessions are busy.
    if (sweeper_.isPending())
        return;
    sweepSeconds_ = 0;
    sweeper_ = scheduler_.every(
        std::chrono::duration_cast<Scheduler::Duration>(sweepInterval), [this] { sweepStep(); },
        std::chrono::seconds(1));
}

void AgentCenter::stopListeningForQuit()
{
    // Set first, and never cleared: a refresh answered later reaches updateListening, which then
    // refuses to start a server.
    quitting_ = true;
    if (server_)
        stopListening();
}

void AgentCenter::askSessionName(AgentKind kind, const QString& sessionID,
                                 const std::optional<QString>& transcriptPath)
{
    // Other kinds have no name lookup here and keep the title they have.
    if (kind != AgentKind::claude && kind != AgentKind::codex)
        return;
    agentFiles_->submit<std::optional<QString>>(
        this, [home = home_, kind, sessionID, transcriptPath] {
            return agentSessionName(home, kind, sessionID, transcriptPath);
        },
        [this, sessionID](std::optional<QString> name) {
            if (name)
                store_->rename(sessionID, *name);
        });
}

void AgentCenter::readClaudeStatuses()
{
    // Only a Claude Code turn in progress has anything to learn from them.
    const QList<AgentSession>& sessions = store_->sessions();
    const bool asked = std::any_of(sessions.cbegin(), sessions.cend(), [](const AgentSession& session) {
        return session.kind == AgentKind::claude && session.phase != AgentPhase::idle
               && session.phase != AgentPhase::done && session.turnStartedAt;
    });
    // One reading at a time: if a reading takes longer than the sweep interval, later steps skip
    // it instead of piling up jobs.
    if (!asked || readingStatuses_)
        return;
    readingStatuses_ = true;
    agentFiles_->submit<QList<ClaudeIdleStatus>>(
        this, [home = home_, files = statusFiles_] { return files->read(home); },
        [this](QList<ClaudeIdleStatus> statuses) {
            readingStatuses_ = false;
            claudeStatuses_ = std::move(statuses);
            // Must follow the assignment above, since the check passed here looks in
            // claudeStatuses_.
            store_->endQuietTurns([this](const QString& sessionID, const QDateTime& since) {
                return claudeSessionWentIdle(sessionID, since);
            });
        });
}

void AgentCenter::sweepStep()
{
    readClaudeStatuses();
    // With steps of 3 s the count reaches 18 and then 21, so the store is swept at the seventh
    // step, about every 21 s, while statuses are asked for at each step.
    sweepSeconds_ += static_cast<int>(sweepInterval.count());
    if (sweepSeconds_ >= 20) {
        sweepSeconds_ = 0;
        store_->sweep(isAlive, sessionMaxAge);
    }
}

void AgentCenter::installHooks(AgentKind kind)
{
    changeHooks(kind, true);
}

void AgentCenter::removeHooks(AgentKind kind)
{
    changeHooks(kind, false);
}

// Carries the edit's result and the reading made straight after it in the same job, so no other
// queued edit can come between them. An empty outcome means success.
struct AgentCenter::HookChange
{
    AgentHookInstaller::Outcome outcome;
    Reading reading;
};

void AgentCenter::changeHooks(AgentKind kind, bool connect)
{
    // The guard is per kind, so two different agents may be changing at once.
    if (changing_.contains(kind))
        return;
    changing_.append(kind);
    Q_EMIT changingChanged();
    hookFiles_->submit<HookChange>(
        this,
        [kind, connect, home = home_, executable = executablePath_, read = readingJob()] {
            HookChange change;
            change.outcome = connect ? AgentHookInstaller::install(kind, home, executable)
                                     : AgentHookInstaller::remove(kind, home);
            change.reading = read();
            return change;
        },
        [this, kind](HookChange change) {
            changing_.removeAll(kind);
            // Success clears the note. This comes before applyRefresh so that a failure to listen,
            // noted there, isn't wiped out.
            setNote(change.outcome ? std::optional(noteFor(*change.outcome, kind)) : std::nullopt);
            applyRefresh(change.reading);
            // Signalled after the new connections are in place, so a listener doesn't see the
            // agent as settled with its old state.
            Q_EMIT changingChanged();
        });
}

QString AgentCenter::noteFor(const AgentHookInstaller::Error& error, AgentKind kind)
{
    // Keeps the part after the last slash: a/b.json gives b.json.
    const QString file = AgentHookInstaller::hookFileRelativePath(kind).section(QLatin1Char('/'), -1);
    switch (error.failure) {
    case AgentHookInstaller::Failure::invalidFile:
        return file + QStringLiteral(" isn't valid JSON, so Pindle left it untouched.");
    case AgentHookInstaller::Failure::unreadableFile:
        return file + QStringLiteral(" can't be read (check its permissions), so Pindle left it untouched.");
    case AgentHookInstaller::Failure::agentNotFound:
        return displayName(kind) + QStringLiteral(" isn't installed on this computer.");
    case AgentHookInstaller::Failure::readOnlyFile:
        return file + QStringLiteral(" is read-only, so Pindle left it untouched.");
    case AgentHookInstaller::Failure::writeFailed:
        break;
    }
    return QStringLiteral("Couldn't change ") + file + QStringLiteral(".");
}

void AgentCenter::setNote(std::optional<QString> note)
{
    if (note_ == note)
        return;
    note_ = std::move(note);
    Q_EMIT noteChanged();
}

QList<AgentKind> AgentCenter::availableKinds(const Connections& connections)
{
    QList<AgentKind> kinds;
    for (const AgentKind kind : allKinds) {
        if (connections.value(kind, Connection::disconnected) != Connection::notFound)
            kinds.append(kind);
    }
    // Reached only when every kind is known to be missing. An empty map doesn't come here, because
    // unlisted kinds count as disconnected and are already offered.
    if (kinds.isEmpty())
        kinds = QList<AgentKind>(allKinds.begin(), allKinds.end());
    return kinds;
}

void AgentCenter::decide(const AgentDecision& decision, const QString& sessionID)
{
    if (!focusIfDetached(sessionID))
        store_->decide(decision, sessionID);
}

std::optional<QString> AgentCenter::sessionName(AgentKind kind, const QString& sessionID,
                                                const std::optional<QString>& transcriptPath) const
{
    return agentSessionName(home_, kind, sessionID, transcriptPath);
}

// Looks only in the list from the last reading and opens no file; before the first reading that
// list is empty.
bool AgentCenter::claudeSessionWentIdle(const QString& sessionID, const QDateTime& since) const
{
    return ClaudeSessionStatusFiles::wentIdle(claudeStatuses_, sessionID, since);
}

} // namespace pindle
