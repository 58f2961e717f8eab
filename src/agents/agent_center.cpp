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

namespace pindle {

namespace {

constexpr std::array<AgentKind, 4> allKinds{AgentKind::claude, AgentKind::codex, AgentKind::cursor,
                                            AgentKind::antigravity};

bool isExecutableFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

} // namespace

AgentCenter::AgentCenter(std::unique_ptr<AgentSessionStore> store, QString home, QString executablePath,
                         QString socketPath, UserDefaults& defaults, Scheduler& scheduler, QObject* parent)
    : QObject(parent), isExecutable(isExecutableFile),
      store_(store ? std::move(store) : std::make_unique<AgentSessionStore>()), home_(std::move(home)),
      executablePath_(std::move(executablePath)), socketPath_(std::move(socketPath)), defaults_(defaults),
      scheduler_(scheduler)
{
    installSystemClosures();
    deliverCodexMessage = [this](const QByteArray& message) { store_->handle(message, {}); };
    writeStatusLine = [this](bool on) { return AgentHookInstaller::setUsageStatusLine(on, home_, executablePath_); };
    claudeHasOurStatusLine = [this] {
        return AgentHookInstaller::hasUsageStatusLine(
            AgentHookInstaller::readHookFile(AgentHookInstaller::hookFilePath(AgentKind::claude, home_)).data);
    };
    store_->nameOf = [this](AgentKind kind, const QString& sessionID, const std::optional<QString>& transcript) {
        return sessionName(kind, sessionID, transcript);
    };
    connect(store_.get(), &AgentSessionStore::sessionsChanged, this, &AgentCenter::updateSweeper);
}

AgentCenter::~AgentCenter()
{
    follower_.reset(); // stops its thread at once
    waits_.clear();
    sweeper_.cancel();
    // The socket file stays: the next start replaces it.
    server_.reset();
    store_->nameOf = nullptr;
}

bool AgentCenter::usageOn() const
{
    return defaults_.boolValue(usageOnKey).value_or(false);
}

void AgentCenter::refresh()
{
    repointHooks();
    readConnections();
    if (usageOn()) {
        refreshUsage(connections_.value(AgentKind::claude) != Connection::notFound,
                     connections_.value(AgentKind::codex) != Connection::notFound);
    }
    refreshFollower(connections_.value(AgentKind::codex) == Connection::connected);
    updateListening();
    Q_EMIT refreshed();
}

void AgentCenter::repointHooks()
{
    if (executablePath_.isEmpty())
        return;
    for (const AgentKind kind : allKinds) {
        const AgentHookInstaller::ReadResult read =
            AgentHookInstaller::readHookFile(AgentHookInstaller::hookFilePath(kind, home_));
        QSet<QString> named = AgentHookInstaller::installedExecutables(read.data);
        if (const auto script = AgentHookInstaller::codexScriptPath(kind, home_)) {
            const std::optional<QByteArray> text = AgentHookInstaller::readHookFile(*script).data;
            if (auto path = text ? AgentHookInstaller::scriptExecutable(QString::fromUtf8(text->left(65536))) : std::nullopt)
                named.insert(*path);
        }
        const bool hooked = AgentHookInstaller::isHooked(read.data, kind);
        const bool stale = std::any_of(named.cbegin(), named.cend(), [&](const QString& path) {
            return path != executablePath_ && !isExecutable(path);
        });
        if (!stale && !(hooked && named.isEmpty()))
            continue;
        if (hooked)
            AgentHookInstaller::install(kind, home_, executablePath_);
        if (kind == AgentKind::claude && AgentHookInstaller::hasUsageStatusLine(read.data))
            AgentHookInstaller::setUsageStatusLine(true, home_, executablePath_);
    }
}

void AgentCenter::readConnections()
{
    for (const AgentKind kind : allKinds) {
        Connection connection = Connection::notFound;
        if (AgentHookInstaller::agentFolderExists(kind, home_)) {
            const AgentHookInstaller::ReadResult read =
                AgentHookInstaller::readHookFile(AgentHookInstaller::hookFilePath(kind, home_));
            connection = AgentHookInstaller::isHooked(read.data, kind) ? Connection::connected : Connection::disconnected;
        }
        setConnection(kind, connection);
    }
}

void AgentCenter::setConnection(AgentKind kind, Connection connection)
{
    if (connections_.value(kind, Connection(-1)) == connection)
        return;
    connections_.insert(kind, connection);
    Q_EMIT connectionsChanged();
}

bool AgentCenter::wantsToListen() const
{
    const bool anyConnected = std::any_of(connections_.cbegin(), connections_.cend(),
                                          [](Connection connection) { return connection == Connection::connected; });
    return anyConnected || (usageOn() && connections_.value(AgentKind::claude, Connection::disconnected) != Connection::notFound);
}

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
    if (sweeper_.isPending())
        return;
    sweepSeconds_ = 0;
    sweeper_ = scheduler_.every(
        std::chrono::duration_cast<Scheduler::Duration>(sweepInterval), [this] { sweepStep(); },
        std::chrono::seconds(1));
}

void AgentCenter::stopListeningForQuit()
{
    quitting_ = true;
    if (server_)
        stopListening();
}

void AgentCenter::sweepStep()
{
    store_->endQuietTurns([this](const QString& sessionID, const QDateTime& since) {
        return claudeSessionWentIdle(sessionID, since);
    });
    sweepSeconds_ += static_cast<int>(sweepInterval.count());
    if (sweepSeconds_ >= 20) {
        sweepSeconds_ = 0;
        store_->sweep(isAlive, sessionMaxAge);
    }
}

void AgentCenter::installHooks(AgentKind kind)
{
    if (const auto failed = AgentHookInstaller::install(kind, home_, executablePath_))
        setNote(noteFor(*failed, kind));
    else
        setNote(std::nullopt);
    refresh();
}

void AgentCenter::removeHooks(AgentKind kind)
{
    if (const auto failed = AgentHookInstaller::remove(kind, home_))
        setNote(noteFor(*failed, kind));
    else
        setNote(std::nullopt);
    refresh();
}

QString AgentCenter::noteFor(const AgentHookInstaller::Error& error, AgentKind kind)
{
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

bool AgentCenter::claudeSessionWentIdle(const QString& sessionID, const QDateTime& since) const
{
    return pindle::claudeSessionWentIdle(home_, sessionID, since);
}

} // namespace pindle
