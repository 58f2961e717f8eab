// The notch workspace's view, painted offscreen as on screen, each paint a
// repaint of what a frame changes:
//
//   - expanded: the settled commands tab (goal p95 2 ms at 1×, 4 ms at 2×);
//   - expand: the frames of the grow while the content fades in, blurred
//     and shrunk (goal p95 5 ms at 1×, 8 ms at 2×), and every frame of the
//     grow until it rests (goal p95 4 ms at 1×, 6 ms at 2×);
//   - notice: a settled compact notice (goal p95 1.5 ms);
//   - tab switch: the switch and the first frame after it (goal p95 3 ms);
//   - keystroke: a letter in the search field to the tiles repainted, the
//     snapshot made anew on the way (goal p95 8 ms);
//   - and three checks: nothing is painted at rest, a live timer repaints
//     its own rectangle once a second, and 600 snapshots after the first
//     make no widget.
//
// Run pinned to two cores: taskset -c 0,1 env QT_QPA_PLATFORM=offscreen
//   build/bin/bench_workspace_views [--scale S] [--repeat N]

#include "support/notch_workspace_fixture.h"
#include "workspace/notch_search_field.h"
#include "workspace/notch_workspace_view.h"
#include "housing_paint.h"
#include "timings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>

#include <cstdio>

using namespace pindle;
using namespace pindle::testing;

namespace {

using Tab = NotchWorkspaceTab;

using bench::reportP95;

struct Bench : NotchWorkspaceFixture
{
    ManualFrameClock viewClock;
    QWidget window;
    std::unique_ptr<NotchWorkspaceView> view;

    Bench()
    {
        for (const char* id : {"screenshot", "pick-colour", "timer", "keep-awake", "speed-test", "settings", "tour",
                               "clipboard-history", "quick-notes"}) {
            Command c = command(QString::fromLatin1(id), [] { return CommandOutcome::closeNotepad(); });
            c.descriptor.title = QString::fromLatin1(id);
            commands.registerCommand(c, {});
        }
        model().setLayout({QSizeF(185, 32), 1920, 1048});
        window.resize(900, 760);
        view = std::make_unique<NotchWorkspaceView>(
            NotchWorkspaceView::Services{.model = model(),
                                         .perform = [this](const NotchWorkspaceAction& a) { c->perform(a); },
                                         .scheduler = scheduler,
                                         .clock = viewClock,
                                         .now = [this] { return now; }},
            &window);
        view->setGeometry(window.rect());
        view->keyCommand = [this](const OverlayKeyCommand& key) { return c->handleKeyCommand(key); };
        window.show();
        refresh();
    }
    void refresh() { view->setData(c->makeData()); }
    void tick()
    {
        now += 1.0 / 60;
        scheduler.advance(std::chrono::milliseconds(17));
        clock.tick(now);
        viewClock.tick(now);
    }
    void run(double seconds)
    {
        for (double end = now + seconds; now < end - 1e-9;) {
            tick();
            refresh();
            QCoreApplication::processEvents();
        }
    }
    // The time of one paint of the housing's rectangle, in milliseconds:
    // the view's own painting, into a picture as its backing store is.
    double paint()
    {
        return bench::paintHousing(*view, canvas);
    }
    QImage canvas;
};

} // namespace

int main(int argc, char** argv)
{
    double scale = 1;
    int repeat = 300;
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--scale") == 0)
            scale = QByteArray(argv[++i]).toDouble();
        else if (qstrcmp(argv[i], "--repeat") == 0)
            repeat = QByteArray(argv[++i]).toInt();
    }
    qputenv("QT_SCALE_FACTOR", QByteArray::number(scale));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Bench b;
    std::printf("scale %.2f\n", scale);
    bool ok = true;
    const double big = scale >= 2 ? 2 : 1; // the goals at 2× are the larger ones

    b.model().expandToTab(Tab::commands);
    b.run(1.5);
    for (int i = 0; i < 20; ++i)
        b.paint();
    QList<double> times;
    for (int i = 0; i < repeat; ++i)
        times << b.paint();
    ok = reportP95("expanded commands tab", times, big > 1 ? 4 : 2) && ok;

    times.clear();
    for (int round = 0; round < std::max(4, repeat / 20); ++round) {
        b.model().collapse();
        b.run(1.5);
        b.model().expandToTab(Tab::commands);
        for (int frame = 0; frame < 60; ++frame) {
            b.tick();
            b.refresh();
            const NotchWorkspaceFrame& f = b.model().animator().frame();
            if (f.content <= 0 || f.content >= 0.999)
                continue;
            times << b.paint();
        }
        b.run(1);
    }
    ok = reportP95("expand frames, materializing", times, big > 1 ? 8 : 5) && ok;

    // The whole grow, the frames after the content settled included: the
    // housing overshoots and comes back while what it shows stays.
    times.clear();
    for (int round = 0; round < std::max(4, repeat / 20); ++round) {
        b.model().collapse();
        b.run(1.5);
        b.model().expandToTab(Tab::commands);
        for (int frame = 0; frame < 60 && b.clock.isRunning(); ++frame) {
            b.tick();
            b.refresh();
            if (b.model().animator().frame().content > 0)
                times << b.paint();
        }
        b.run(1);
    }
    ok = reportP95("expand frames, the whole grow", times, big > 1 ? 6 : 4) && ok;

    times.clear();
    for (int i = 0; i < repeat; ++i) {
        QElapsedTimer timer;
        timer.start();
        b.model().stepTab(1);
        b.tick();
        b.refresh();
        const double switched = bench::milliseconds(timer);
        times << switched + b.paint();
        b.run(0.5);
    }
    ok = reportP95("tab switch", times, 3) && ok;

    b.model().selectTab(Tab::commands);
    b.run(1.5);
    times.clear();
    NotchSearchField& field = *b.view->commandSearchField();
    field.setFocus();
    const QString letters = QStringLiteral("screenshotpickcolour");
    for (int i = 0; i < repeat; ++i) {
        if (field.text().size() >= 6) {
            field.clear();
            b.model().setCommandQuery({});
            b.refresh();
            b.run(0.6);
        }
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, letters.mid(i % letters.size(), 1));
        QElapsedTimer timer;
        timer.start();
        QCoreApplication::sendEvent(&field, &press);
        b.refresh();
        const double typed = bench::milliseconds(timer);
        times << typed + b.paint();
    }
    ok = reportP95("search keystroke", times, 8) && ok;

    b.model().collapse();
    b.run(1.5);
    b.model().showNotice(NotchWorkspaceNotice::copied(ClipKind::text, QStringLiteral("Quarterly numbers, final")));
    b.run(0.8);
    times.clear();
    for (int i = 0; i < repeat; ++i)
        times << b.paint();
    ok = reportP95("compact notice", times, 1.5) && ok;

    b.model().collapse();
    b.run(4);
    QCoreApplication::processEvents();
    const int paints = b.view->paintCount();
    b.run(3);
    QCoreApplication::processEvents();
    const bool quiet = b.view->paintCount() == paints && !b.viewClock.isRunning() && !b.clock.isRunning();
    std::printf("%-30s %d paints in 3 s, clocks %s (goal none)\n", "at rest", b.view->paintCount() - paints,
                b.viewClock.isRunning() || b.clock.isRunning() ? "running" : "stopped");
    ok = quiet && ok;

    b.model().setLiveActivity(NotchLiveActivity{NotchLiveActivity::Timer{QDateTime::currentDateTime().addSecs(600)}});
    b.run(1);
    QCoreApplication::processEvents();
    int livePaints = 0;
    QRect liveArea;
    for (int frame = 0; frame < 180; ++frame) {
        const int before = b.view->paintCount();
        b.tick();
        QCoreApplication::processEvents();
        if (b.view->paintCount() != before)
            ++livePaints, liveArea |= b.view->lastPaintRegion().boundingRect();
    }
    const bool ownRect = b.view->liveActivityRect().toAlignedRect().adjusted(-2, -2, 2, 2).contains(liveArea);
    std::printf("%-30s %d paints in 3 s of %dx%d points, %s (goal 3, its own text)\n", "live timer", livePaints,
                liveArea.width(), liveArea.height(), ownRect ? "inside its rectangle" : "OUTSIDE its rectangle");
    ok = ownRect && livePaints >= 2 && livePaints <= 4 && ok;
    b.model().setLiveActivity(std::nullopt);

    b.model().expandToTab(Tab::commands);
    b.run(1.5);
    const qsizetype widgets = b.view->findChildren<QObject*>().size();
    for (int i = 0; i < 600; ++i) {
        b.model().setCommandIndex(i % 4);
        b.refresh();
        if (i % 50 == 0)
            b.run(1.0 / 60);
    }
    const qsizetype made = b.view->findChildren<QObject*>().size() - widgets;
    std::printf("%-30s %lld objects made (goal none)\n", "600 snapshots", static_cast<long long>(made));
    ok = made == 0 && ok;
    return ok ? 0 : 1;
}
