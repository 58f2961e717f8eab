// Replies and focus through a private tmux server (its own TMUX_TMPDIR),
// as a new user meets them: a stand-in agent runs in a pane's interactive
// shell, reports itself through the relay, then becomes `cat`. A reply shows
// in the pane; focusing selects its window and pane; with the agent
// suspended (the shell in front) nothing is typed and the reply is copied;
// once it has ended, the session has ended.

#include "agents/agent_center.h"
#include "platform/process_terminal.h"
#include "platform/tmux_runner.h"
#include "platform/user_defaults.h"
#include "support/agent_hook_events.h"
#include "support/temporary_home.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace pindle;
using namespace pindle::testing;

namespace {

QByteArray tmux(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("tmux"), arguments);
    process.waitForFinished(5000);
    return process.readAllStandardOutput();
}

QString capture()
{
    return QString::fromUtf8(tmux({"capture-pane", "-p", "-J", "-t", "agent:0.0", "-S", "-50"}));
}

// The child of the pane's shell that runs the stand-in agent (now `cat`).
qint64 agentProcess(qint64 shellPid)
{
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        const auto process = readProcessTerminal(pid);
        if (!process || process->parentPid != shellPid)
            continue;
        QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "cat")
            return pid;
    }
    return 0;
}

// Gone, or a zombie that nobody has reaped yet.
bool hasEnded(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    return text.mid(text.lastIndexOf(')') + 2, 1) == "Z";
}

} // namespace

class AgentRepliesTmuxTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void replyShowsInThePane();
    void focusSelectsThePane();
    void suspendedAgentGetsNoKeys();
    void endedSession();
    void relayReportsTheTerminal();
    void noTmuxOrStaleSockets();

private:
    void useSessionFromThePane();

    std::unique_ptr<QTemporaryDir> tmuxFolder_;
    std::unique_ptr<TemporaryHome> home_;
    std::unique_ptr<InMemoryDefaults> defaults_;
    SystemScheduler scheduler_;
    std::unique_ptr<AgentCenter> center_;
    QString tty_;
    qint64 agentPid_ = 0;
    qint64 shellPid_ = 0;
    QStringList copied_;
};

void AgentRepliesTmuxTest::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("tmux")).isEmpty())
        QSKIP("tmux is not installed.");
    qunsetenv("TMUX");
}

void AgentRepliesTmuxTest::init()
{
    tmuxFolder_ = std::make_unique<QTemporaryDir>();
    qputenv("TMUX_TMPDIR", QFile::encodeName(tmuxFolder_->path()));
    home_ = std::make_unique<TemporaryHome>();
    QDir().mkpath(home_->path() + "/.claude");
    QDir().mkpath(home_->dataFolder());
    const QString agent = home_->path() + "/agent.sh";
    QFile script(agent);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\n"
                 "relay=\"$1\"\n"
                 "printf '%s' '{\"session_id\":\"tmux-1\",\"hook_event_name\":\"SessionStart\",\"cwd\":\"/work\"}' | \"$relay\" --agent-hook claude\n"
                 "printf '%s' '{\"session_id\":\"tmux-1\",\"hook_event_name\":\"Stop\"}' | \"$relay\" --agent-hook claude\n"
                 "echo agent ready\n"
                 "exec cat\n");
    script.close();

    defaults_ = std::make_unique<InMemoryDefaults>();
    center_ = std::make_unique<AgentCenter>(nullptr, home_->path(), QStringLiteral(PINDLE_EXECUTABLE),
                                            home_->dataFolder() + "/Agents/agents.sock", *defaults_, scheduler_);
    copied_.clear();
    center_->copy = [this](const QString& text) { copied_.append(text); };
    center_->activate = [](qint64) { return false; }; // no display here
    // Claude Code connected: the centre listens on the socket the pane's
    // relay finds through the throw-away home's XDG_DATA_HOME.
    center_->installHooks(AgentKind::claude);
    QTRY_VERIFY(center_->changing().isEmpty());
    QVERIFY(center_->isListening());

    // The pane's shell lives in the throw-away home, as the user's would.
    const QProcessEnvironment environment = home_->environment();
    QStringList command{"new-session", "-d", "-s", "agent", "-x", "120", "-y", "40"};
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
        command << "-e" << QString::fromLatin1(name) + u'=' + environment.value(QString::fromLatin1(name));
    command << "env PS1='$ ' bash --noprofile --norc -i";
    tmux(command);
    tmux({"send-keys", "-t", "agent:0.0", "sh " + agent + " " + QStringLiteral(PINDLE_EXECUTABLE), "Enter"});
    QTRY_VERIFY_WITH_TIMEOUT(capture().contains(QLatin1String("\nagent ready")), 10000);
    const QList<QByteArray> pane = tmux({"display-message", "-p", "-t", "agent:0.0", "#{pane_tty} #{pane_pid}"}).trimmed().split(' ');
    QCOMPARE(pane.size(), 2);
    tty_ = QString::fromUtf8(pane.at(0)).mid(5); // without "/dev/"
    shellPid_ = pane.at(1).toLongLong();
    QTRY_VERIFY((agentPid_ = agentProcess(shellPid_)) > 0);
    QTRY_VERIFY(isForegroundOnTerminal(agentPid_, tty_));
}

void AgentRepliesTmuxTest::cleanup()
{
    tmux({"kill-server"});
    center_.reset();
    // The server removes its socket and the shell writes its history as they
    // go: let them finish before their folders are removed.
    QTRY_VERIFY(shellPid_ == 0 || hasEnded(shellPid_));
    QTRY_VERIFY(QDir(tmuxFolder_->path()).removeRecursively());
    home_.reset();
}

void AgentRepliesTmuxTest::useSessionFromThePane()
{
    AgentHost host;
    host.agentPid = static_cast<qint32>(agentPid_);
    host.tty = tty_;
    host.appName = QStringLiteral("tmux");
    feedAgentHook(center_->store(), AgentKind::claude, QStringLiteral("pane-1"), "Stop", host);
}

void AgentRepliesTmuxTest::replyShowsInThePane()
{
    useSessionFromThePane();
    QVERIFY(center_->sendReply(QStringLiteral("run the tests"), QStringLiteral("pane-1")));
    // cat prints the line back: once echoed by the terminal, once from cat.
    QTRY_COMPARE(capture().count(QLatin1String("run the tests")), 2);
    // A leading dash is text, not an option; control characters are spaces.
    QVERIFY(center_->sendReply(QStringLiteral("-l \x1b[2J; echo hi\n"), QStringLiteral("pane-1")));
    QTRY_COMPARE(capture().count(QLatin1String("-l  [2J; echo hi")), 2);
    QVERIFY(copied_.isEmpty());
    QVERIFY(!center_->sessionNote());
}

void AgentRepliesTmuxTest::focusSelectsThePane()
{
    useSessionFromThePane();
    tmux({"split-window", "-t", "agent:0"});
    tmux({"new-window", "-t", "agent"});
    const auto agentPane = [] {
        const QByteArray id = tmux({"display-message", "-p", "-t", "agent:0.0", "#{pane_id}"}).trimmed();
        for (const QByteArray& line : tmux({"list-panes", "-a", "-F", "#{pane_id} #{window_active} #{pane_active}"}).split('\n')) {
            if (line.startsWith(QByteArray(id + ' ')))
                return line.mid(id.size() + 1);
        }
        return QByteArray();
    };
    QCOMPARE(agentPane(), "0 0");
    center_->focusSession(QStringLiteral("pane-1"));
    QCOMPARE(agentPane(), "1 1");
    QVERIFY(!center_->sessionNote());
}

void AgentRepliesTmuxTest::suspendedAgentGetsNoKeys()
{
    useSessionFromThePane();
    tmux({"send-keys", "-t", "agent:0.0", "C-z"});
    QTRY_VERIFY(!isForegroundOnTerminal(agentPid_, tty_));
    QVERIFY(center_->sendReply(QStringLiteral("echo typed into the shell"), QStringLiteral("pane-1")));
    QCOMPARE(copied_, QStringList{"echo typed into the shell"});
    QCOMPARE(center_->sessionNote()->text, "Reply copied: paste it in tmux.");
    QTest::qWait(300);
    QVERIFY(!capture().contains(QLatin1String("typed into the shell")));
}

void AgentRepliesTmuxTest::endedSession()
{
    useSessionFromThePane();
    ::kill(static_cast<pid_t>(agentPid_), SIGKILL);
    QTRY_VERIFY(!QFileInfo::exists(QStringLiteral("/proc/%1").arg(agentPid_))); // reaped by the shell
    QVERIFY(!center_->sendReply(QStringLiteral("hello"), QStringLiteral("pane-1")));
    QCOMPARE(center_->sessionNote()->text, "This session has ended.");
    QVERIFY(copied_.isEmpty());
}

void AgentRepliesTmuxTest::relayReportsTheTerminal()
{
    // The stand-in agent announced itself through the real relay: the session
    // carries the terminal and process the relay found.
    const auto reported = [this]() -> std::optional<AgentSession> {
        for (const AgentSession& session : center_->store().sessions()) {
            if (session.id == QLatin1String("tmux-1"))
                return session;
        }
        return std::nullopt;
    };
    QTRY_VERIFY(reported());
    QCOMPARE(reported()->host.tty, std::optional<QString>(tty_));
    QCOMPARE(reported()->host.agentPid, std::optional<qint32>(static_cast<qint32>(agentPid_)));
    QCOMPARE(reported()->phase, AgentPhase::done);
    QVERIFY(center_->sendReply(QStringLiteral("run the tests"), QStringLiteral("tmux-1")));
    QTRY_COMPARE(capture().count(QLatin1String("run the tests")), 2);
    center_->focusSession(QStringLiteral("tmux-1"));
    QVERIFY(!center_->sessionNote());
}

void AgentRepliesTmuxTest::noTmuxOrStaleSockets()
{
    const TmuxPlan plan{tty_, QStringLiteral("through a stale socket"), agentPid_};
    TmuxRunner::Options missing;
    missing.tmux = QStringLiteral("/nonexistent/tmux");
    QVERIFY(!TmuxRunner(missing).run(plan));

    // A socket left by a server that is gone sorts before the live one.
    TmuxRunner runner({});
    const QString stale = runner.socketFolder() + "/0-stale";
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(stale);
    QVERIFY(size_t(path.size()) < sizeof address.sun_path);
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    QCOMPARE(runner.sockets().size(), 2);
    QVERIFY(runner.run(plan));
    QTRY_COMPARE(capture().count(QLatin1String("through a stale socket")), 2);
    // A pane that no server has: nothing found.
    QVERIFY(!runner.run(TmuxPlan{QStringLiteral("pts/99999"), std::nullopt, std::nullopt}));
}

QTEST_GUILESS_MAIN(AgentRepliesTmuxTest)
#include "tst_agent_replies_tmux.moc"
