// The agent watcher under load, against the goals it is built to:
//  - 200 relays at once: every line reaches the main thread, and the program's
//    threads and memory are back to where they were within a second;
//  - 200 permission requests waiting at once cost under 16 MiB;
//  - the session store handles an event in under 50 us with 50 sessions of
//    200 steps each;
//  - installing the hooks into a 1 MiB settings.json takes under 20 ms;
//  - the idle check's reading of 20 status files of 0.9 MB, none changed
//    since the last reading, takes under 1 ms (it runs every 3 seconds).
//
// Run: build/bin/bench_agent_watcher
// Prints each figure; nothing is asserted.

#include "agents/agent_bridge_routing.h"
#include "agents/agent_bridge_server.h"
#include "agents/agent_hook_installer.h"
#include "agents/agent_session_names.h"
#include "agents/agent_session_store.h"
#include "agents/agent_socket.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Drives the agent bridge the way real hooks do and prints what it costs. The main thread runs the
// Qt event loop with the server and the session store, while a second thread starts the relay
// processes, polls for their effect and reads this process's thread count and memory. That thread
// reaches the store only through blocking calls into the main thread, so the loop has to be
// running while it measures. Once it has asked the loop to quit and been joined, the remaining
// timings run one after another on the main thread, without relays.
extern char** environ;

using namespace pindle;
using Steady = std::chrono::steady_clock;

namespace {

// Scans /proc/self/status for the line that starts with the name and returns the number after its
// colon. The result is -1 if the file cannot be opened or has no such field, so a caller's
// difference of two readings means something only when both were found.
long statusField(const char* name)
{
    FILE* file = std::fopen("/proc/self/status", "r");
    char line[256];
    long value = -1;
    const size_t length = std::strlen(name);
    while (file && std::fgets(line, sizeof line, file)) {
        // The colon must follow directly, so a name that is only the beginning of a longer field
        // name does not match. Reading line[length] stays inside the text because the first length
        // characters have just compared equal.
        if (std::strncmp(line, name, length) == 0 && line[length] == ':')
            value = std::atol(line + length + 1);
    }
    if (file)
        std::fclose(file);
    return value;
}
long threads() { return statusField("Threads"); }
long rssKiB() { return statusField("VmRSS"); }

// Starts one relay as an agent would, with the hook's JSON on its standard input, and returns
// without waiting. The caller has to pass the pid to waitpid, or the ended child stays behind as a
// zombie.
pid_t spawnRelay(const std::string& input)
{
    static char pindle[] = PINDLE_EXECUTABLE;
    static char hook[] = "--agent-hook";
    static char kind[] = "claude";
    char* argv[] = {pindle, hook, kind, nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The files are opened in the child, so starting 200 relays does not use up descriptors in
    // this process, whose own threads and memory are being measured.
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // The child gets this process's environment, including the XDG_DATA_HOME that main points at
    // the temporary folder.
    posix_spawn(&pid, pindle, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

void writeText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(text);
}

// Runs the action on the application's thread and returns when it has finished, which is why
// callers may capture their locals by reference. It must be called from another thread: on the
// main thread itself a blocking queued call would wait for itself forever.
template <typename F>
void onMain(QCoreApplication& application, F action)
{
    QMetaObject::invokeMethod(&application, action, Qt::BlockingQueuedConnection);
}

// Polls the condition every 2 ms. The limit is given in seconds but the result is in milliseconds,
// or -1 when the limit has passed. The condition is tested before the clock, so one that already
// holds returns a time near 0.
double waitUntil(const std::function<bool()>& done, double limitSeconds)
{
    const auto start = Steady::now();
    while (!done()) {
        if (std::chrono::duration<double>(Steady::now() - start).count() > limitSeconds)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
}

// Runs on the measuring thread, in two phases: relays that end by themselves, then relays that
// stay until their request is decided. The input files are written before the baselines are read,
// so preparing them is in none of the figures.
void relaysAtOnce(QCoreApplication& application, AgentSessionStore& store, const QString& folder)
{
    constexpr int count = 200;
    std::vector<std::string> quick, waiting;
    for (int i = 0; i < count; ++i) {
        const QString q = folder + QStringLiteral("/quick%1.json").arg(i);
        const QString w = folder + QStringLiteral("/wait%1.json").arg(i);
        // Each relay has a session id of its own, q0 to q199, so the number of sessions in the
        // store tells how many lines have arrived.
        writeText(q, QStringLiteral(R"({"hook_event_name":"SessionStart","session_id":"q%1","cwd":"/p"})").arg(i).toUtf8());
        writeText(w, QStringLiteral(R"({"hook_event_name":"PermissionRequest","session_id":"w%1","tool_name":"Bash",)"
                                    R"("tool_input":{"command":"make"}})").arg(i).toUtf8());
        quick.push_back(q.toStdString());
        waiting.push_back(w.toStdString());
    }
    // The baseline already counts the measuring thread itself, which lives through both phases.
    const long baseThreads = threads();
    const long baseRss = rssKiB();

    // Events that wait for nothing.
    const auto started = Steady::now();
    std::vector<pid_t> pids;
    for (const std::string& input : quick)
        pids.push_back(spawnRelay(input));
    // The children are reaped in the order they were started, so the loop ends when the slowest
    // has exited, whichever that is.
    for (const pid_t pid : pids)
        waitpid(pid, nullptr, 0);
    const double exitedMs = std::chrono::duration<double, std::milli>(Steady::now() - started).count();
    int sessions = 0;
    // Exited relays do not yet mean handled lines: the wait goes on until the store shows all 200
    // sessions and the thread count is back at the baseline. It prints -1 if that takes over 5
    // seconds.
    const double settledMs = waitUntil([&] {
        onMain(application, [&] { sessions = int(store.sessions().size()); });
        return sessions == count && threads() <= baseThreads;
    }, 5);
    std::printf("200 relays at once: all exited after %.0f ms; %d lines on the main thread; threads back %.0f ms "
                "after that (%ld -> %ld); RSS %ld -> %ld KiB\n",
                exitedMs, sessions, settledMs, baseThreads, threads(), baseRss, rssKiB());

    // Permission requests that wait.
    const long beforeWaiting = rssKiB();
    pids.clear();
    for (const std::string& input : waiting)
        pids.push_back(spawnRelay(input));
    int waitingCount = 0;
    const double allWaitingMs = waitUntil([&] {
        onMain(application, [&] { waitingCount = store.waitingCount(); });
        return waitingCount == count;
    }, 10);
    // Memory and threads are read here, while the requests are still pending; after the answers
    // below the cost of waiting would no longer show.
    const long waitingRss = rssKiB();
    const long waitingThreads = threads();
    // The answers must come before the waitpid loop, which blocks until each relay has exited. The
    // ids are those written into the wait files, w0 to w199.
    onMain(application, [&] {
        for (int i = 0; i < count; ++i)
            store.decide(AgentDecision::allow(), QStringLiteral("w%1").arg(i));
    });
    for (const pid_t pid : pids)
        waitpid(pid, nullptr, 0);
    const double backMs = waitUntil([&] { return threads() <= baseThreads; }, 5);
    std::printf("200 waiting requests: all waiting after %.0f ms, %ld threads, RSS +%ld KiB (%.1f MiB); answered, "
                "threads back in %.0f ms; RSS now %ld KiB\n",
                allWaitingMs, waitingThreads, waitingRss - beforeWaiting, double(waitingRss - beforeWaiting) / 1024,
                backMs, rssKiB());
}

// Fills a store of its own with 50 × 200 = 10,000 steps, then times 2,000 more messages one at a
// time.
void handleTime()
{
    AgentSessionStore store;
    const auto message = [](int session, const char* name, int step) {
        return QByteArray::fromStdString(
            nlohmann::json{{"agent", "claude"},
                           {"event",
                            {{"hook_event_name", name}, {"session_id", "s" + std::to_string(session)},
                             {"tool_name", "Bash"}, {"tool_use_id", "t" + std::to_string(step)},
                             {"tool_input", {{"command", "make step " + std::to_string(step)}}}}}}
                .dump());
    };
    for (int session = 0; session < 50; ++session)
        for (int step = 0; step < 200; ++step)
            store.handle(message(session, "PreToolUse", step), nullptr);
    std::vector<QByteArray> messages;
    // The messages are built ahead so that writing their JSON is not timed. They name steps the
    // fill has already sent: i = 51 gives session 1, PostToolUse and step 1887 % 200 = 87. As 50
    // is even, even sessions get PreToolUse and odd ones PostToolUse.
    for (int i = 0; i < 2000; ++i)
        messages.push_back(message(i % 50, i % 2 ? "PostToolUse" : "PreToolUse", (i * 37) % 200));
    std::vector<double> samples;
    for (const QByteArray& m : messages) {
        const auto start = Steady::now();
        store.handle(m, nullptr);
        samples.push_back(std::chrono::duration<double, std::micro>(Steady::now() - start).count());
    }
    std::sort(samples.begin(), samples.end());
    // In the sorted 2,000 samples the median is the one at index 1000 and p99 the one at index
    // 1980.
    std::printf("handle with 50 sessions of 200 steps: median %.1f us, p99 %.1f us, max %.1f us\n",
                samples[samples.size() / 2], samples[samples.size() * 99 / 100], samples.back());
}

// Times two installs in a row per run: one into settings without the hooks, and one into what the
// first left behind.
void installTime(const QString& folder)
{
    const QString home = folder + QStringLiteral("/home");
    QDir().mkpath(home + QStringLiteral("/.claude"));
    nlohmann::json settings{{"model", "opus"}};
    int i = 0;
    // The size is measured on the indented text, as that is what gets written. The first push_back
    // turns the missing permissions entry into an object holding an array.
    while (settings.dump(2).size() < 1024 * 1024)
        settings["permissions"]["allow"].push_back("Bash(some/long/command/path/number/" + std::to_string(i++) + ":*)");
    const QByteArray original = QByteArray::fromStdString(settings.dump(2));
    const QString file = AgentHookInstaller::hookFilePath(AgentKind::claude, home);
    std::vector<double> first, again;
    for (int run = 0; run < 20; ++run) {
        // Putting the original back and removing the backup gives every run the same start;
        // otherwise only the first of the 20 would install anything.
        writeText(file, original);
        QFile::remove(file + QStringLiteral(".pindle-backup"));
        auto start = Steady::now();
        AgentHookInstaller::install(AgentKind::claude, home, QStringLiteral("/opt/pindle/bin/pindle"));
        first.push_back(std::chrono::duration<double, std::milli>(Steady::now() - start).count());
        start = Steady::now();
        AgentHookInstaller::install(AgentKind::claude, home, QStringLiteral("/opt/pindle/bin/pindle"));
        again.push_back(std::chrono::duration<double, std::milli>(Steady::now() - start).count());
    }
    std::sort(first.begin(), first.end());
    std::sort(again.begin(), again.end());
    std::printf("install into a %.2f MiB settings.json: median %.1f ms, max %.1f ms; again (nothing to write): "
                "median %.1f ms\n",
                double(original.size()) / (1024 * 1024), first[first.size() / 2], first.back(), again[again.size() / 2]);
}

void statusFilesTime(const QString& folder)
{
    const QString home = folder + QStringLiteral("/status-home");
    const QString sessions = home + QStringLiteral("/.claude/sessions");
    QDir().mkpath(sessions);
    for (int i = 0; i < 20; ++i) {
        nlohmann::json status{{"sessionId", "s" + std::to_string(i)}, {"status", "busy"}, {"statusUpdatedAt", 1}};
        status["padding"] = std::string(900 * 1000, 'x');
        writeText(sessions + QStringLiteral("/%1.json").arg(i), QByteArray::fromStdString(status.dump()));
    }
    // One object does all the readings. The first, which meets the files new, is timed apart from
    // the 50 that find them unchanged.
    ClaudeSessionStatusFiles files;
    auto start = Steady::now();
    files.read(home);
    const double firstMs = std::chrono::duration<double, std::milli>(Steady::now() - start).count();
    std::vector<double> again;
    for (int run = 0; run < 50; ++run) {
        start = Steady::now();
        files.read(home);
        again.push_back(std::chrono::duration<double, std::milli>(Steady::now() - start).count());
    }
    std::sort(again.begin(), again.end());
    std::printf("idle check over 20 status files of 0.9 MB: first reading %.1f ms; unchanged: median %.3f ms, "
                "max %.3f ms\n",
                firstMs, again[again.size() / 2], again.back());
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir data;
    // Set before the socket path is asked for and before any relay starts, so that both see the
    // temporary folder.
    setenv("XDG_DATA_HOME", data.path().toLocal8Bit().constData(), 1);
    QCoreApplication application(argc, argv);
    // Declared before the server, whose routing holds a pointer to it, and therefore destroyed
    // after it.
    AgentSessionStore store;
    AgentBridgeServer server(defaultAgentSocketPath(), routeAgentBridgeLine(&store, nullptr));
    if (!server.start()) {
        std::fprintf(stderr, "cannot listen\n");
        return 1;
    }
    // The measuring needs its own thread because the main one must keep serving the event loop.
    // Calls it makes before exec has started simply wait in the queue.
    std::thread measuring([&] {
        relaysAtOnce(application, store, data.path());
        QMetaObject::invokeMethod(&application, [&] { application.quit(); }, Qt::QueuedConnection);
    });
    application.exec();
    measuring.join();
    handleTime();
    installTime(data.path());
    statusFilesTime(data.path());
    return 0;
}
