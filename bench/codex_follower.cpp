// What following Codex's logs costs:
//  - an idle poll over a year of day folders and 10 active logs (processor
//    time per poll, the tenth-poll full walk included), and the polling
//    thread's idle load over a few seconds;
//  - 100 MiB appended to a log: how long each poll's batch holds the main
//    thread when it is handed over (each message parsed, as the session
//    store does), and how many polls it takes;
//  - the same through the agent centre, with a log made only of records
//    that give events (the most the main thread can get): the longest the
//    event loop was held, measured by a 1 ms timer.
//
//   build/bin/bench_codex_follower [seconds of idle measurement, default 5]

#include "agents/agent_center.h"
#include "agents/agent_codex_follower.h"
#include "platform/user_defaults.h"
#include "agents/agent_codex_follower_task.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include <unistd.h>

using namespace pindle;
using Json = nlohmann::json;

namespace {

double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

double processSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

QByteArray line(const Json& json)
{
    return QByteArray::fromStdString(json.dump()) + '\n';
}

QByteArray meta(int n)
{
    return line({{"type", "session_meta"}, {"payload", {{"id", "s-" + std::to_string(n)}, {"source", "cli"}, {"cwd", "/w"}}}});
}

void append(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    file.open(QIODevice::Append);
    file.write(bytes);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int idleSeconds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QTemporaryDir home;
    const QString sessions = home.path() + "/.codex/sessions";

    // A year of day folders with one old log each, and 10 logs of today.
    QDate day(2025, 3, 3);
    for (int i = 0; i < 365; ++i, day = day.addDays(1)) {
        const QString folder = sessions + day.toString(QStringLiteral("/yyyy/MM/dd"));
        QDir().mkpath(folder);
        append(folder + "/rollout-old.jsonl", meta(i));
    }
    const QString today = sessions + day.toString(QStringLiteral("/yyyy/MM/dd"));
    QDir().mkpath(today);

    AgentCodexFollower follower(home.path());
    follower.poll(); // the old logs are skipped to their ends
    QStringList active;
    for (int i = 0; i < 10; ++i) {
        active.append(today + QStringLiteral("/rollout-%1.jsonl").arg(i));
        append(active.last(), meta(1000 + i) + line({{"type", "event_msg"}, {"payload", {{"type", "task_started"}}}}));
    }
    follower.poll();
    follower.poll();

    const int polls = 1000;
    double worst = 0;
    const double start = threadSeconds();
    for (int i = 0; i < polls; ++i) {
        const double before = threadSeconds();
        follower.poll();
        worst = std::max(worst, threadSeconds() - before);
    }
    const double perPoll = (threadSeconds() - start) / polls;
    std::printf("idle poll, 365 day folders + 10 active logs: %.3f ms average, %.3f ms worst (full walk)\n",
                perPoll * 1e3, worst * 1e3);

    {
        QObject context;
        AgentCodexFollowerTask task(std::make_unique<AgentCodexFollower>(home.path()),
                                    home.path() + QStringLiteral("/.codex/sessions"), &context,
                                    [](const QList<QByteArray>&) {});
        const double before = processSeconds();
        QElapsedTimer wall;
        wall.start();
        QTimer::singleShot(idleSeconds * 1000, &app, &QCoreApplication::quit);
        app.exec();
        std::printf("polling thread, idle for %.1f s: %.3f %% of one processor\n", wall.elapsed() / 1e3,
                    (processSeconds() - before) / (wall.elapsed() / 1e3) * 100);
    }

    // 100 MiB appended to one log: one line in ten is a tool call or its
    // output, the rest are large records that give no event.
    const QString big = active.first();
    QByteArray chunk;
    const QByteArray filler = line({{"type", "response_item"}, {"payload", {{"type", "reasoning"}, {"text", std::string(2000, 'r')}}}});
    int call = 0;
    while (chunk.size() < 4 * 1024 * 1024) {
        for (int i = 0; i < 9; ++i)
            chunk += filler;
        const std::string id = "c" + std::to_string(call++);
        chunk += (call % 2) ? line({{"type", "response_item"},
                                    {"payload", {{"type", "function_call"}, {"call_id", id}, {"name", "shell"},
                                                 {"arguments", Json{{"cmd", "make test"}}.dump()}}}})
                            : line({{"type", "response_item"}, {"payload", {{"type", "function_call_output"}, {"call_id", id}}}});
    }
    QFile file(big);
    file.open(QIODevice::Append);
    qint64 written = 0;
    while (written < 100LL * 1024 * 1024)
        written += file.write(chunk);
    file.close();

    double worstHand = 0;
    double worstPoll = 0;
    int batches = 0;
    qsizetype messages = 0;
    for (;;) {
        const double before = threadSeconds();
        const QList<QByteArray> batch = follower.poll();
        worstPoll = std::max(worstPoll, threadSeconds() - before);
        if (batch.isEmpty())
            break;
        ++batches;
        messages += batch.size();
        // The main thread's share: each message read back as the store reads it.
        QElapsedTimer hand;
        hand.start();
        for (const QByteArray& message : batch) {
            const Json parsed = Json::parse(message.begin(), message.end(), nullptr, false);
            (void)parsed;
        }
        worstHand = std::max(worstHand, hand.nsecsElapsed() / 1e6);
    }
    {
        // Only events, through the centre's follower and its hand-over.
        QTemporaryDir other;
        const QString log = other.path() + "/.codex/sessions/2026/03/02/rollout.jsonl";
        QDir().mkpath(QFileInfo(log).path());
        append(log, meta(7));
        InMemoryDefaults defaults;
        SystemScheduler scheduler;
        AgentCenter center(nullptr, other.path(), QString(), QString(), defaults, scheduler);
        qint64 handed = 0;
        center.deliverCodexMessage = [&](const QByteArray& message) {
            const Json parsed = Json::parse(message.begin(), message.end(), nullptr, false);
            (void)parsed;
            ++handed;
        };
        center.refreshFollower(true);
        QThread::msleep(1500); // the first poll has taken the log's end
        QByteArray events;
        int n = 0;
        while (events.size() < 4 * 1024 * 1024) {
            const std::string id = "e" + std::to_string(n++);
            events += line({{"type", "response_item"},
                            {"payload", {{"type", "function_call"}, {"call_id", id}, {"name", "shell"},
                                         {"arguments", Json{{"cmd", "ls -la src"}}.dump()}}}});
            events += line({{"type", "response_item"}, {"payload", {{"type", "function_call_output"}, {"call_id", id}}}});
        }
        QFile file(log);
        file.open(QIODevice::Append);
        qint64 total = 0;
        qint64 expected = 0;
        while (total < 100LL * 1024 * 1024) {
            total += file.write(events);
            expected += 2 * n;
        }
        file.close();
        QElapsedTimer gap;
        gap.start();
        qint64 longest = 0;
        int over16 = 0;
        int ticks = 0;
        double longestBusy = 0; // the main thread's own processor time between two ticks
        double busySince = threadSeconds();
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longest = std::max(longest, gap.nsecsElapsed());
            over16 += gap.nsecsElapsed() > 16'000'000;
            ++ticks;
            longestBusy = std::max(longestBusy, threadSeconds() - busySince);
            busySince = threadSeconds();
            gap.restart();
            if (handed >= expected)
                app.quit();
        });
        tick.start();
        QElapsedTimer wall;
        wall.start();
        QTimer::singleShot(120'000, &app, &QCoreApplication::quit);
        app.exec();
        std::printf("100 MiB of events only, through the centre: %lld of %lld messages handed on in %.1f s;\n"
                    "  the main thread busy at most %.2f ms between two 1 ms ticks; the event loop held at most\n"
                    "  %.2f ms by the clock (%d of %d ticks over 16 ms late, with other programs running)\n",
                    static_cast<long long>(handed), static_cast<long long>(expected), wall.elapsed() / 1e3,
                    longestBusy * 1e3, longest / 1e6, over16, ticks);
    }
    std::printf("100 MiB appended: %d polls, %lld messages; a poll (off the main thread) at most %.1f ms;\n"
                "  the main thread's hand-over of one batch at most %.2f ms (parsing each message)\n",
                batches, static_cast<long long>(messages), worstPoll * 1e3, worstHand);
    return 0;
}
