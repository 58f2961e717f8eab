// What a refresh with usage reading on costs on the main thread: the Codex
// reading over the 5 newest logs, each read in its last 256 KiB, the Claude
// note and the providers found. Two cases: the newest log's last limits
// record gives the reading (as usual), and no tail gives one although every
// fifth record is a limits record (every tail is scanned whole). The remote
// providers are asked off the main thread and are not part of it.
//
//   build/bin/bench_agent_usage_refresh [refreshes, default 200]

#include "agents/agent_center.h"
#include "agents/agent_usage.h"
#include "platform/user_defaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace pindle;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int refreshes = argc > 1 ? std::max(1, atoi(argv[1])) : 200;
    QTemporaryDir home;
    QDir().mkpath(home.path() + "/.claude");
    const QString folder = home.path() + "/.codex/sessions/2026/03/02";
    QDir().mkpath(folder);
    // Codex-like records: reasoning and tool output, and every fifth a token
    // count whose limits have no windows.
    const QByteArray filler = R"({"timestamp":"2026-03-02T09:00:00.000Z","type":"response_item","payload":{"type":"function_call_output","call_id":"c","output":")"
                              + QByteArray(700, 'x') + "\"}}\n";
    const QByteArray empty = R"({"timestamp":"2026-03-02T09:00:00.000Z","type":"event_msg","payload":{"type":"token_count","info":{"total_token_usage":{"input_tokens":1200,"output_tokens":300}},"rate_limits":{"primary":null,"secondary":null}}})" "\n";
    const QByteArray full = R"({"timestamp":"2026-03-02T09:00:00.000Z","type":"event_msg","payload":{"type":"token_count","info":null,"rate_limits":{"primary":{"used_percent":12.0,"window_minutes":300,"resets_at":1772442000},"secondary":{"used_percent":40.0,"window_minutes":10080}}}})" "\n";
    const auto writeLogs = [&](bool withReading) {
        for (int i = 0; i < 5; ++i) {
            QFile log(folder + QStringLiteral("/rollout-%1.jsonl").arg(i));
            log.open(QIODevice::WriteOnly | QIODevice::Truncate);
            int n = 0;
            while (log.size() < 300 * 1024)
                log.write(++n % 5 ? filler : empty);
            if (withReading && i == 4)
                log.write(full + filler);
        }
    };
    InMemoryDefaults defaults;
    defaults.set(AgentCenter::usageOnKey, true);
    SystemScheduler scheduler;
    AgentCenter center(nullptr, home.path(), QString(), QString(), defaults, scheduler);
    center.fetch = [](const AgentUsageRequest&, std::function<void(std::optional<AgentUsageResponse>)> done) {
        done(std::nullopt);
    };
    center.claudeHasOurStatusLine = [] { return true; };

    for (const bool withReading : {true, false}) {
        writeLogs(withReading);
        std::vector<double> times;
        for (int i = 0; i < refreshes; ++i) {
            QElapsedTimer timer;
            timer.start();
            center.refreshUsage(true, true);
            times.push_back(timer.nsecsElapsed() / 1e6);
        }
        std::sort(times.begin(), times.end());
        std::printf("refresh with usage on, 5 x 256 KiB Codex tails, %s: median %.2f ms, p99 %.2f ms, max %.2f ms\n",
                    withReading ? "newest log gives the reading" : "no tail gives one", times[times.size() / 2],
                    times[times.size() * 99 / 100], times.back());
    }
    return 0;
}
