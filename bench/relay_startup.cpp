// How long "pindle --agent-hook claude" takes from spawn to exit, against a
// bare C++ program doing the same reading. Coding agents run the relay on
// every hook event, so it should cost about what a bare process costs. For
// scale, it also times the bare program linked with the application library,
// which is what the relay would cost if the executable linked Qt directly.
// Then the round trip that matters: a relay sending a hook event that waits
// for nothing to a listening program (the socket bridge and the session
// store on a main thread), spawn to exit.
//
// Run: build/bin/bench_relay_startup [runs]   (default 300 runs of each)
// Prints the median, 90th and 99th percentile of each, and the ratios.

#include "agents/agent_bridge_routing.h"
#include "agents/agent_bridge_server.h"
#include "agents/agent_session_store.h"
#include "agents/agent_socket.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace pindle;

namespace {

double runOnce(const char* program, char* const* argv, const char* input)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input, O_RDONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, program, &actions, nullptr, argv, environ) != 0) {
        std::perror(program);
        std::exit(1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const auto end = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s did not exit with status 0\n", program);
        std::exit(1);
    }
    return std::chrono::duration<double, std::micro>(end - start).count();
}

struct Figures
{
    double median;
    double p90;
    double p99;
};

Figures measure(const char* program, char* const* argv, int runs, const char* input = "/dev/null")
{
    std::vector<double> samples;
    for (int i = 0; i < 20; ++i) // warm the page cache
        runOnce(program, argv, input);
    for (int i = 0; i < runs; ++i)
        samples.push_back(runOnce(program, argv, input));
    std::sort(samples.begin(), samples.end());
    return {samples[samples.size() / 2], samples[samples.size() * 9 / 10], samples[samples.size() * 99 / 100]};
}

void print(const char* name, const Figures& figures)
{
    std::printf("%-26s: median %7.0f us, p90 %7.0f us, p99 %7.0f us\n", name, figures.median, figures.p90, figures.p99);
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;
    // The relays and this program agree on the socket through the data folder.
    QTemporaryDir data;
    setenv("XDG_DATA_HOME", data.path().toLocal8Bit().constData(), 1);
    QCoreApplication application(argc, argv);
    const std::string eventFile = data.filePath("event.json").toStdString();
    {
        FILE* file = std::fopen(eventFile.c_str(), "w");
        std::fputs(R"({"hook_event_name":"PreToolUse","session_id":"bench","cwd":"/home/u/project",)"
                   R"("tool_name":"Bash","tool_input":{"command":"make test","description":"Run the tests"}})",
                   file);
        std::fclose(file);
    }

    char pindle[] = PINDLE_EXECUTABLE;
    char bare[] = BARE_EXECUTABLE;
    char linked[] = LINKED_EXECUTABLE;
    char hook[] = "--agent-hook";
    char kind[] = "claude";
    char* relayArgs[] = {pindle, hook, kind, nullptr};
    char* bareArgs[] = {bare, nullptr};
    char* linkedArgs[] = {linked, nullptr};

    AgentSessionStore store;
    int handled = 0;
    store.onChange = [&] { ++handled; };
    AgentBridgeServer server(defaultAgentSocketPath(), routeAgentBridgeLine(&store, nullptr));

    Figures floor{}, noListener{}, full{}, roundTrip{};
    std::thread measuring([&] {
        floor = measure(bare, bareArgs, runs);
        noListener = measure(pindle, relayArgs, runs, eventFile.c_str());
        full = measure(linked, linkedArgs, runs);
        QMetaObject::invokeMethod(&application, [&] { server.start(); }, Qt::BlockingQueuedConnection);
        roundTrip = measure(pindle, relayArgs, runs, eventFile.c_str());
        QMetaObject::invokeMethod(&application, [&] { application.quit(); }, Qt::QueuedConnection);
    });
    application.exec();
    measuring.join();

    print("bare process", floor);
    print("pindle relay, no listener", noListener);
    print("linked with Qt & co.", full);
    print("relay round trip", roundTrip);
    std::printf("events handled by the store: %d of %d\n", handled, runs + 20);
    std::printf("relay / bare: %.2f   linked / bare: %.2f   round trip / no listener: %.2f   round trip / bare: %.2f\n",
                noListener.median / floor.median, full.median / floor.median, roundTrip.median / noListener.median,
                roundTrip.median / floor.median);
    return 0;
}
