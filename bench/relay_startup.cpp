// How long "pindle --agent-hook claude" takes from spawn to exit, against a
// bare C++ program doing the same reading. Coding agents run the relay on
// every hook event, so it should cost about what a bare process costs. For
// scale, it also times the bare program linked with the application library,
// which is what the relay would cost if the executable linked Qt directly.
//
// Run: build/bin/bench_relay_startup [runs]   (default 300 runs of each)
// Prints the median and 90th percentile of each, and the ratio of medians.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

double runOnce(const char* program, char* const* argv)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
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
};

Figures measure(const char* program, char* const* argv, int runs)
{
    std::vector<double> samples;
    for (int i = 0; i < 20; ++i) // warm the page cache
        runOnce(program, argv);
    for (int i = 0; i < runs; ++i)
        samples.push_back(runOnce(program, argv));
    std::sort(samples.begin(), samples.end());
    return {samples[samples.size() / 2], samples[samples.size() * 9 / 10]};
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;
    char pindle[] = PINDLE_EXECUTABLE;
    char bare[] = BARE_EXECUTABLE;
    char linked[] = LINKED_EXECUTABLE;
    char hook[] = "--agent-hook";
    char kind[] = "claude";
    char* relayArgs[] = {pindle, hook, kind, nullptr};
    char* bareArgs[] = {bare, nullptr};
    char* linkedArgs[] = {linked, nullptr};

    const Figures relay = measure(pindle, relayArgs, runs);
    const Figures floor = measure(bare, bareArgs, runs);
    const Figures full = measure(linked, linkedArgs, runs);
    std::printf("bare process          : median %7.0f us, p90 %7.0f us\n", floor.median, floor.p90);
    std::printf("pindle relay          : median %7.0f us, p90 %7.0f us\n", relay.median, relay.p90);
    std::printf("linked with Qt & co.  : median %7.0f us, p90 %7.0f us\n", full.median, full.p90);
    std::printf("relay / bare: %.2f   linked / bare: %.2f\n", relay.median / floor.median,
                full.median / floor.median);
    return 0;
}
