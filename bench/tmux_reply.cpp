// How soon a typed reply shows in the agent's tmux pane: a private tmux
// server whose pane runs `cat`, a session pointing at that pane, and the
// time from sendReply to the reply in `tmux capture-pane` (polled every
// millisecond), plus how long sendReply itself holds the main thread.
//
//   build/bin/bench_tmux_reply [replies, default 20]

#include "agents/agent_center.h"
#include "platform/user_defaults.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace pindle;

namespace {

QByteArray tmux(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("tmux"), arguments);
    process.waitForFinished(5000);
    return process.readAllStandardOutput();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int replies = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    QTemporaryDir folder;
    qputenv("TMUX_TMPDIR", QFile::encodeName(folder.path()));
    qunsetenv("TMUX");
    tmux({"new-session", "-d", "-s", "bench", "-x", "200", "-y", "50", "cat"});
    const QList<QByteArray> pane = tmux({"display-message", "-p", "-t", "bench", "#{pane_tty} #{pane_pid}"}).trimmed().split(' ');
    if (pane.size() != 2) {
        std::printf("tmux did not start\n");
        return 1;
    }

    InMemoryDefaults defaults;
    SystemScheduler scheduler;
    AgentCenter center(nullptr, folder.path(), QString(), QString(), defaults, scheduler);
    center.activate = [](qint64) { return false; };
    // The agent's turn is over, in the bench's pane, as the relay reports it.
    const nlohmann::json stop{
        {"agent", "claude"},
        {"event", {{"hook_event_name", "Stop"}, {"session_id", "s"}}},
        {"host", {{"tty", pane.at(0).mid(5).toStdString()}, {"agentPid", pane.at(1).toInt()}}}};
    center.store().handle(QByteArray::fromStdString(stop.dump()), nullptr);

    std::vector<double> calls;
    std::vector<double> visible;
    for (int i = 0; i < replies; ++i) {
        const QString text = QStringLiteral("reply number %1").arg(i);
        QElapsedTimer timer;
        timer.start();
        if (!center.sendReply(text, QStringLiteral("s"))) {
            std::printf("reply %d was not typed\n", i);
            break;
        }
        calls.push_back(timer.nsecsElapsed() / 1e6);
        while (!QString::fromUtf8(tmux({"capture-pane", "-p", "-t", "bench"})).contains(text) && timer.elapsed() < 5000)
            QThread::msleep(1);
        visible.push_back(timer.nsecsElapsed() / 1e6);
    }
    tmux({"kill-server"});
    if (calls.empty())
        return 1;
    std::sort(calls.begin(), calls.end());
    std::sort(visible.begin(), visible.end());
    std::printf("sendReply through tmux: median %.1f ms, max %.1f ms on the main thread;\n"
                "  visible in the pane after median %.1f ms, max %.1f ms\n",
                calls[calls.size() / 2], calls.back(), visible[visible.size() / 2], visible.back());
    return 0;
}
