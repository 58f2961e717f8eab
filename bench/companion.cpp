// How quickly the companion answers and what it costs, on a real X display,
// with the real overlay panel and command paper (not the whole application):
//   - hot key to the first frame with the mascot in it: the first show (the
//     panel and its paper are made then) and later shows;
//   - what a frame costs (painting and handing it to the display) while the
//     mascot wakes and while it hands out and folds away its paper: median,
//     95th percentile, the largest, and whether any frame repainted the whole
//     display;
//   - a keystroke typed into the command paper to the repaint that shows it;
//   - awake and still: frames painted and processor time over a while;
//   - the resident memory the first show adds, and the first paper.
//
// Run under a bare X server, at 1× and at 2×:
//   Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>display &
//   DISPLAY=:$(cat display) build/bin/bench_companion [--idle-seconds 20]
//   DISPLAY=:$(cat display) QT_SCALE_FACTOR=2 build/bin/bench_companion

#include "character/display_link_clock.h"
#include "commands/command_registry.h"
#include "companion/companion_controller.h"
#include "companion/companion_paper.h"
#include "companion/companion_view.h"
#include "companion/notch_overlay_panel.h"
#include "platform/scheduler.h"
#include "platform/user_defaults.h"
#include "screenshots/recent_captures.h"
#include "settings/app_settings.h"
#include "system/resting_position_store.h"

#include "event_loop_waits.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace pindle;
using bench::runFor;
using bench::runUntil;

namespace {

struct Frame
{
    double startMs = 0;
    double costMs = 0;
    QRegion painted; // window coordinates
    bool withMascot = false;
};

// Watches the panel's window: each expose or update request is one frame
// (its widgets painted and the result handed to the display); it is timed
// by handling it from here.
class FrameProbe : public QObject
{
public:
    explicit FrameProbe(QElapsedTimer& clock) : clock_(clock) { qApp->installEventFilter(this); }
    ~FrameProbe() override { qApp->removeEventFilter(this); }

    NotchOverlayPanel* panel = nullptr;
    CharacterAnimator* animator = nullptr;
    std::vector<Frame> frames;
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!panel || inside_)
            return recordPaint(watched, event);
        QWidget* window = panel->window();
        // Widgets ask their window for an update; the window system exposes.
        if ((watched != window && watched != window->windowHandle())
            || (event->type() != QEvent::UpdateRequest && event->type() != QEvent::Expose))
            return false;
        Frame frame;
        frame.startMs = clock_.nsecsElapsed() / 1e6;
        painting_ = QRegion();
        inside_ = true;
        QCoreApplication::sendEvent(watched, event);
        inside_ = false;
        frame.costMs = clock_.nsecsElapsed() / 1e6 - frame.startMs;
        if (painting_.isEmpty())
            return true;
        frame.painted = painting_;
        const CompanionView& view = panel->view();
        QRectF mascot = CompanionView::mascotBounds(animator->pose(), view.displayedCharacterCenter());
        mascot.setTop(std::max(mascot.top(), CompanionView::topClipHeight(view.scene())));
        frame.withMascot = mascot.isValid() && painting_.intersects(mascot.toAlignedRect());
        frames.push_back(frame);
        return true;
    }

private:
    bool recordPaint(QObject* watched, QEvent* event)
    {
        if (event->type() != QEvent::Paint || !panel)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || widget->window() != panel->window())
            return false;
        ++paints;
        painting_ += static_cast<QPaintEvent*>(event)->region().translated(widget->mapTo(panel->window(), QPoint()));
        return false;
    }

    QElapsedTimer& clock_;
    QRegion painting_;
    bool inside_ = false;
};

double percentile(std::vector<double> samples, double p)
{
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    return samples[std::min(samples.size() - 1, size_t(double(samples.size()) * p))];
}

double residentMiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double processorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

Command command(const QString& id, const QString& title)
{
    Command c;
    c.descriptor.id = CommandID(id);
    c.descriptor.title = title;
    c.run = [](CommandInvocation) { return CommandOutcome::showNote(QStringLiteral("Done.")); };
    return c;
}

struct FrameFigures
{
    int count = 0;
    double median = 0;
    double p95 = 0;
    double largest = 0;
    int wholeDisplay = 0;
};

FrameFigures figuresOf(const std::vector<Frame>& frames, size_t from, QSize display)
{
    FrameFigures f;
    std::vector<double> costs;
    for (size_t i = from; i < frames.size(); ++i) {
        costs.push_back(frames[i].costMs);
        f.largest = std::max(f.largest, frames[i].costMs);
        if (frames[i].painted.boundingRect().contains(QRect(QPoint(), display)))
            ++f.wholeDisplay;
    }
    f.count = int(costs.size());
    f.median = percentile(costs, 0.5);
    f.p95 = percentile(costs, 0.95);
    return f;
}

void print(const char* what, const FrameFigures& f)
{
    std::printf("%-34s %4d frames  median %6.2f ms  p95 %6.2f ms  largest %6.2f ms  whole display %d\n", what,
                f.count, f.median, f.p95, f.largest, f.wholeDisplay);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    setvbuf(stdout, nullptr, _IOLBF, 0);
    int idleSeconds = 20;
    const QStringList arguments = app.arguments();
    if (const qsizetype i = arguments.indexOf(QStringLiteral("--idle-seconds")); i >= 0 && i + 1 < arguments.size())
        idleSeconds = arguments.at(i + 1).toInt();
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::fprintf(stderr, "Needs an X display (run under Xvfb).\n");
        return 1;
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    std::printf("display %dx%d points at %.1fx\n", screen->geometry().width(), screen->geometry().height(),
                screen->devicePixelRatio());

    InMemoryDefaults defaults;
    AppSettings settings{defaults};
    CommandRegistry commands;
    static const char* names[] = {"Timer",         "Keep Awake",   "Clipboard History", "Screenshot", "Read Text",
                                  "Quick Notes",   "File Shelf",   "Prompter",          "Color Picker",
                                  "Speed Test",    "Annotate",     "Agents"};
    for (const char* name : names)
        commands.registerCommand(command(QString::fromLatin1(name).toLower().replace(u' ', u'-'), QString::fromLatin1(name)));
    RecentCaptures recent;
    RestingPositionStore resting{defaults};
    SystemScheduler scheduler;
    DisplayLinkClock frameClock(screen);

    QElapsedTimer clock;
    clock.start();
    FrameProbe probe(clock);
    CompanionPaper* companionPaper = nullptr;

    CompanionController::Services services{settings, commands, recent, resting, scheduler, frameClock, {}};
    // The panel is made on first use and its paper when it first comes out,
    // as in the program.
    services.panelFactory = [&](CharacterAnimator& animator) -> std::unique_ptr<CompanionPanel> {
        auto panel = std::make_unique<NotchOverlayPanel>(animator);
        companionPaper->attachWhenOut(*panel);
        probe.panel = panel.get();
        probe.animator = &animator;
        // Events still come at the end, after the panel is gone.
        QObject::connect(panel.get(), &QObject::destroyed, [&probe] {
            probe.panel = nullptr;
            probe.animator = nullptr;
        });
        return panel;
    };
    CompanionController controller(std::move(services));
    CompanionPaper paper(controller, settings, scheduler);
    companionPaper = &paper;
    runFor(300);

    // Asleep: hidden, nothing moving; awake: the choreography played out
    // (the clock may keep running for blinks and the gaze).
    auto settled = [&] { return !frameClock.isRunning() || !controller.animator().player(); };
    auto firstFrame = [&](size_t from) -> double {
        return probe.frames.size() > from ? probe.frames[from].startMs + probe.frames[from].costMs : -1;
    };
    auto firstFrameWithMascot = [&](size_t from) -> double {
        for (size_t i = from; i < probe.frames.size(); ++i)
            if (probe.frames[i].withMascot)
                return probe.frames[i].startMs + probe.frames[i].costMs;
        return -1;
    };

    // First show.
    const double residentBefore = residentMiB();
    size_t from = probe.frames.size();
    double pressed = clock.nsecsElapsed() / 1e6;
    controller.toggleAwake();
    if (!runUntil([&] { return firstFrameWithMascot(from) >= 0; }, 5000)) {
        std::fprintf(stderr, "The mascot never showed (%zu frames, state %d, panel %s).\n", probe.frames.size() - from,
                     int(controller.state()), probe.panel && probe.panel->isShown() ? "shown" : "not shown");
        return 1;
    }
    const double firstShow = firstFrameWithMascot(from) - pressed;
    const double firstShowResponse = firstFrame(from) - pressed;
    runUntil([&] { return controller.state() == CompanionState::idle && settled(); }, 10000);
    const QSize display = probe.panel->window()->size();
    const FrameFigures firstWake = figuresOf(probe.frames, from, display);
    runFor(500);
    const double residentAfter = residentMiB();

    // Later shows: asleep again, then the hot key.
    std::vector<double> laterShows;
    std::vector<double> laterResponses;
    std::vector<Frame> wakeFrames;
    for (int i = 0; i < 5; ++i) {
        controller.toggleAwake();
        runUntil([&] { return controller.state() == CompanionState::sleeping && settled(); }, 10000);
        runFor(200);
        from = probe.frames.size();
        pressed = clock.nsecsElapsed() / 1e6;
        controller.toggleAwake();
        runUntil([&] { return firstFrameWithMascot(from) >= 0; }, 5000);
        laterShows.push_back(firstFrameWithMascot(from) - pressed);
        laterResponses.push_back(firstFrame(from) - pressed);
        runUntil([&] { return controller.state() == CompanionState::idle && settled(); }, 10000);
        wakeFrames.insert(wakeFrames.end(), probe.frames.begin() + long(from), probe.frames.end());
    }

    // Delivery: the command paper comes out, then folds away.
    from = probe.frames.size();
    const double residentBeforePaper = residentMiB();
    controller.openCommandPaper();
    runUntil([&] { return controller.state() == CompanionState::notepad && settled(); }, 10000);
    runFor(300);
    const double residentAfterPaper = residentMiB();
    const FrameFigures delivery = figuresOf(probe.frames, from, display);

    // Keystrokes into the search field, each to its repaint.
    std::vector<double> keystrokes;
    const QString typed = QStringLiteral("timer");
    QWindow* window = probe.panel->window()->windowHandle();
    for (int round = 0; round < 6; ++round) {
        for (int i = 0; i <= typed.size(); ++i) {
            const bool erase = i == typed.size();
            const int key = erase ? Qt::Key_Backspace : Qt::Key_A + (typed.at(i).unicode() - u'a');
            const QString text = erase ? QString() : typed.mid(i, 1);
            for (int j = 0; j < (erase ? typed.size() : 1); ++j) {
                from = probe.frames.size();
                const QString before = controller.notepad().query();
                pressed = clock.nsecsElapsed() / 1e6;
                QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
                QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
                if (!runUntil([&] { return probe.frames.size() > from && controller.notepad().query() != before; },
                              2000)) {
                    std::fprintf(stderr, "A keystroke did not reach the command paper.\n");
                    return 1;
                }
                keystrokes.push_back(probe.frames[from].startMs + probe.frames[from].costMs - pressed);
                runFor(30);
            }
        }
    }
    runFor(300);

    from = probe.frames.size();
    QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
    runUntil([&] { return controller.state() == CompanionState::idle && settled(); }, 10000);
    const FrameFigures folding = figuresOf(probe.frames, from, display);

    // Awake and still.
    runFor(1000);
    from = probe.frames.size();
    const int paintsBefore = probe.paints;
    const double processorBefore = processorSeconds();
    QElapsedTimer still;
    still.start();
    runFor(idleSeconds * 1000);
    const double processorShare = (processorSeconds() - processorBefore) / (double(still.elapsed()) / 1000.0);
    const size_t stillFrames = probe.frames.size() - from;
    const int stillPaints = probe.paints - paintsBefore;

    // While it stirs the mascot is hidden under the top band: the first
    // frame answers the key, the mascot shows once it comes out.
    std::printf("hot key to the first frame: first show %.2f ms; later shows median %.2f ms, largest %.2f ms\n",
                firstShowResponse, percentile(laterResponses, 0.5),
                *std::max_element(laterResponses.begin(), laterResponses.end()));
    std::printf("hot key to the first frame with the mascot out: first show %.2f ms; later shows median %.2f ms, "
                "largest %.2f ms\n",
                firstShow, percentile(laterShows, 0.5), *std::max_element(laterShows.begin(), laterShows.end()));
    print("first wake", firstWake);
    std::vector<Frame> all = wakeFrames;
    print("later wakes", figuresOf(all, 0, display));
    print("paper handed out", delivery);
    print("paper folded away", folding);
    std::printf("keystroke to repaint: median %.2f ms, p95 %.2f ms, largest %.2f ms (%zu keys)\n",
                percentile(keystrokes, 0.5), percentile(keystrokes, 0.95),
                *std::max_element(keystrokes.begin(), keystrokes.end()), keystrokes.size());
    std::printf("awake and still for %d s: %zu frames, %d widget paints, processor %.3f %%\n", idleSeconds,
                stillFrames, stillPaints, processorShare * 100);
    std::printf("resident memory added by the first paper (made as it first comes out): %.1f MiB\n",
                residentAfterPaper - residentBeforePaper);
    std::printf("resident memory added by the first show: %.1f MiB (%.1f to %.1f)\n", residentAfter - residentBefore,
                residentBefore, residentAfter);
    return 0;
}
