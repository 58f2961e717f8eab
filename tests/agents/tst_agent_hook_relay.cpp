/*
 * Drives the agent hook relay from argument parsing to a finished process, over real Unix sockets
 * in a temporary home. Table-driven tests cover the pure steps: picking a request from the
 * arguments, deriving the socket path, building the message and naming a terminal. Most other
 * tests start a OneShotListener, let relayAgentInput connect with the short time-out of
 * optionsFor, and compare the returned text with the listener's reply. The listener has to be
 * constructed before that call, because its constructor creates the folder and the socket. The
 * last test runs the built executable instead of calling the functions.
 */
#include "agents/agent_hook_relay.h"
#include "agents/agent_socket.h"
#include "support/temporary_home.h"

#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <thread>

using namespace pindle;
using namespace pindle::testing;
using namespace std::chrono_literals;

namespace {

// A stand-in for the running program: listens on a path, takes one
// connection, reads its line and answers after a delay (or never).
class OneShotListener
{
public:
    // The socket is listening by the time this returns, so a relay may connect even before the
    // thread reaches accept. Just the last folder level is created here, so its parent must exist.
    // With an empty reply the connection is closed after the delay without an answer.
    explicit OneShotListener(const std::string& path, std::string reply = {},
                             std::chrono::milliseconds delay = 0ms)
    {
        ::mkdir(agentSocketFolder(path).c_str(), 0700);
        // Close-on-exec keeps the descriptor out of the relay process that the last test starts
        // while a listener is alive.
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ::unlink(path.c_str());
        // The socket file outlives the socket, and the destructor leaves it in place. Without the
        // unlink before this, a second listener on the same path would fail to bind because the
        // address is in use.
        withAgentSocketAddress(path, [this](const sockaddr* a, socklen_t s) { return ::bind(fd_, a, s); });
        ::listen(fd_, 4);
        // The reply and delay are copied because the thread outlives the constructor's parameters.
        // The captured this means the object must stay where it is until the thread is joined.
        thread_ = std::thread([this, reply, delay] {
            // Blocks until a relay connects or the listening socket is shut down. In the second
            // case accept fails and the thread ends with accepted_ still false and the promise
            // unset.
            const int connection = ::accept(fd_, nullptr, nullptr);
            if (connection < 0)
                return;
            accepted_ = true;
            // Read in blocks: a byte at a time, a line at the size limit
            // takes longer than the relay's time-out on a loaded machine.
            std::string line;
            char block[1 << 16];
            ssize_t got = 0;
            // Ends at the first newline, at end of stream (0) or on an error (-1), so a relay that
            // hangs up early cannot keep the thread here.
            while (line.find('\n') == std::string::npos && (got = ::read(connection, block, sizeof block)) > 0)
                line.append(block, size_t(got));
            // When no newline came, find returns npos, the largest size value, so min keeps the
            // whole text. With "ab\ncd" it keeps the first 2 characters.
            line.resize(std::min(line.size(), line.find('\n')));
            line_ = line;
            // Signalled before the delay and the reply, so a waiting test learns that the line is
            // complete while the connection is still open.
            lineRead_.set_value();
            // Holding the answer back is what lets a test place it before or after the relay's
            // time-out. The relay may be gone by then, and MSG_NOSIGNAL makes that a failed send
            // instead of a SIGPIPE that would end the test program.
            std::this_thread::sleep_for(delay);
            if (!reply.empty())
                ::send(connection, reply.data(), reply.size(), MSG_NOSIGNAL);
            ::close(connection);
        });
    }
    // The order matters: shutdown wakes a thread still blocked in accept, the join waits for it,
    // and the descriptor is closed last so that the thread cannot use a number that has been given
    // out again. After a connection, the join also waits for the rest of the delay.
    ~OneShotListener()
    {
        ::shutdown(fd_, SHUT_RDWR);
        if (thread_.joinable())
            thread_.join();
        ::close(fd_);
    }
    bool accepted() const { return accepted_; }
    // The line the relay sent. The relay may be done before this thread has
    // taken its connection from the backlog (a loaded machine): the line is
    // waited for, with a deadline for a relay that sent none.
    std::string line()
    {
        (void)lineReadFuture_.wait_for(30s);
        ::shutdown(fd_, SHUT_RDWR);
        if (thread_.joinable())
            thread_.join();
        // Read after the join, so the thread can no longer be writing line_ and the string needs
        // no lock.
        return line_;
    }

private:
    int fd_ = -1;
    // Atomic because tests read it while the thread may still be running.
    std::atomic<bool> accepted_{false};
    std::string line_;
    std::promise<void> lineRead_;
    // Must be declared after lineRead_, since members are initialised in declaration order and
    // this one is taken from the promise.
    std::future<void> lineReadFuture_ = lineRead_.get_future();
    std::thread thread_;
};

AgentRelayOptions optionsFor(const QString& socket)
{
    // The peer is expected to be the user running the tests. The 100 ms time-out is the value that
    // the listener delays of 300 and 600 ms are chosen to exceed. A fixed host keeps the process
    // tree of the test machine out of the message.
    AgentRelayOptions options;
    options.socketPath = socket.toStdString();
    options.user = ::getuid();
    options.timeout = 100ms;
    options.collectHost = [] { return nlohmann::json{{"tty", "pts/9"}}; };
    return options;
}

const AgentRelayRequest hook{AgentRelayRequest::Mode::hook, "claude"};

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills the table for the slot of
// the same name, which then runs once for each row.
class AgentHookRelayTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parsesArguments_data();
    void parsesArguments();
    void socketPathFollowsTheDataFolder_data();
    void socketPathFollowsTheDataFolder();
    void messages_data();
    void messages();
    void ttyNames_data();
    void ttyNames();
    void inputIsBounded();
    void waitsOnlyForPermissionRequests();
    void givesUpOnAFrozenProgram();
    void trustsOnlyThePrivateFolderAndOwnUser();
    void longSocketPathsKeepTheWorkingFolder();
    void executableRelaysAndPrintsOnlyTheReply();
};

void AgentHookRelayTest::parsesArguments_data()
{
    // An empty mode stands for no request at all, which differs from a request with an empty
    // value, as in the row where the flag comes last.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("mode"); // "", "hook" or "usage"
    QTest::addColumn<QString>("value");

    QTest::newRow("no flags") << QStringList{"pindle"} << "" << "";
    QTest::newRow("unknown options are ignored") << QStringList{"pindle", "--verbose", "claude"} << "" << "";
    QTest::newRow("hook with kind") << QStringList{"pindle", "--agent-hook", "claude"} << "hook" << "claude";
    QTest::newRow("kind passed on unchecked") << QStringList{"pindle", "--agent-hook", "some-new-agent"} << "hook"
                                              << "some-new-agent";
    QTest::newRow("flag anywhere") << QStringList{"pindle", "-x", "--agent-hook", "codex", "more"} << "hook"
                                   << "codex";
    QTest::newRow("flag last gives empty value") << QStringList{"pindle", "--agent-hook"} << "hook" << "";
    QTest::newRow("usage") << QStringList{"pindle", "--agent-usage", "claude"} << "usage" << "claude";
    // The hook flag comes first here, so the row shows that usage wins by kind and not by
    // position.
    QTest::newRow("usage wins over hook") << QStringList{"pindle", "--agent-hook", "codex", "--agent-usage", "claude"}
                                          << "usage" << "claude";
    QTest::newRow("flag spelled differently is not a flag") << QStringList{"pindle", "--agent-hook=claude"} << ""
                                                            << "";
}

void AgentHookRelayTest::parsesArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, mode);
    QFETCH(QString, value);

    // Owns the UTF-8 bytes that argv points into, so it has to live until parsing and the checks
    // are done. The pointers are collected in a second loop, once the vector has stopped growing.
    std::vector<QByteArray> storage;
    std::vector<const char*> argv;
    for (const QString& argument : arguments)
        storage.push_back(argument.toUtf8());
    for (const QByteArray& argument : storage)
        argv.push_back(argument.constData());

    // The array has no closing null pointer, so the parser has to go by the count.
    const auto request = parseAgentRelayArguments(static_cast<int>(argv.size()), argv.data());
    if (mode.isEmpty()) {
        QVERIFY(!request.has_value());
        return;
    }
    QVERIFY(request.has_value());
    QCOMPARE(request->mode == AgentRelayRequest::Mode::hook ? QString("hook") : QString("usage"), mode);
    QCOMPARE(QString::fromStdString(request->value), value);
}

void AgentHookRelayTest::socketPathFollowsTheDataFolder_data()
{
    QTest::addColumn<QByteArray>("dataHome");
    QTest::addColumn<QByteArray>("home");
    QTest::addColumn<QString>("expected");

    // The trailing slash must not be doubled in the result.
    QTest::newRow("data home") << QByteArray("/d/x/") << QByteArray("/h") << "/d/x/Pindle/Agents/agents.sock";
    QTest::newRow("relative data home ignored") << QByteArray("rel") << QByteArray("/h")
                                                << "/h/.local/share/Pindle/Agents/agents.sock";
    // A default-constructed QByteArray is null, and the test turns that into an unset variable
    // rather than an empty one.
    QTest::newRow("no data home") << QByteArray() << QByteArray("/h/")
                                  << "/h/.local/share/Pindle/Agents/agents.sock";
}

void AgentHookRelayTest::socketPathFollowsTheDataFolder()
{
    QFETCH(QByteArray, dataHome);
    QFETCH(QByteArray, home);
    QFETCH(QString, expected);
    const QByteArray savedData = qgetenv("XDG_DATA_HOME");
    const QByteArray savedHome = qgetenv("HOME");
    dataHome.isNull() ? qunsetenv("XDG_DATA_HOME") : qputenv("XDG_DATA_HOME", dataHome);
    qputenv("HOME", home);
    const std::string path = defaultAgentSocketPath();
    // The environment is put back before the comparison, because a failing QCOMPARE returns from
    // the function at once and later tests would run with the fake home.
    qputenv("XDG_DATA_HOME", savedData);
    qputenv("HOME", savedHome);
    QCOMPARE(QString::fromStdString(path), expected);
}

void AgentHookRelayTest::messages_data()
{
    QTest::addColumn<bool>("usage");
    QTest::addColumn<QByteArray>("input");
    // The comparison is byte for byte, so key order and spacing are part of what is expected.
    QTest::addColumn<QByteArray>("expected"); // empty: no message

    QTest::newRow("hook wraps the event unchanged")
        << false << QByteArray(R"({"hook_event_name":"Stop","session_id":"s","x":[1,{"y":null}]})")
        << QByteArray(R"({"agent":"claude","event":{"hook_event_name":"Stop","session_id":"s","x":[1,{"y":null}]},)"
                      R"("hookPid":42,"host":{"tty":"pts/9"}})");
    QTest::newRow("array") << false << QByteArray("[1,2]") << QByteArray();
    QTest::newRow("bare string") << false << QByteArray(R"("x")") << QByteArray();
    QTest::newRow("garbage") << false << QByteArray("{\"a\":") << QByteArray();
    QTest::newRow("empty") << false << QByteArray() << QByteArray();
    // The JSON is well formed with 100000 nested arrays, so its depth is the sole reason for
    // expecting no message.
    QTest::newRow("nested too deep") << false << QByteArray("{\"a\":" + QByteArray(100000, '[') + QByteArray(100000, ']') + "}")
                                     << QByteArray();
    QTest::newRow("usage keeps only rate_limits")
        << true << QByteArray(R"({"model":{"id":"m"},"rate_limits":{"five_hour":{"used_percentage":3}}})")
        << QByteArray(R"({"agent":"claude","usage":{"rate_limits":{"five_hour":{"used_percentage":3}}}})");
    QTest::newRow("usage without an object") << true << QByteArray(R"({"rate_limits":[1]})") << QByteArray();
    // A JavaScript agent that cuts a string between the two halves of an
    // emoji writes one half alone; only that half is lost.
    const QByteArray stop = R"({"agent":"claude","event":{"hook_event_name":"Stop","m":")";
    // Together with the prefix above, this frames the expected text, so the rows below differ just
    // in the string that was cut. The bytes ef bf bd are U+FFFD, the replacement character, in
    // UTF-8.
    const QByteArray end = R"("},"hookPid":42,"host":{"tty":"pts/9"}})";
    QTest::newRow("cut after a first half") << false << QByteArray(R"({"hook_event_name":"Stop","m":"done \ud83d"})")
                                            << stop + "done \xef\xbf\xbd" + end;
    // The upper-case hex digits also check that an escape is recognised in either case.
    QTest::newRow("a second half alone") << false << QByteArray(R"({"hook_event_name":"Stop","m":"\uDE00 ok"})")
                                         << stop + "\xef\xbf\xbd ok" + end;
    QTest::newRow("a first half before a pair") << false << QByteArray(R"({"hook_event_name":"Stop","m":"\ud83d\ud83d\ude00"})")
                                                << stop + "\xef\xbf\xbd\xf0\x9f\x98\x80" + end;
    QTest::newRow("a backslash, then text") << false << QByteArray(R"({"hook_event_name":"Stop","m":"C:\\ud83d"})")
                                            << stop + R"(C:\\ud83d)" + end;
    QTest::newRow("usage, cut") << true << QByteArray(R"({"rate_limits":{"note":"\ud83d"}})")
                                << QByteArray("{\"agent\":\"claude\",\"usage\":{\"rate_limits\":{\"note\":\"\xef\xbf\xbd\"}}}");
}

void AgentHookRelayTest::messages()
{
    QFETCH(bool, usage);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);
    const auto message = usage ? makeAgentUsageMessage("claude", input.toStdString())
                               : makeAgentHookMessage("claude", input.toStdString(), 42, {{"tty", "pts/9"}});
    // No message and an empty message look the same here, which is how an empty expected column
    // covers the refused inputs.
    QCOMPARE(QByteArray::fromStdString(message.value_or(std::string())), expected);
}

void AgentHookRelayTest::ttyNames_data()
{
    QTest::addColumn<qulonglong>("ttyNr");
    QTest::addColumn<QString>("name");
    // Packs a device number as Linux reports it in the stat file of a process: the low 8 bits of
    // the minor, then the major from bit 8, then the rest of the minor from bit 20. For 136 and
    // 1000 (0x3e8) that is 0xe8 + 0x8800 + 0x300000 = 0x3088e8.
    const auto device = [](unsigned major, unsigned minor) {
        return qulonglong((minor & 0xff) | (major << 8) | ((minor & ~0xffu) << 12));
    };
    QTest::newRow("no terminal") << qulonglong(0) << "";
    QTest::newRow("pts/3") << device(136, 3) << "pts/3";
    // Each major from 136 on covers 256 terminals, so major 137 with minor 44 is 256 + 44 = 300.
    QTest::newRow("pts/300") << device(137, 44) << "pts/300";
    QTest::newRow("pts above 255 in the minor") << device(136, 1000) << "pts/1000";
    QTest::newRow("console") << device(4, 2) << "tty2";
    // Major 4 is shared: minors below 64 are virtual consoles and serial lines start at 64, so
    // minor 64 is number 0.
    QTest::newRow("serial") << device(4, 64) << "ttyS0";
    QTest::newRow("unknown device") << device(5, 1) << "";
}

void AgentHookRelayTest::ttyNames()
{
    QFETCH(qulonglong, ttyNr);
    QFETCH(QString, name);
    QCOMPARE(QString::fromStdString(agentTtyName(static_cast<unsigned long>(ttyNr))), name);
}

void AgentHookRelayTest::inputIsBounded()
{
    // The reader stops one byte past the limit; the writer then meets a
    // closed pipe.
    ::signal(SIGPIPE, SIG_IGN);
    int pipeEnds[2];
    QCOMPARE(::pipe(pipeEnds), 0);
    // Writing needs its own thread, because the chunks are larger than a pipe holds and write
    // blocks until the reader takes them. Up to 6 MiB are offered.
    std::thread writer([&] {
        const std::string chunk(1 << 20, 'x');
        for (int i = 0; i < 6; ++i)
            if (::write(pipeEnds[1], chunk.data(), chunk.size()) < 0)
                break;
        ::close(pipeEnds[1]);
    });
    const std::string read = readBoundedInput(pipeEnds[0]);
    ::close(pipeEnds[0]);
    // Joined after the read end is closed. With that end open, a writer blocked on the full pipe
    // would never return.
    writer.join();
    // The one extra byte is what tells an input that is too long from one exactly at the limit.
    QCOMPARE(read.size(), agentRelayInputLimit + 1);

    // Such an input is not sent; one at the limit is.
    TemporaryHome home;
    const QString socket = home.path() + "/Agents/agents.sock";
    const std::string pad(agentRelayInputLimit - 20, 'a');
    // The opening takes 6 characters and the closing 2, hence the 8. With the pad 20 short of the
    // limit, 12 letters b remain, and 6 + (limit - 20) + 12 + 2 is the limit.
    const std::string atLimit = R"({"p":")" + pad + std::string(agentRelayInputLimit - pad.size() - 8, 'b') + "\"}";
    QCOMPARE(atLimit.size(), agentRelayInputLimit);
    {
        OneShotListener listener(socket.toStdString());
        // The added space leaves the JSON valid, so length alone is the reason for not sending it.
        relayAgentInput(hook, atLimit + " ", optionsFor(socket));
        QVERIFY(!listener.accepted());
    }
    {
        OneShotListener listener(socket.toStdString());
        relayAgentInput(hook, atLimit, optionsFor(socket));
        // The line is longer than the input because the event is wrapped together with the agent,
        // the process id and the host.
        QVERIFY(listener.line().size() > agentRelayInputLimit);
    }
}

void AgentHookRelayTest::waitsOnlyForPermissionRequests()
{
    TemporaryHome home;
    const QString socket = home.path() + "/Agents/agents.sock";
    const std::string late = "{\"late\":1}\n";
    {
        // Any other event gives up after the time-out, and prints nothing.
        OneShotListener listener(socket.toStdString(), late, 600ms);
        const auto started = std::chrono::steady_clock::now();
        QCOMPARE(relayAgentInput(hook, R"({"hook_event_name":"PreToolUse"})", optionsFor(socket)), "");
        // The bound lies between the 100 ms time-out and the 600 ms reply, so a relay that waited
        // for the answer would fail here.
        QVERIFY(std::chrono::steady_clock::now() - started < 500ms);
    }
    {
        // A permission request waits past it and prints the answer unchanged.
        OneShotListener listener(socket.toStdString(), late, 300ms);
        // The reply comes 300 ms in, well after the 100 ms time-out, and its newline is part of
        // what has to come back.
        QCOMPARE(relayAgentInput(hook, R"({"hook_event_name":"PermissionRequest"})", optionsFor(socket)), late);
    }
    // Nobody listening, or no socket at all: nothing, at once.
    QCOMPARE(relayAgentInput(hook, R"({"hook_event_name":"PermissionRequest"})", optionsFor(socket)), "");
    ::unlink(socket.toLocal8Bit().constData());
    // Records whether the host was collected. With no socket to connect to, the relay must return
    // before it does that work.
    bool walked = false;
    AgentRelayOptions options = optionsFor(socket);
    options.collectHost = [&] {
        walked = true;
        return nlohmann::json::object();
    };
    QCOMPARE(relayAgentInput(hook, "{}", options), "");
    QVERIFY(!walked);
}

void AgentHookRelayTest::givesUpOnAFrozenProgram()
{
    // A program that listens but never accepts, its backlog full: connecting
    // itself would block, so the time-out must already hold there.
    TemporaryHome home;
    const QString socket = home.path() + "/Agents/agents.sock";
    // No OneShotListener is used here, so the test makes the private folder itself.
    QCOMPARE(::mkdir(QFile::encodeName(home.path() + "/Agents").constData(), 0700), 0);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    QCOMPARE(withAgentSocketAddress(socket.toStdString(),
                                    [&](const sockaddr* a, socklen_t s) { return ::bind(listener, a, s); }),
             0);
    QCOMPARE(::listen(listener, 0), 0);
    std::vector<int> waiting;
    // Fills the backlog. The sockets are non-blocking because a blocking connect would hang the
    // test once the queue is full. Their results are ignored, as some are expected to fail, and
    // they stay open until the relay has returned.
    for (int i = 0; i < 4; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        withAgentSocketAddress(socket.toStdString(), [&](const sockaddr* a, socklen_t s) { return ::connect(fd, a, s); });
        waiting.push_back(fd);
    }
    const auto started = std::chrono::steady_clock::now();
    QCOMPARE(relayAgentInput(hook, R"({"hook_event_name":"Stop"})", optionsFor(socket)), "");
    // Far above the 100 ms time-out, to leave room for a loaded machine while still catching a
    // connect that blocks.
    QVERIFY(std::chrono::steady_clock::now() - started < 2s);
    for (const int fd : waiting)
        ::close(fd);
    ::close(listener);
}

void AgentHookRelayTest::trustsOnlyThePrivateFolderAndOwnUser()
{
    TemporaryHome home;
    const QString folder = home.path() + "/Agents";
    const QString socket = folder + "/agents.sock";
    const std::string answer = "{\"a\":1}\n";
    // A permission request is used because the relay waits for its answer, so an empty result
    // below means refusal and not a reply that came too late.
    const std::string request = R"({"hook_event_name":"PermissionRequest"})";

    // A peer of another user (as seen from a relay run by someone else).
    {
        OneShotListener listener(socket.toStdString(), answer);
        // The listener runs as the current user, so expecting the next user id makes the peer
        // check fail without needing a second account.
        QCOMPARE(sendAgentBridgeMessage("{}", socket.toStdString(), 100ms, ::getuid() + 1), std::nullopt);
    }
    // A folder others may write to.
    {
        // The mode is loosened after construction and restored at the end of the block. The next
        // listener's mkdir would not do that, since it leaves an existing folder as it is.
        OneShotListener listener(socket.toStdString(), answer);
        ::chmod(folder.toLocal8Bit().constData(), 0770);
        QCOMPARE(relayAgentInput(hook, request, optionsFor(socket)), "");
        QVERIFY(!listener.accepted());
        ::chmod(folder.toLocal8Bit().constData(), 0700);
    }
    // A folder that is a link to the real one.
    {
        OneShotListener listener(socket.toStdString(), answer);
        const QString linked = home.path() + "/Linked";
        // The target is the same folder with mode 0700 and the same owner, so the link itself is
        // all that differs from the accepted case.
        QVERIFY(QFile::link(folder, linked));
        QCOMPARE(relayAgentInput(hook, request, optionsFor(linked + "/agents.sock")), "");
        QVERIFY(!listener.accepted());
    }
    // The real thing.
    {
        // The control case: same request, same reply, no obstacle. It shows that the empty results
        // above came from the conditions set up there.
        OneShotListener listener(socket.toStdString(), answer);
        QCOMPARE(relayAgentInput(hook, request, optionsFor(socket)), answer);
    }
}

void AgentHookRelayTest::longSocketPathsKeepTheWorkingFolder()
{
    TemporaryHome home;
    QString folder = home.path() + "/";
    // A Unix socket address on Linux holds 108 bytes, so the path is padded past that.
    // "Agents/agents.sock" has 18 characters, which makes the folder at least 92 long and the full
    // path at least 111.
    while (folder.size() + QStringLiteral("Agents/agents.sock").size() < 110)
        folder += "x";
    const QString socket = folder + "/Agents/agents.sock";
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(socket.toUtf8().size() >= 110);
    const QString before = QDir::currentPath();
    OneShotListener listener(socket.toStdString(), "{\"ok\":1}\n");
    QCOMPARE(relayAgentInput(hook, R"({"hook_event_name":"PermissionRequest"})", optionsFor(socket)),
             "{\"ok\":1}\n");
    // One way round the length limit is to change into the folder and use a relative path, which
    // would alter the state of the whole process.
    QCOMPARE(QDir::currentPath(), before);
    // Confirms that the socket was bound at the full path and not at a shortened one.
    QVERIFY(QFileInfo(socket).exists());
}

void AgentHookRelayTest::executableRelaysAndPrintsOnlyTheReply()
{
    TemporaryHome home;
    const QProcessEnvironment environment = home.environment();
    const QString socket = environment.value("XDG_DATA_HOME") + "/Pindle/Agents/agents.sock";
    // Stops one level above Agents: the first run finds no such folder, and the listener creates
    // it later with private permissions.
    QVERIFY(QDir().mkpath(environment.value("XDG_DATA_HOME") + "/Pindle"));

    // Standard output, or a description of what went wrong.
    const auto run = [&](const QByteArray& input) -> QByteArray {
        QProcess relay;
        relay.setProcessEnvironment(environment);
        relay.start(PINDLE_EXECUTABLE, {"--agent-hook", "codex"});
        relay.write(input);
        // Gives the relay its end of input, without which it could go on waiting for more.
        relay.closeWriteChannel();
        relay.waitForFinished(10000);
        const QByteArray errors = relay.readAllStandardError();
        // Any text on standard error counts as a failure, even with exit code 0. The returned
        // description then shows up in the failed comparison.
        if (relay.exitStatus() != QProcess::NormalExit || relay.exitCode() != 0 || !errors.isEmpty())
            return "failed: " + errors;
        return relay.readAllStandardOutput();
    };
    // Nothing listens: no output at all, and no display needed.
    QCOMPARE(run(R"({"hook_event_name":"PermissionRequest"})"), QByteArray());

    OneShotListener listener(socket.toStdString(), "{\"decided\":true}\n");
    QCOMPARE(run(R"({"hook_event_name":"PermissionRequest","session_id":"s"})"), "{\"decided\":true}\n");
    const auto message = nlohmann::json::parse(listener.line());
    QCOMPARE(message["agent"], "codex");
    QCOMPARE(message["event"]["session_id"], "s");
    // The process id and the host vary from run to run, so just their types are checked.
    QVERIFY(message["hookPid"].is_number_integer());
    QVERIFY(message["host"].is_object());
}

// Runs the tests with a core application, so no display is needed. The moc output is included
// afterwards because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(AgentHookRelayTest)
#include "tst_agent_hook_relay.moc"
