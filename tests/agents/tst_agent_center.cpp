// The agent centre: which agents are here and hooked, connecting and
// disconnecting them with the notes the user sees, stale entries pointed at
// this executable, listening only while needed, and the sweeper; and the
// session names and idle check read from the agents' own files.

#include "agents/agent_center.h"
#include "agents/agent_session_names.h"
#include "platform/user_defaults.h"
#include "support/fake_scheduler.h"
#include "support/test_files.h"

#include <QSemaphore>
#include <QtTest>

#include <atomic>
#include <future>

#include <sys/stat.h>

using namespace pindle;
using namespace pindle::testing;
using namespace std::chrono_literals;
using Connection = AgentCenter::Connection;
namespace Installer = pindle::AgentHookInstaller;

namespace {

// A file that can't be opened reads as empty, so a comparison with expected text fails as a plain
// mismatch and shows what was found.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Gives a test its own home, socket path, settings and clock, so nothing touches the real user's
// files. Member order matters: the paths are built from dir, so dir comes first, and center comes
// last so that it is destroyed while the defaults and scheduler it was given still exist.
struct Fixture
{
    QTemporaryDir dir;
    QString home = dir.filePath("home");
    QString socket = dir.filePath("data/Pindle/Agents/agents.sock");
    QString executable = dir.filePath("bin/pindle");
    InMemoryDefaults defaults;
    FakeScheduler scheduler;
    std::unique_ptr<AgentCenter> center;

    // Only the home folder and the executable are made. The socket's folder is left out, so
    // listening has to create it, and no refresh runs here, so a test that expects connections
    // must ask for one.
    Fixture()
    {
        QDir().mkpath(home);
        writeFile(executable, "#!/bin/sh\n");
        // The file has to exist as a real executable, because entries naming a path that is gone
        // are treated as stale and rewritten.
        QFile::setPermissions(executable, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        center = std::make_unique<AgentCenter>(nullptr, home, executable, socket, defaults, scheduler);
    }
    // An empty folder is enough for an agent to count as installed. Without it, connecting is
    // refused with a note that the agent isn't installed.
    void makeAgent(const char* folder) { QDir().mkpath(home + "/" + folder); }
    // Connect and Disconnect edit the file on a worker: their result arrives
    // through the event loop.
    bool connect(AgentKind kind)
    {
        center->installHooks(kind);
        return settled();
    }
    bool disconnect(AgentKind kind)
    {
        center->removeHooks(kind);
        return settled();
    }
    bool settled()
    {
        // The spy is made before changing() is looked at. The worker's result needs the event
        // loop, which doesn't run between these two lines, so the ending signal can't slip past.
        // True means only that the change has ended: a refused change also returns true, and the
        // centre's note tells the two apart.
        QSignalSpy spy(center.get(), &AgentCenter::changingChanged);
        return center->changing().isEmpty() || spy.wait(10000);
    }
    // A refresh reads on a worker too: its answer arrives the same way.
    bool refresh()
    {
        // The spy must be listening before the refresh is asked for. False means no answer was
        // applied within ten seconds.
        QSignalSpy spy(center.get(), &AgentCenter::refreshed);
        center->refresh();
        return spy.wait(10000);
    }
};

} // namespace

// The tests share no state: whatever a slot needs it makes locally, and the one global hook in
// use, Installer::beforeReplacing, is put back by the test that sets it. They can therefore run
// alone or in any order.
class AgentCenterTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void nothingInstalled();
    void listensWhileSomethingCanSpeak();
    // Qt Test runs this before the slot of the same name without the suffix, then runs that slot
    // once for each row.
    void connectAndDisconnectWithNotes_data();
    void connectAndDisconnectWithNotes();
    void staleEntriesFollowTheExecutable();
    void pipesWhereAgentsFilesBelongHoldNothingUp();
    void codexLogsReachTheStore();
    void listeningFailureIsNotedAndRetried();
    void sweeperTidiesTheSessions();
    void availableKinds();
    void sessionNames();
    void namesArriveFromTheReaderThread();
    void pipesAgentsNameHoldNothingUp();
    void claudeIdleCheck();
    void statusFilesAreReadAgainOnlyWhenChanged();
    void connectEditsOffTheMainThread();
    void refreshReadsOffTheMainThreadAndTakesTheNewestAnswer();
};

void AgentCenterTest::nothingInstalled()
{
    Fixture f;
    QVERIFY(f.refresh());
    for (const AgentKind kind : allCases<AgentKind>())
        QCOMPARE(f.center->connections().value(kind), Connection::notFound);
    QVERIFY(!f.center->isListening());
    QVERIFY(!QFileInfo::exists(f.socket));
    QCOMPARE(f.scheduler.pendingCount(), 0);
    // With nothing found, all four kinds are still offered, so the user isn't left with an empty
    // list. Once one of them is found, those known to be missing drop out.
    QCOMPARE(AgentCenter::availableKinds(f.center->connections()),
             (QList<AgentKind>{AgentKind::claude, AgentKind::codex, AgentKind::cursor, AgentKind::antigravity}));
}

void AgentCenterTest::listensWhileSomethingCanSpeak()
{
    Fixture f;
    f.makeAgent(".codex");
    // The hooks are written straight to disk without telling the centre, so only the refresh below
    // can discover them.
    QCOMPARE(Installer::install(AgentKind::codex, f.home, f.executable), std::nullopt);
    QSignalSpy changed(f.center.get(), &AgentCenter::connectionsChanged);
    QVERIFY(f.refresh());
    QCOMPARE(f.center->connections(), (AgentCenter::Connections{{AgentKind::claude, Connection::notFound},
                                                                 {AgentKind::codex, Connection::connected},
                                                                 {AgentKind::cursor, Connection::notFound},
                                                                 {AgentKind::antigravity, Connection::notFound}}));
    QVERIFY(changed.count() > 0);
    changed.clear();
    QVERIFY(f.refresh());
    QCOMPARE(changed.count(), 0); // nothing new, nothing told
    QVERIFY(f.center->isListening());
    struct stat info{};
    // lstat doesn't follow links, so a link lying in the socket's place would fail the check that
    // follows instead of passing for its target.
    QCOMPARE(::lstat(QFile::encodeName(f.socket).constData(), &info), 0);
    QVERIFY(S_ISSOCK(info.st_mode));
    // The mask drops the file type bits and keeps the permissions with the set-id and sticky bits.
    // What remains must be exactly 0600: the owner alone may read and write the socket.
    QCOMPARE(info.st_mode & 07777, mode_t(0600));
    QCOMPARE(f.scheduler.pendingCount(), 0); // no session yet: no sweeper
    QVERIFY(f.center->isFollowingCodex());

    // Disconnecting the last one stops it and takes the socket away.
    QVERIFY(f.disconnect(AgentKind::codex));
    QCOMPARE(f.center->connections().value(AgentKind::codex), Connection::disconnected);
    QVERIFY(!f.center->isFollowingCodex());
    QVERIFY(!f.center->isListening());
    QVERIFY(!QFileInfo::exists(f.socket));
    QCOMPARE(f.scheduler.pendingCount(), 0);

    // Usage reading keeps it listening while Claude Code is here, hooked or not.
    f.defaults.set(AgentCenter::usageOnKey, true);
    // Usage is on but there is no .claude folder yet, and Codex's hooks are gone, so nothing could
    // speak and the centre stays silent. Adding the folder below is the one change that makes it
    // listen.
    QVERIFY(f.refresh());
    QVERIFY(!f.center->isListening());
    f.makeAgent(".claude");
    QVERIFY(f.refresh());
    QVERIFY(f.center->isListening());
    // The same refresh kept the usage bookkeeping: Claude Code without our
    // status line is noted.
    QCOMPARE(f.center->usageFound(), (QSet<AgentUsageProvider>{AgentUsageProvider::claude, AgentUsageProvider::codex}));
    QCOMPARE(f.center->usageNotes().value(AgentUsageProvider::claude),
             "Another status line took ours: turn usage off and on");
    // Again written behind the centre's back: the note goes away because the next refresh finds
    // the status line in the file, not because a call told the centre so.
    QCOMPARE(Installer::setUsageStatusLine(true, f.home, f.executable), std::nullopt);
    QVERIFY(f.refresh());
    QVERIFY(!f.center->usageNotes().contains(AgentUsageProvider::claude));
}

void AgentCenterTest::codexLogsReachTheStore()
{
    Fixture f;
    f.makeAgent(".codex");
    QCOMPARE(Installer::install(AgentKind::codex, f.home, f.executable), std::nullopt);
    QVERIFY(f.refresh());
    QVERIFY(f.center->isFollowingCodex());
    // A log begun after the follower started is read from its start, and
    // its session reaches the store as a hook event would.
    QTest::qWait(20);
    // The first line gives the session its id and the second starts a turn. No hook message is
    // sent in this test, so a session with this id can only have come from the log.
    writeFile(f.home + "/.codex/sessions/2026/03/02/rollout.jsonl",
              R"({"type":"session_meta","payload":{"id":"from-log","source":"cli","cwd":"/work"}})" "\n"
              R"({"type":"event_msg","payload":{"type":"task_started"}})" "\n");
    // Asks the store afresh at each call, since the list changes while the event loop runs. The
    // session must also be marked as not hooked, which tells it from one reported by a hook.
    const auto sessionFromLog = [&] {
        const QList<AgentSession>& sessions = f.center->store().sessions();
        return std::any_of(sessions.cbegin(), sessions.cend(), [](const AgentSession& session) {
            return session.id == QLatin1String("from-log") && session.kind == AgentKind::codex && !session.isHooked;
        });
    };
    QTRY_VERIFY_WITH_TIMEOUT(sessionFromLog(), 5000);
}

void AgentCenterTest::connectAndDisconnectWithNotes_data()
{
    // The note column is the expected text and also the expected result: an empty note means the
    // connection succeeds, and any other means it is refused.
    QTest::addColumn<AgentKind>("kind");
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("note");
    QTest::newRow("not installed") << AgentKind::cursor << "no folder" << "Cursor isn't installed on this computer.";
    QTest::newRow("not json") << AgentKind::claude << "garbage" << "settings.json isn't valid JSON, so Pindle left it untouched.";
    QTest::newRow("unreadable") << AgentKind::antigravity << "unreadable"
                                << "hooks.json can't be read (check its permissions), so Pindle left it untouched.";
    QTest::newRow("read-only") << AgentKind::claude << "read-only"
                               << "settings.json is read-only, so Pindle left it untouched.";
    QTest::newRow("fine") << AgentKind::codex << "fine" << "";
}

void AgentCenterTest::connectAndDisconnectWithNotes()
{
    QFETCH(AgentKind, kind);
    QFETCH(QString, situation);
    QFETCH(QString, note);
    Fixture f;
    const QString file = Installer::hookFilePath(kind, f.home);
    if (situation != "no folder")
        QDir().mkpath(QFileInfo(file).absolutePath());
    if (situation == "garbage")
        writeFile(file, "{ not json");
    // A folder where the file belongs can't be read as a file by any user, while removing
    // permission bits would not stop a test run as root.
    if (situation == "unreadable")
        QDir().mkpath(file);
    if (situation == "read-only") {
        // The content is valid JSON, so a refusal can only come from the permissions.
        writeFile(file, R"({"model": "mine"})");
        QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    // Made before the first change, so it counts note changes over the whole test.
    QSignalSpy noted(f.center.get(), &AgentCenter::noteChanged);

    QVERIFY(f.connect(kind));
    QCOMPARE(f.center->note().value_or(QString()), note);
    // Being connected, listening and having no note go together here: a refused change must
    // neither count as connected nor open the socket.
    QCOMPARE(f.center->connections().value(kind) == Connection::connected, note.isEmpty());
    QCOMPARE(f.center->isListening(), note.isEmpty());
    if (situation == "garbage")
        QCOMPARE(readFile(file), "{ not json");
    if (situation == "read-only")
        QCOMPARE(readFile(file), R"({"model": "mine"})");
    if (note.isEmpty()) {
        // A success clears an earlier note.
        QVERIFY(f.connect(AgentKind::cursor));
        // Connecting Codex went from no note to no note and signalled nothing. The one signal
        // comes from Cursor, whose folder doesn't exist in this row, so its connect left a note
        // for the disconnect below to clear.
        QCOMPARE(noted.count(), 1);
        QVERIFY(f.disconnect(kind));
        QCOMPARE(f.center->note(), std::nullopt);
        QCOMPARE(f.center->connections().value(kind), Connection::disconnected);
    }
}

void AgentCenterTest::staleEntriesFollowTheExecutable()
{
    Fixture f;
    f.makeAgent(".claude");
    f.makeAgent(".cursor");
    // This path is never created, so entries naming it are stale. The other path is created below,
    // which makes it a second working copy whose entries must survive.
    const QString moved = f.dir.filePath("gone/pindle");
    const QString other = f.dir.filePath("other/pindle");
    writeFile(other, "#!/bin/sh\n");
    QFile::setPermissions(other, QFile::ReadOwner | QFile::ExeOwner);
    QCOMPARE(Installer::install(AgentKind::claude, f.home, moved), std::nullopt);
    QCOMPARE(Installer::setUsageStatusLine(true, f.home, moved), std::nullopt);
    QCOMPARE(Installer::install(AgentKind::cursor, f.home, other), std::nullopt);
    // Kept as raw bytes, so even a rewrite that changed nothing but the layout would show.
    const QByteArray cursorBefore = readFile(Installer::hookFilePath(AgentKind::cursor, f.home));

    QVERIFY(f.refresh());
    const QByteArray claude = readFile(Installer::hookFilePath(AgentKind::claude, f.home));
    // The whole set is compared: the old path must be gone, not merely joined by the new one.
    QCOMPARE(Installer::installedExecutables(claude), QSet<QString>{f.executable});
    QVERIFY(Installer::hasUsageStatusLine(claude));
    // Another copy that still exists is left alone.
    QCOMPARE(readFile(Installer::hookFilePath(AgentKind::cursor, f.home)), cursorBefore);
    QCOMPARE(f.center->connections().value(AgentKind::claude), Connection::connected);
}

void AgentCenterTest::pipesWhereAgentsFilesBelongHoldNothingUp()
{
    Fixture f;
    const QString claude = Installer::hookFilePath(AgentKind::claude, f.home);
    const QString codexScript = *Installer::codexScriptPath(AgentKind::codex, f.home);
    // Opening a pipe for reading normally blocks until someone opens it for writing. Nobody does
    // here, so a plain open would hold the worker for good.
    QVERIFY(makePipe(claude));
    QVERIFY(makePipe(codexScript));
    // The reading runs on the worker: a second refresh's first step there
    // comes only once the first reading has ended. It takes the pipes away,
    // so a reading that did wait on them holds nothing up after the check.
    QSignalSpy refreshed(f.center.get(), &AgentCenter::refreshed);
    f.center->refresh();
    std::promise<void> firstEnded;
    // Set after the first refresh was asked for and cleared right after the second, so only the
    // second carries it. This relies on refresh() taking the hook at the call, not when the worker
    // gets to it.
    f.center->beforeReadingFiles = [&] {
        QFile::remove(claude);
        QFile::remove(codexScript);
        firstEnded.set_value();
    };
    f.center->refresh();
    f.center->beforeReadingFiles = nullptr;
    // The promise keeps its value, so it makes no difference if the worker has already set it by
    // now.
    std::future<void> first = firstEnded.get_future();
    QVERIFY(endsWithoutWaitingOnPipes({claude, codexScript}, [&] { first.wait(); }));
    QVERIFY(refreshed.wait(10000));
    // The second refresh removed the pipe, so it has to be made again for the checks below.
    QVERIFY(makePipe(claude));
    QVERIFY(f.refresh());
    // The pipe counts as a hooks file without our entries: the agent is here, since its folder
    // exists, but it isn't connected.
    QCOMPARE(f.center->connections().value(AgentKind::claude), Connection::disconnected);
    Installer::Outcome outcome;
    // The installer is called directly first, to watch the edit itself for waiting and to see the
    // exact error. The connect below then goes through the centre to check the note made from that
    // error.
    QVERIFY(endsWithoutWaitingOnPipes({claude}, [&] { outcome = Installer::install(AgentKind::claude, f.home, f.executable); }));
    QCOMPARE(outcome, (Installer::Outcome{Installer::Error{Installer::Failure::unreadableFile, {}}}));
    QVERIFY(f.connect(AgentKind::claude));
    QCOMPARE(f.center->note(),
             std::optional<QString>("settings.json can't be read (check its permissions), so Pindle left it untouched."));
}

void AgentCenterTest::listeningFailureIsNotedAndRetried()
{
    Fixture f;
    f.makeAgent(".cursor");
    // The socket's folder is a link: not trusted.
    QDir().mkpath(f.dir.filePath("elsewhere"));
    QDir().mkpath(f.dir.filePath("data/Pindle"));
    QVERIFY(QFile::link(f.dir.filePath("elsewhere"), f.dir.filePath("data/Pindle/Agents")));
    QVERIFY(f.connect(AgentKind::cursor));
    QCOMPARE(f.center->note(), std::optional<QString>("Couldn't start listening for agents."));
    QVERIFY(!f.center->isListening());
    // Nothing may be created through the link, even though listening failed.
    QVERIFY(!QFileInfo::exists(f.dir.filePath("elsewhere/agents.sock")));

    // Removing a link leaves its target alone. The socket's folder is now missing altogether,
    // which is no obstacle: the refresh tries again and listening creates it.
    QFile::remove(f.dir.filePath("data/Pindle/Agents"));
    QVERIFY(f.refresh());
    QVERIFY(f.center->isListening());
}

void AgentCenterTest::sweeperTidiesTheSessions()
{
    Fixture f;
    f.makeAgent(".claude");
    QVERIFY(f.connect(AgentKind::claude));
    QVERIFY(f.center->isListening());
    QSet<qint32> alive{10};
    // Process ids are looked up in this set instead of the system, so 10 is alive until the set is
    // cleared and 20 is never alive.
    f.center->isAlive = [&](qint32 pid) { return alive.contains(pid); };
    AgentSessionStore& store = f.center->store();
    QVERIFY(!f.center->isSweeping()); // with no session, nothing ticks
    QCOMPARE(f.scheduler.pendingCount(), 0);
    const auto feed = [&](const char* session, int pid) {
        const nlohmann::json message{{"agent", "claude"},
                                     {"host", {{"agentPid", pid}, {"tty", "pts/1"}}},
                                     {"event", {{"hook_event_name", "PreToolUse"}, {"session_id", session},
                                                {"tool_name", "Bash"}}}};
        store.handle(QByteArray::fromStdString(message.dump()), nullptr);
    };
    feed("kept", 10);
    feed("ended", 20);
    // A step comes every three seconds of the fake clock, and every seventh looks for ended
    // processes. After 18 seconds six steps have passed and both sessions remain; at 21 seconds
    // the seventh drops the one with process 20.
    f.scheduler.advance(18s);
    QCOMPARE(store.sessions().size(), 2); // six steps: no session sweep yet
    f.scheduler.advance(3s);
    QCOMPARE(store.sessions().size(), 1);
    QCOMPARE(store.sessions().at(0).id, "kept");

    // Every step ends Claude Code turns that its own status file says are over.
    const qint64 later = store.sessions().at(0).turnStartedAt->toMSecsSinceEpoch() + 1;
    // The file is named 123 while the session's process is 10: the match is made by the session id
    // inside the file.
    writeFile(f.home + "/.claude/sessions/123.json",
              QByteArray(R"({"sessionId":"kept","status":"idle","statusUpdatedAt":)") + QByteArray::number(later) + "}");
    f.scheduler.advance(3s);
    // Read on the reader thread; the answer comes back through the event loop.
    QTRY_COMPARE(store.sessions().at(0).phase, AgentPhase::idle);

    // Once the last session is swept away, the sweeper stops.
    alive.clear();
    // Seven steps, so one that looks for ended processes falls among them wherever the count
    // stands.
    f.scheduler.advance(21s);
    QVERIFY(store.sessions().isEmpty());
    QVERIFY(!f.center->isSweeping());
    QCOMPARE(f.scheduler.pendingCount(), 0);
    // A new session is enough to start the sweeper again; no refresh is needed.
    feed("next", 10);
    QVERIFY(f.center->isSweeping());
}

void AgentCenterTest::availableKinds()
{
    // Claude is known to be missing and drops out. Cursor and Antigravity aren't in the map at
    // all, and an unknown state still counts as available.
    QCOMPARE(AgentCenter::availableKinds({{AgentKind::claude, Connection::notFound},
                                          {AgentKind::codex, Connection::disconnected}}),
             (QList<AgentKind>{AgentKind::codex, AgentKind::cursor, AgentKind::antigravity}));
}

void AgentCenterTest::sessionNames()
{
    Fixture f;
    const QString transcript = f.home + "/.claude/projects/p/s.jsonl";
    // The doubled backslash puts a line break inside the name itself, which is cut to its first
    // line and trimmed to "Release prep". The given name wins over the generated title even though
    // the title comes later, and the last line, which isn't JSON, is passed over.
    writeFile(transcript, "{\"type\":\"agent-name\",\"agentName\":\"  Release prep\\nmore\"}\n"
                          "{\"type\":\"ai-title\",\"aiTitle\":\"Generated\"}\n"
                          "not json with \"type\":\"agent-name\"\n");
    QCOMPARE(f.center->sessionName(AgentKind::claude, "s", transcript), std::optional<QString>("Release prep"));
    // A transcript outside ~/.claude, even through a link from inside it, is never read.
    writeFile(f.dir.filePath("outside.jsonl"), "{\"type\":\"ai-title\",\"aiTitle\":\"Leak\"}\n");
    QVERIFY(QFile::link(f.dir.filePath("outside.jsonl"), f.home + "/.claude/linked.jsonl"));
    QCOMPARE(f.center->sessionName(AgentKind::claude, "s", f.dir.filePath("outside.jsonl")), std::nullopt);
    QCOMPARE(f.center->sessionName(AgentKind::claude, "s", f.home + "/.claude/linked.jsonl"), std::nullopt);
    QCOMPARE(f.center->sessionName(AgentKind::claude, "s", std::nullopt), std::nullopt);

    // The last entry for c1 has an empty name, which doesn't wipe out the earlier one.
    writeFile(f.home + "/.codex/session_index.jsonl", "{\"id\":\"c1\",\"thread_name\":\"Old name\"}\n"
                                                      "{\"id\":\"c2\",\"thread_name\":\"Other\"}\n"
                                                      "{\"id\":\"c1\",\"thread_name\":\"\"}\n");
    QCOMPARE(f.center->sessionName(AgentKind::codex, "c1", std::nullopt), std::optional<QString>("Old name"));
    QCOMPARE(f.center->sessionName(AgentKind::codex, "", std::nullopt), std::nullopt);
    // The id exists in Codex's index, but a Cursor session must not borrow a name from it.
    QCOMPARE(f.center->sessionName(AgentKind::cursor, "c1", std::nullopt), std::nullopt);
}

void AgentCenterTest::claudeIdleCheck()
{
    QTemporaryDir dir;
    const QDateTime since = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, QTimeZone::utc());
    const auto write = [&](const QByteArray& at) {
        writeFile(dir.filePath(".claude/sessions/1.json"),
                  R"({"sessionId":"s","status":"idle","statusUpdatedAt":)" + at + "}");
    };
    // The status must be strictly later than the given time: at 1700000000000, equal to it, the
    // session doesn't count as idle, and one millisecond more makes it so.
    write("1700000000000");
    QVERIFY(!claudeSessionWentIdle(dir.path(), "s", since));
    write("1700000000001");
    QVERIFY(claudeSessionWentIdle(dir.path(), "s", since));
    QVERIFY(!claudeSessionWentIdle(dir.path(), "other", since));
    // The same time written as a string is refused, not converted.
    write("\"1700000000001\"");
    QVERIFY(!claudeSessionWentIdle(dir.path(), "s", since));
}

void AgentCenterTest::namesArriveFromTheReaderThread()
{
    Fixture f;
    const QString transcript = f.home + "/.claude/projects/p/s.jsonl";
    writeFile(transcript, "{\"type\":\"ai-title\",\"aiTitle\":\"Release prep\"}\n");
    const nlohmann::json message{{"agent", "claude"},
                                 {"event", {{"hook_event_name", "SessionStart"}, {"session_id", "s"},
                                            {"cwd", "/work/pindle"}, {"transcript_path", transcript.toStdString()}}}};
    AgentSessionStore& store = f.center->store();
    store.handle(QByteArray::fromStdString(message.dump()), nullptr);
    // The event is handled without the transcript: its name follows.
    QCOMPARE(store.sessions().at(0).title, "pindle");
    // Making the spy after the event is handled is early enough, since the name is delivered
    // through the event loop, which first runs in the wait below.
    QSignalSpy changed(&store, &AgentSessionStore::sessionsChanged);
    QVERIFY(changed.wait(10000));
    QCOMPARE(store.sessions().at(0).title, "Release prep");
}

void AgentCenterTest::pipesAgentsNameHoldNothingUp()
{
    // A pipe given as a transcript, or lying where Codex's index or Claude
    // Code's status files go, gives nothing and is never waited on.
    Fixture f;
    const QString transcript = f.home + "/.claude/projects/p/pipe.jsonl";
    const QString index = f.home + "/.codex/session_index.jsonl";
    const QString status = f.home + "/.claude/sessions/9.json";
    for (const QString& pipe : {transcript, index, status})
        QVERIFY(makePipe(pipe));
    // An ordinary file beside the pipe: skipping the pipe must not stop the others in the folder
    // from being read.
    writeFile(f.home + "/.claude/sessions/1.json", R"({"sessionId":"s","status":"idle","statusUpdatedAt":5})");
    // A starting value the reading could not give here, so an empty result below proves that the
    // call ran and found nothing.
    std::optional<QString> claudeName = QStringLiteral("unread");
    std::optional<QString> codexName = QStringLiteral("unread");
    QList<ClaudeIdleStatus> statuses;
    QVERIFY(endsWithoutWaitingOnPipes({transcript, index, status}, [&] {
        claudeName = agentSessionName(f.home, AgentKind::claude, "s", transcript);
        codexName = agentSessionName(f.home, AgentKind::codex, "c1", std::nullopt);
        ClaudeSessionStatusFiles files;
        statuses = files.read(f.home);
    }));
    QCOMPARE(claudeName, std::nullopt);
    QCOMPARE(codexName, std::nullopt);
    QCOMPARE(statuses, (QList<ClaudeIdleStatus>{{"s", 5}}));
}

void AgentCenterTest::statusFilesAreReadAgainOnlyWhenChanged()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(".claude/sessions");
    const QDateTime stamp = QDateTime::fromSecsSinceEpoch(1'700'000'000, QTimeZone::utc());
    const auto write = [&](int index, const char* status, const QDateTime& modified) {
        const QString path = folder + QStringLiteral("/%1.json").arg(index);
        writeFile(path, QByteArray(R"({"sessionId":"s)") + QByteArray::number(index) + R"(","status":")" + status
                            + R"(","statusUpdatedAt":7})");
        QFile file(path);
        // The time is set after writing, since the write itself moves it. Fixed times let a test
        // decide whether a file looks changed.
        QVERIFY(file.open(QIODevice::ReadWrite) && file.setFileTime(modified, QFileDevice::FileModificationTime));
    };
    for (int i = 0; i < 20; ++i)
        write(i, "busy", stamp);
    write(3, "idle", stamp);
    ClaudeSessionStatusFiles files;
    QCOMPARE(files.read(dir.path()), (QList<ClaudeIdleStatus>{{"s3", 7}}));
    QCOMPARE(files.openedByLastRead(), 20);
    QCOMPARE(files.read(dir.path()), (QList<ClaudeIdleStatus>{{"s3", 7}}));
    QCOMPARE(files.openedByLastRead(), 0);

    // Same size and time: taken as unchanged, so not even opened.
    write(3, "busy", stamp);
    QCOMPARE(files.read(dir.path()), (QList<ClaudeIdleStatus>{{"s3", 7}}));
    QCOMPARE(files.openedByLastRead(), 0);
    // A new time is read again; a removed file is forgotten.
    write(3, "busy", stamp.addSecs(1));
    write(4, "idle", stamp.addSecs(1));
    QCOMPARE(files.read(dir.path()), (QList<ClaudeIdleStatus>{{"s4", 7}}));
    // Only files 3 and 4 have a new time; the other eighteen are answered from memory.
    QCOMPARE(files.openedByLastRead(), 2);
    QVERIFY(QFile::remove(folder + "/4.json"));
    QCOMPARE(files.read(dir.path()), QList<ClaudeIdleStatus>{});
    QCOMPARE(files.openedByLastRead(), 0);
}

void AgentCenterTest::connectEditsOffTheMainThread()
{
    Fixture f;
    f.makeAgent(".claude");
    const QString settings = Installer::hookFilePath(AgentKind::claude, f.home);
    // A large file of the user's own.
    writeFile(settings, "{\"model\": \"mine\", \"notes\": \"" + QByteArray(4 << 20, 'n') + "\"}\n");
    QThread* editedOn = nullptr;
    // Called on the thread that does the edit, just before the file is replaced. The hook is
    // global and refers to a local variable, so it must be cleared before this test returns.
    Installer::beforeReplacing = [&](const QString&) { editedOn = QThread::currentThread(); };
    QSignalSpy changing(f.center.get(), &AgentCenter::changingChanged);

    f.center->installHooks(AgentKind::claude);
    // Busy at once, and a second press while busy starts nothing more.
    QCOMPARE(f.center->changing(), QList<AgentKind>{AgentKind::claude});
    f.center->installHooks(AgentKind::claude);
    QVERIFY(f.settled());
    QVERIFY(editedOn && editedOn != QThread::currentThread());
    // One signal for the start and one for the end. The second press would have added more had it
    // started a change of its own.
    QCOMPARE(changing.count(), 2);
    QCOMPARE(f.center->connections().value(AgentKind::claude), Connection::connected);
    QVERIFY(f.center->isListening());

    // Reset so that the check after the removal can't pass on the thread remembered from the
    // install.
    editedOn = nullptr;
    f.center->removeHooks(AgentKind::claude);
    QCOMPARE(f.center->changing(), QList<AgentKind>{AgentKind::claude});
    QVERIFY(f.settled());
    Installer::beforeReplacing = nullptr;
    QVERIFY(editedOn && editedOn != QThread::currentThread());
    QCOMPARE(f.center->connections().value(AgentKind::claude), Connection::disconnected);
    QVERIFY(!f.center->isListening());
    QVERIFY(f.center->changing().isEmpty());
}

void AgentCenterTest::refreshReadsOffTheMainThreadAndTakesTheNewestAnswer()
{
    Fixture f;
    // Nothing is known before the first answer.
    QVERIFY(f.center->isCheckingConnections());
    QVERIFY(f.center->connections().isEmpty());
    // The reader is held, as a huge or slow hooks file would hold it.
    QSemaphore entered;
    QSemaphore letGo;
    // Written on the worker and read on the main thread, so it has to be atomic.
    std::atomic<bool> readOnMainThread = false;
    // The main thread is captured by value while the lambda is being made here; asked for inside
    // the body, it would be whichever thread runs the hook.
    f.center->beforeReadingFiles = [&, main = QThread::currentThread()] {
        readOnMainThread = readOnMainThread || QThread::currentThread() == main;
        entered.release();
        // The limit of ten seconds keeps a failed test from leaving the worker stuck for good.
        letGo.tryAcquire(1, 10000);
    };
    // Each state Codex shows in turn.
    QList<Connection> codexSeen;
    connect(f.center.get(), &AgentCenter::connectionsChanged, this, [&] {
        const auto codex = f.center->connections().constFind(AgentKind::codex);
        // Repeats of the same state are left out, so the list holds changes only and doesn't
        // depend on how often the signal comes.
        if (codex != f.center->connections().cend() && (codexSeen.isEmpty() || codexSeen.last() != *codex))
            codexSeen.append(*codex);
    });
    QSignalSpy refreshed(f.center.get(), &AgentCenter::refreshed);

    f.center->refresh();
    QVERIFY(entered.tryAcquire(1, 10000));
    QVERIFY(!readOnMainThread);
    QVERIFY(f.center->isCheckingConnections());
    QCOMPARE(refreshed.count(), 0);

    // Codex is connected meanwhile, and a second refresh asked for: the
    // answer of the first, which knows nothing of it, is never taken.
    f.makeAgent(".codex");
    QCOMPARE(Installer::install(AgentKind::codex, f.home, f.executable), std::nullopt);
    f.center->refresh();
    // One permit for each of the two readings, as both stop at the hook.
    letGo.release(2);
    QVERIFY(refreshed.wait(10000));
    QVERIFY(!readOnMainThread);
    QVERIFY(!f.center->isCheckingConnections());
    QCOMPARE(codexSeen, QList<Connection>{Connection::connected});
    QCOMPARE(f.center->connections().value(AgentKind::claude), Connection::notFound);
    QVERIFY(f.center->isListening());
    // The older answer came first and was dropped: one refresh was applied.
    QTest::qWait(50);
    QCOMPARE(refreshed.count(), 1);
    // The hook refers to locals that are destroyed before the fixture is, so it must not outlive
    // them in the centre.
    f.center->beforeReadingFiles = nullptr;
}

// Runs without a display, but still with the application object that the event loop, and so the
// workers' answers, depend on.
QTEST_GUILESS_MAIN(AgentCenterTest)
#include "tst_agent_center.moc"
