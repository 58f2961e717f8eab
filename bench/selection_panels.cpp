// From the hot key to selection panels on screen: the still of the display
// read first, then the panel mapped, given the keyboard and pointer, and
// painted (the still, dimmed, with the guides and the hint). The goal is one
// 60 Hz frame (16.7 ms) at 1920 × 1080.
//
// Run under an X server of that size showing something busy:
//   Xvfb -displayfd 3 -screen 0 1920x1080x24 3>/tmp/d &
//   DISPLAY=:$(cat /tmp/d) build/bin/bench_selection_panels [--repeat N]

#include "busy_screen.h"
#include "screenshots/own_windows.h"
#include "screenshots/screen_selection_overlay.h"
#include "screenshots/selection_panel.h"
#include "screenshots/x11_screen_capturer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QScreen>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace pindle;

namespace {

// Notes when the first paint event reaches the watched object. An event filter runs before the
// object handles the event, so the time is the start of the paint, not its end.
class PaintWatch : public QObject
{
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !painted) {
            painted = true;
            paintAt = timer ? timer->nsecsElapsed() / 1e6 : 0;
        }
        // False passes the event on, so the panel still paints.
        return false;
    }
    bool painted = false;
    double paintAt = 0;
    // Borrowed from the run being timed; while it is null, a paint is recorded at 0.
    QElapsedTimer* timer = nullptr;
};

// Takes a copy, so sorting leaves the caller's samples in run order. An even count gives the upper
// of the two middle values: with 20 samples, v[10], the eleventh smallest.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int repeat = 20;
    const QStringList args = app.arguments();
    // A trailing --repeat without a value is ignored, and a value that is not a number parses as 0
    // and becomes 1. At least one run therefore happens, which the worst-case figure needs to have
    // an element to read.
    for (int i = 1; i + 1 < args.size(); ++i)
        if (args[i] == QLatin1String("--repeat"))
            repeat = std::max(1, args[i + 1].toInt());

    // Something busy on the screen behind the panels.
    QLabel background;
    background.setWindowFlags(Qt::FramelessWindowHint);
    background.setPixmap(QPixmap::fromImage(bench::busyScreen(QGuiApplication::primaryScreen()->size())));
    background.setGeometry(QGuiApplication::primaryScreen()->geometry());
    background.show();
    for (int i = 0; i < 20; ++i)
        app.processEvents();

    OwnWindows own;
    X11ScreenCapturer capturer(own);
    ScreenSelectionOverlay overlay(capturer);
    const QList<CaptureDisplay> displays = capturer.displays();

    std::vector<double> stills;
    std::vector<double> shown;
    std::vector<double> presentCall;
    std::vector<double> paintStarts;
    std::vector<double> repaints;
    std::vector<double> grabs;
    for (int i = 0; i < repeat; ++i) {
        // Timed by itself: the timer behind the total starts only after this still is taken.
        QElapsedTimer still;
        still.start();
        capturer.takeStills(displays);
        stills.push_back(still.nsecsElapsed() / 1e6);

        PaintWatch watch;
        bool answered = false;
        QElapsedTimer timer;
        timer.start();
        overlay.present(SelectionPurpose::area, displays, false, [&](ScreenSelectionOutcome) { answered = true; });
        presentCall.push_back(timer.nsecsElapsed() / 1e6);
        // The filter sees only paints delivered from here on, so the wait below depends on the
        // first paint coming through the event loop.
        watch.timer = &timer;
        overlay.panels().first()->installEventFilter(&watch);
        // -1 means not held yet; the loop then fills in the time once.
        double grabbedAt = overlay.holdsGrabs() ? timer.nsecsElapsed() / 1e6 : -1;
        // The paint and the grabs may come in either order, so the run goes on until both have
        // happened.
        while (!watch.painted || !overlay.holdsGrabs()) {
            app.processEvents(QEventLoop::WaitForMoreEvents);
            if (grabbedAt < 0 && overlay.holdsGrabs())
                grabbedAt = timer.nsecsElapsed() / 1e6;
        }
        grabs.push_back(grabbedAt);
        app.processEvents(); // the flush that follows the paint
        QGuiApplication::sync();
        shown.push_back(timer.nsecsElapsed() / 1e6);
        paintStarts.push_back(watch.paintAt);
        QElapsedTimer again;
        again.start();
        // repaint() paints at once instead of queueing an event, so no event loop pass is counted.
        overlay.panels().first()->repaint();
        QGuiApplication::sync();
        repaints.push_back(again.nsecsElapsed() / 1e6);
        overlay.handleKey(Qt::Key_Escape);
        // The callback writes to this run's local flag, so the run must not end before it has been
        // called.
        while (!answered)
            app.processEvents();
        // Lets events left over from closing run now, not inside the next run's timings.
        for (int k = 0; k < 5; ++k)
            app.processEvents();
    }
    const QSize size = QGuiApplication::primaryScreen()->size();
    std::printf("display %dx%d, %d runs\n", size.width(), size.height(), repeat);
    std::printf("still of the display: %.2f ms (median)\n", median(stills));
    std::printf("of which the call that reads the still and maps the panels: %.2f ms\n", median(presentCall));
    std::printf("the panel's paint starts at: %.2f ms\n", median(paintStarts));
    std::printf("the keyboard and pointer held at: %.2f ms\n", median(grabs));
    std::printf("a whole repaint, shown: %.2f ms\n", median(repaints));
    std::printf("hot key to panels painted and holding the input, still included: %.2f ms (median), %.2f ms (worst)\n",
                median(shown), *std::max_element(shown.begin(), shown.end()));
    return 0;
}
