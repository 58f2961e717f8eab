// The program's end of the agent socket: where it listens and with what
// rights, how lines are cut and delivered, and how the end of a waiting
// connection reaches the session store.

#include "agents/agent_bridge_routing.h"
#include "agents/agent_bridge_server.h"
#include "agents/agent_session_store.h"
#include "agents/agent_socket.h"

#include <QtTest>

#include <csignal>
#include <mutex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace pindle;

namespace {

// Gives back a connected descriptor that the caller must close, or -1 with nothing left open.
// Tests use the -1 to show that nobody listens at a path.
int connectTo(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The helper builds the address and hands back what the lambda returned, so 0 means connected.
    // Going through it rather than filling in a sockaddr_un lets paths longer than that
    // structure's field be reached too.
    if (withAgentSocketAddress(path, [fd](const sockaddr* a, socklen_t s) { return ::connect(fd, a, s); }) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A stream socket may take only part of the bytes, so the loop sends on from `done` until nothing
// is left. An empty string succeeds without a send.
bool sendAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error, and so into false, instead of
        // a SIGPIPE.
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Everything until the other end shuts down.
std::string readToEnd(int fd)
{
    // Blocks with no time limit, and an error ends the loop just as a shutdown does. Use it only
    // where the answer doesn't need this thread's event loop; readToEndServing is for the other
    // case.
    std::string data;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
        data.append(buffer, static_cast<size_t>(n));
    return data;
}

// Lines the server delivered, with their connections, as a thread-safe list.
struct Received
{
    // Guards `lines`, which the server's side appends to while the test's thread counts and reads.
    std::mutex lock;
    std::vector<std::pair<std::string, std::shared_ptr<AgentBridgeConnection>>> lines;

    AgentBridgeServer::LineHandler handler()
    {
        // Captures `this`, so a Received has to outlive the server it is given to: each test
        // declares it first, and it is then destroyed last.
        return [this](std::string line, std::shared_ptr<AgentBridgeConnection> connection) {
            std::lock_guard guard(lock);
            // Keeping the shared pointer holds the connection object until the test is done with
            // it, so a test can reply long after the line came in.
            lines.emplace_back(std::move(line), std::move(connection));
        };
    }
    size_t count()
    {
        std::lock_guard guard(lock);
        return lines.size();
    }
    // Returns a copy, which stays good after the lock is let go. An index not yet delivered
    // throws, so tests wait on count() first.
    std::pair<std::string, std::shared_ptr<AgentBridgeConnection>> at(size_t i)
    {
        std::lock_guard guard(lock);
        return lines.at(i);
    }
};

mode_t modeOf(const QString& path)
{
    // Zeroed so that a path that can't be read gives mode 0, which fails the checks of rights and
    // type. lstat reports a link as itself rather than as what it points to.
    struct stat info{};
    ::lstat(path.toLocal8Bit().constData(), &info);
    return info.st_mode;
}

// The same, while the main thread goes on handling the lines it is given.
std::string readToEndServing(int fd)
{
    std::string data;
    bool ended = false;
    const auto poll = [&] {
        char buffer[4096];
        ssize_t n = 0;
        // MSG_DONTWAIT makes recv return -1 when nothing has come yet; `ended` then stays false
        // and the poll is tried again. Only 0, the peer's shutdown, counts as the end.
        while ((n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
            data.append(buffer, static_cast<size_t>(n));
        if (n == 0)
            ended = true;
        return ended;
    };
    // qWaitFor runs the event loop between polls, which lets work queued to the main thread
    // produce the answer. The text returned on a timeout differs from "", so a test expecting an
    // empty answer still fails when the connection never ends.
    if (!QTest::qWaitFor(poll, 10000))
        return "(no end)";
    return data;
}

} // namespace

// Each test runs a real server and its clients in this one process, over sockets in a temporary
// folder, and waits with QTRY_COMPARE for whatever the server does in its own time.
class AgentBridgeServerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { ::signal(SIGPIPE, SIG_IGN); }
    void listensPrivately();
    void refusesFoldersItDoesNotOwn();
    void longPathKeepsTheWorkingFolder();
    void linesAreCutAndBounded_data();
    void linesAreCutAndBounded();
    void answersOnceAndWatchesThePeer();
    void stopEndsAcceptButNotWaitingConnections();
    void capsConnections();
    void routesToTheStoreOnTheMainThread();

private:
    // Shared by all tests, so each works in a subfolder of its own and never meets another's
    // socket.
    QTemporaryDir dir_;
};

void AgentBridgeServerTest::listensPrivately()
{
    // None of these folders exists yet: start() has to make the whole chain.
    const QString folder = dir_.filePath("share/Pindle/Agents");
    const QString socket = folder + "/agents.sock";
    Received received;
    AgentBridgeServer server(socket.toStdString(), received.handler());
    QVERIFY(server.start());
    QVERIFY(server.start()); // a second start changes nothing
    // The mask drops the file type and keeps the rights with the setuid, setgid and sticky bits,
    // so a stray one of those fails too.
    QCOMPARE(modeOf(folder) & 07777, mode_t(0700));
    QVERIFY(S_ISSOCK(modeOf(socket)));
    QCOMPARE(modeOf(socket) & 07777, mode_t(0600));
    server.stop();
    QVERIFY(!QFileInfo::exists(socket));

    // A stale socket left by a crash, or any file, at the path is replaced;
    // a folder grown wider is tightened.
    for (const bool plainFile : {true, false}) {
        if (plainFile) {
            QFile stale(socket);
            QVERIFY(stale.open(QIODevice::WriteOnly));
            stale.write("left over");
        } else {
            // bind creates the file and closing the descriptor doesn't remove it, which leaves a
            // socket at the path that nobody listens on.
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            withAgentSocketAddress(socket.toStdString(), [fd](const sockaddr* a, socklen_t s) { return ::bind(fd, a, s); });
            ::close(fd);
        }
        QVERIFY(QFileInfo::exists(socket));
        ::chmod(folder.toLocal8Bit().constData(), 0755);
        QVERIFY(server.start());
        QCOMPARE(modeOf(folder) & 07777, mode_t(0700));
        // The list is kept across both rounds: `before` is 0 in the first and 1 in the second, and
        // is also the index of the line about to come.
        const size_t before = received.count();
        const int client = connectTo(socket.toStdString());
        QVERIFY(client >= 0);
        QVERIFY(sendAll(client, "{}\n"));
        QTRY_COMPARE(received.count(), before + 1);
        // Ends the connection without sending a byte. It has to come before readToEnd, which would
        // otherwise block this thread for good.
        received.at(before).second->reply(std::nullopt);
        QCOMPARE(readToEnd(client), "");
        ::close(client);
        server.stop();
    }
}

void AgentBridgeServerTest::refusesFoldersItDoesNotOwn()
{
    Received received;
    // A folder that is a link, even to a private folder of our own.
    const QString real = dir_.filePath("real");
    QVERIFY(QDir().mkpath(real));
    QVERIFY(QFile::link(real, dir_.filePath("linked")));
    AgentBridgeServer linked(dir_.filePath("linked/agents.sock").toStdString(), received.handler());
    QVERIFY(!linked.start());
    // Looks through the real folder, to show that nothing was made on the far side of the link.
    QVERIFY(!QFileInfo::exists(real + "/agents.sock"));

    // A folder of another user.
    if (::geteuid() != 0)
        QSKIP("only root can give a folder to someone else here");
    // Reached only as root, since QSKIP leaves the function. The file is planted before the folder
    // is given away, and must still be there after the refused start.
    const QString foreign = dir_.filePath("foreign");
    QVERIFY(QDir().mkpath(foreign));
    QFile planted(foreign + "/agents.sock");
    QVERIFY(planted.open(QIODevice::WriteOnly));
    planted.close();
    QCOMPARE(::chown(foreign.toLocal8Bit().constData(), 4242, 4242), 0);
    AgentBridgeServer server(QString(foreign + "/agents.sock").toStdString(), received.handler());
    QVERIFY(!server.start());
    QVERIFY(QFileInfo::exists(foreign + "/agents.sock")); // nothing removed there
}

void AgentBridgeServerTest::longPathKeepsTheWorkingFolder()
{
    QString folder = dir_.filePath("long/");
    // sizeof counts the terminating null, so it is 13 and the folder is padded to 110 - 13 + 1 =
    // 98 characters. The 12 of "/agents.sock" then make 110, more than the 108 bytes Linux has for
    // a socket path.
    while (folder.size() < 110 - int(sizeof("/agents.sock")) + 1)
        folder += "y";
    const QString socket = folder + "/agents.sock";
    // Counts bytes where the padding counted characters: a temporary folder that is already too
    // long, or not plain ASCII, fails here instead of testing another length.
    QCOMPARE(socket.toUtf8().size(), 110);
    // The working folder belongs to the whole process. It is compared only after both the server's
    // start and the client's connect, so a change by either one shows.
    const QString before = QDir::currentPath();
    Received received;
    AgentBridgeServer server(socket.toStdString(), received.handler());
    QVERIFY(server.start());
    QVERIFY(QFileInfo::exists(socket));
    const int client = connectTo(socket.toStdString());
    QVERIFY(client >= 0);
    QVERIFY(sendAll(client, "{\"a\":1}\n"));
    QTRY_COMPARE(received.count(), size_t(1));
    QCOMPARE(received.at(0).first, "{\"a\":1}");
    QCOMPARE(QDir::currentPath(), before);
    ::close(client);
}

void AgentBridgeServerTest::linesAreCutAndBounded_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<bool>("delivered");
    // Checked only for delivered rows; the others carry 0 as a filler.
    QTest::addColumn<int>("length");
    QTest::newRow("bytes after the newline are ignored") << QByteArray("{\"x\":1}\nmore after") << true << 7;
    QTest::newRow("an empty line is a line") << QByteArray("\n") << true << 0;
    const int limit = int(AgentBridgeServer::lineLimit);
    // The limit leaves out the newline: limit + 1 bytes are sent and a line of `limit` bytes is
    // delivered.
    QTest::newRow("the longest line") << QByteArray(limit, 'a') + "\n" << true << limit;
    QTest::newRow("one byte more without newline") << QByteArray(limit + 1, 'a') << false << 0;
    QTest::newRow("the peer leaves before the newline") << QByteArray("no newline") << false << 0;
}

void AgentBridgeServerTest::linesAreCutAndBounded()
{
    QFETCH(QByteArray, sent);
    QFETCH(bool, delivered);
    QFETCH(int, length);
    const std::string socket = dir_.filePath("bounded/agents.sock").toStdString();
    Received received;
    AgentBridgeServer server(socket, received.handler());
    QVERIFY(server.start());

    const int client = connectTo(socket);
    QVERIFY(client >= 0);
    QVERIFY(sendAll(client, sent.toStdString()));
    if (delivered) {
        QTRY_COMPARE(received.count(), size_t(1));
        QCOMPARE(received.at(0).first.size(), size_t(length));
        // The reply is given without a newline and the server adds it, so "ok" arrives as "ok\n".
        received.at(0).second->reply(std::string("ok"));
        QCOMPARE(readToEnd(client), "ok\n");
    } else if (sent.size() > qsizetype(AgentBridgeServer::lineLimit)) {
        // Given up at once: the relay reads an empty answer.
        QCOMPARE(readToEnd(client), "");
    } else {
        ::shutdown(client, SHUT_WR);
        QCOMPARE(readToEnd(client), "");
    }
    ::close(client);
    // Counted once the connection has ended, so a line delivered wrongly in the undelivered rows
    // would show.
    QCOMPARE(received.count(), size_t(delivered ? 1 : 0));
}

void AgentBridgeServerTest::answersOnceAndWatchesThePeer()
{
    const std::string socket = dir_.filePath("peer/agents.sock").toStdString();
    Received received;
    AgentBridgeServer server(socket, received.handler());
    QVERIFY(server.start());

    // The peer leaves while the request waits: the closure runs once.
    const int client = connectTo(socket);
    QVERIFY(sendAll(client, "{}\n"));
    QTRY_COMPARE(received.count(), size_t(1));
    auto connection = received.at(0).second;
    // Atomic because the closure may run on another thread than the one reading it here.
    std::atomic<int> gone{0};
    // False means the peer is still there and the closure is kept for later; true, as further
    // down, means it has already left and the closure isn't run.
    QVERIFY(!connection->onPeerGone([&] { ++gone; }));
    ::close(client);
    QTRY_COMPARE(gone.load(), 1);
    QVERIFY(connection->isFinished());
    connection->reply(std::string("too late")); // nothing happens
    QVERIFY(connection->onPeerGone([&] { ++gone; })); // already gone: the caller acts
    QCOMPARE(gone.load(), 1);

    // Answered first: the peer's leaving afterwards is not a going away.
    const int second = connectTo(socket);
    QVERIFY(sendAll(second, "{}\n"));
    QTRY_COMPARE(received.count(), size_t(2));
    auto answered = received.at(1).second;
    QVERIFY(!answered->onPeerGone([&] { ++gone; }));
    answered->reply(std::string("{\"a\":1}"));
    answered->reply(std::string("second answer"));
    QCOMPARE(readToEnd(second), "{\"a\":1}\n");
    ::close(second);
    // Waits until the server is done with the connection. Checking `gone` sooner could pass merely
    // because the peer's leaving hadn't been noticed yet.
    QTRY_COMPARE(server.openConnections(), size_t(0));
    QCOMPARE(gone.load(), 1);
}

void AgentBridgeServerTest::stopEndsAcceptButNotWaitingConnections()
{
    const std::string socket = dir_.filePath("stop/agents.sock").toStdString();
    Received received;
    AgentBridgeServer server(socket, received.handler());
    QVERIFY(server.start());
    const int client = connectTo(socket);
    QVERIFY(sendAll(client, "{}\n"));
    QTRY_COMPARE(received.count(), size_t(1));

    server.stop(); // returns: the accept thread has ended
    QVERIFY(!server.isListening());
    QCOMPARE(connectTo(socket), -1);
    // The connection works on without the listening server, so a request that was waiting at the
    // stop still gets its answer.
    received.at(0).second->reply(std::string("still answered"));
    QCOMPARE(readToEnd(client), "still answered\n");
    ::close(client);

    // And it can listen again.
    QVERIFY(server.start());
    const int again = connectTo(socket);
    QVERIFY(again >= 0);
    ::close(again);
}

void AgentBridgeServerTest::capsConnections()
{
    const std::string socket = dir_.filePath("cap/agents.sock").toStdString();
    Received received;
    // The last argument is the number of connections that may be open at once.
    AgentBridgeServer server(socket, received.handler(), 2);
    QVERIFY(server.start());
    std::vector<int> clients;
    for (int i = 0; i < 2; ++i) {
        clients.push_back(connectTo(socket));
        QVERIFY(sendAll(clients.back(), "{}\n"));
    }
    // Both lines have to be in before the third client connects, or the cap might not have been
    // reached yet.
    QTRY_COMPARE(received.count(), size_t(2));
    QCOMPARE(server.openConnections(), size_t(2));
    const int refused = connectTo(socket);
    // The connect itself succeeds, because the kernel completes it before the server accepts. The
    // refusal shows only as an immediate end.
    QVERIFY(refused >= 0);
    QCOMPARE(readToEnd(refused), ""); // closed at once
    ::close(refused);
    for (const int fd : clients)
        ::close(fd);
    // No reply was ever given: the clients' leaving alone frees both places.
    QTRY_COMPARE(server.openConnections(), size_t(0));
}

void AgentBridgeServerTest::routesToTheStoreOnTheMainThread()
{
    const std::string socket = dir_.filePath("route/agents.sock").toStdString();
    // Declared before the server, as is `usage`, because the line handler keeps a pointer to one
    // and a reference to the other.
    AgentSessionStore store;
    QList<QString> usage;
    AgentBridgeServer server(socket, routeAgentBridgeLine(&store, [&](AgentKind kind, const nlohmann::json& limits) {
                                 usage.append(caseName(kind) + " " + QString::fromStdString(limits.dump()));
                             }));
    QVERIFY(server.start());

    // A usage line goes to the usage handler and is closed.
    int client = connectTo(socket);
    QVERIFY(sendAll(client, R"({"agent":"claude","usage":{"rate_limits":{"a":1}}})" "\n"));
    // The routed line is handled on this thread, so a blocking read here would wait for an answer
    // that it is itself holding up.
    QCOMPARE(readToEndServing(client), "");
    ::close(client);
    // Only what stands under "rate_limits" is handed on. It is compared without waiting, so the
    // handler must have run by the time the connection ends.
    QCOMPARE(usage, QList<QString>{"claude {\"a\":1}"});

    // A permission request waits; its relay leaving clears it.
    client = connectTo(socket);
    QVERIFY(sendAll(client, R"({"agent":"claude","event":{"hook_event_name":"PermissionRequest","session_id":"s",)"
                            R"("tool_name":"Bash","tool_input":{"command":"ls"}}})" "\n"));
    QTRY_COMPARE(store.waitingCount(), 1);
    QVERIFY(store.sessions().at(0).permission);
    ::close(client);
    QTRY_COMPARE(store.waitingCount(), 0);
    QVERIFY(!store.sessions().at(0).permission);
    // The session outlives its request: it goes back to working, and the next request finds it
    // under the same id.
    QCOMPARE(store.sessions().at(0).phase, AgentPhase::working);

    // A decision reaches the relay.
    client = connectTo(socket);
    QVERIFY(sendAll(client, R"({"agent":"claude","event":{"hook_event_name":"PermissionRequest","session_id":"s",)"
                            R"("tool_name":"Bash","tool_input":{"command":"ls"}}})" "\n"));
    QTRY_COMPARE(store.waitingCount(), 1);
    // The session id alone picks the request to answer; the store finds the waiting connection
    // from it.
    store.decide(AgentDecision::allow(), "s");
    QCOMPARE(readToEndServing(client),
             R"({"hookSpecificOutput":{"decision":{"behavior":"allow"},"hookEventName":"PermissionRequest"}})" "\n");
    ::close(client);

    // An event with a string cut between the halves of an emoji (as a
    // JavaScript agent cuts it) still ends the turn.
    client = connectTo(socket);
    QVERIFY(sendAll(client, R"({"agent":"claude","event":{"hook_event_name":"Stop","session_id":"cut",)"
                            R"("last_assistant_message":"All done \ud83d"}})" "\n"));
    QCOMPARE(readToEndServing(client), "");
    ::close(client);
    const QList<AgentSession>& sessions = store.sessions();
    // Searched by id because the store still holds session "s" from the steps above.
    const auto cut = std::find_if(sessions.cbegin(), sessions.cend(),
                                  [](const AgentSession& session) { return session.id == QLatin1String("cut"); });
    QVERIFY(cut != sessions.cend());
    // The lone half becomes one U+FFFD replacement character and the text before it is kept.
    QCOMPARE(cut->lastMessage, std::optional<QString>(QStringLiteral("All done \ufffd")));
}

// Runs without a display but with an event loop, which the QTRY waits and the routing to the main
// thread depend on.
QTEST_GUILESS_MAIN(AgentBridgeServerTest)
#include "tst_agent_bridge_server.moc"
