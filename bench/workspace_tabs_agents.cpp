// The captures and agents tabs' tools, each snapshot laid out and painted
// offscreen as the workspace view paints them:
//
//   - captures: 12 captures with thumbnails, snapshot to painted frame
//     (goal p95 4 ms), at 1× and 2×;
//   - agents: 7 sessions of 200 steps, as cards and with one open, and the
//     open one asking to run a 100-line command (goal p95 4 ms);
//   - a tab switch: the first snapshot and frame of a tool just shown
//     (goal p95 16 ms);
//   - and a check: a hidden agents tab runs no timer.
//
// Run pinned to two cores: taskset -c 0,1 env QT_QPA_PLATFORM=offscreen
//   build/bin/bench_workspace_tabs_agents [--scale S] [--repeat N]

#include "support/fake_notch_tool_host.h"
#include "agents_data.h"
#include "timings.h"
#include "workspace/notch_agents_tool.h"
#include "workspace/notch_captures_tool.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>

#include <cstdio>

using namespace pindle;
using namespace pindle::testing;

namespace {

const QSizeF toolSize(720, 150);

using bench::reportP95;

NotchWorkspaceData captures()
{
    NotchWorkspaceData data;
    for (int i = 0; i < 12; ++i) {
        const QUuid id = QUuid::createUuid();
        data.captures << NotchCapture{id, CaptureMode(i % 4), 2880, 1800, QDateTime::currentDateTime().addSecs(-i * 70)};
        QImage thumbnail(288, 180, QImage::Format_RGB32);
        thumbnail.fill(QColor::fromHsv(i * 30, 80, 220));
        data.images.insert(id, thumbnail);
    }
    return data;
}

// Snapshot to painted frame, `repeat` times.
QList<double> frames(NotchToolTab& tool, const NotchWorkspaceData& data, qreal scale, int repeat)
{
    QImage image((toolSize * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    QList<double> ms;
    for (int i = 0; i < repeat; ++i) {
        image.fill(Qt::black);
        QElapsedTimer timer;
        timer.start();
        NotchWorkspaceData copy = data; // a fresh snapshot, as the controller makes one
        tool.update(copy, toolSize);
        QPainter painter(&image);
        tool.paint(painter, 0);
        painter.end();
        ms << bench::milliseconds(timer);
    }
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    qreal scale = 1;
    int repeat = 300;
    const QStringList arguments = app.arguments();
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--scale"))
            scale = arguments[i + 1].toDouble();
        else if (arguments[i] == QLatin1String("--repeat"))
            repeat = arguments[i + 1].toInt();
    }
    bool ok = true;

    FakeNotchToolHost host;
    NotchCapturesTool capturesTool(host);
    capturesTool.setShown(true);
    ok &= reportP95("captures, 12, snapshot to frame", frames(capturesTool, captures(), scale, repeat), 4);

    NotchAgentsTool agentsTool(host);
    agentsTool.setShown(true);
    ok &= reportP95("agents, 7 × 200 steps, cards", frames(agentsTool, bench::agentsData(false), scale, repeat), 4);
    const NotchWorkspaceData asking = bench::agentsData(true);
    agentsTool.update(asking, toolSize);
    if (const NotchAgentsTool::Spot* card = agentsTool.spot(QStringLiteral("agents.card.6")))
        card->press();
    ok &= reportP95("agents, open, 100-line request", frames(agentsTool, asking, scale, repeat), 4);

    QList<double> switches;
    for (int i = 0; i < std::max(1, repeat / 10); ++i) {
        FakeNotchToolHost fresh;
        QElapsedTimer timer;
        timer.start();
        NotchAgentsTool tool(fresh);
        tool.setShown(true);
        const QList<double> first = frames(tool, asking, scale, 1);
        switches << bench::milliseconds(timer);
        (void)first;
    }
    ok &= reportP95("agents, tab switch to first frame", switches, 16);

    agentsTool.setShown(false);
    const bool quiet = !agentsTool.isTicking() && !agentsTool.isRefreshingUsage();
    std::printf("hidden agents tab runs no timer: %s\n", quiet ? "yes" : "NO");
    ok &= quiet;
    return ok ? 0 : 1;
}
