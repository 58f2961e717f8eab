// The living notch on a real X display, its surfaces built, over the
// workspace's real controller and model on the test suite's fakes:
//   - a click on the pill to the first frame of the growing workspace;
//   - the expand, frame by frame: what each frame cost the main thread (the
//     clocks' ticks, layout and window shape updates, the paint handed to
//     the display) and how many frames a second reached the display;
//   - the pointer coming to rest on the pill to the first frame of the peek;
//   - a recorded copy to the first frame of its notice;
//   - at rest: whether any frame clock runs, wakeups and processor time with
//     the notch on and with it off, and processor time while another
//     program moves the pointer about;
//   - the resident memory a surface adds, resting and once it has opened.
// With --memory it measures memory alone, step by step, on two surfaces:
// the screen is split into a left and a right display (give it room for two
// workspaces: 2560 points wide), and the workspace opens on the left one,
// closes, opens there again, then opens on the right one. What the second
// surface adds is what each further surface costs; what the first open
// leaves behind after closing is paid once (fonts, glyphs, the tabs' tools,
// which move between surfaces), and less of it once it has rested closed
// half a minute.
// The workspace runs on the frame clock of the screen that hosts it, as the
// notch there does.
//
// The pointer is moved about as a hand moves it, through XTest (a child of
// this benchmark), so the server reports raw motion; xdotool's mousemove
// warps the pointer, which raw motion does not report. With --floor it
// measures only a bare program that hears of every raw motion, under the
// same mover: the least a program can spend on following the pointer.
//
// Run under a bare X server, at 1× and at 2× (at 2× the screen needs twice
// the pixels, or the open workspace does not fit on it):
//   Xvfb :72 -screen 0 1280x800x24 -nolisten tcp &
//   DISPLAY=:72 build/bin/bench_living_notch_x11 [--repeat N] [--idle-seconds S] [--no-pointer-monitor]
//       [--moving-only | --floor] [--expand-only] [--frames] [--only copy [--trace]]
//   Xvfb :74 -screen 0 2560x1600x24 -nolisten tcp &
//   DISPLAY=:74 QT_SCALE_FACTOR=2 build/bin/bench_living_notch_x11
//   Xvfb :73 -screen 0 5120x1600x24 -nolisten tcp &
//   DISPLAY=:73 QT_SCALE_FACTOR=2 build/bin/bench_living_notch_x11 --memory

#include "character/frame_clock_fan_out.h"
#include "livingnotch/living_notch_controller.h"
#include "livingnotch/living_notch_live_view.h"
#include "livingnotch/living_notch_model.h"
#include "livingnotch/living_notch_panel.h"
#include "platform/desktop_coordinates.h"
#include "platform/scheduler.h"
#include "platform/x11_pointer_motion_watcher.h"
#include "support/fake_living_notch_companion.h"
#include "support/x11_fake_pointer.h"
#include "system/pointer_monitor.h"
#include "event_loop_waits.h"
#include "timings.h"
#include "paper/materialize.h"
#include "workspace/notch_housing_view.h"
#include "workspace/notch_workspace_view.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <numeric>

using namespace pindle;
using bench::runFor;
using bench::runUntil;

namespace {

QElapsedTimer wall;

double nowMs()
{
    return double(wall.nsecsElapsed()) / 1e6;
}

// The processor time this thread has had: on a busy machine a frame's wall
// time also holds the time others ran on its core.
double threadProcessorMs()
{
    timespec time{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return double(time.tv_sec) * 1e3 + double(time.tv_nsec) / 1e6;
}

// Times the main thread's work: every event handled from the event loop
// adds to the frame in the making, and the host panel's repaint (its update
// request or expose) that paints closes that frame.
class BenchApplication final : public QApplication
{
public:
    using QApplication::QApplication;

    QWidget* window = nullptr;
    std::function<void(double busyMs, double endMs)> onFrame;

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (depth_ > 0) {
            if (event->type() == QEvent::Paint)
                painted_ = true;
            if (timeline && event->type() == QEvent::Paint) {
                const char* name = receiver->metaObject()->className();
                const double start = nowMs();
                const bool result = QApplication::notify(receiver, event);
                timeline->append({start, nowMs(), QStringLiteral("  paint %1").arg(QString::fromLatin1(name))});
                return result;
            }
            if (!breakdown || event->type() != QEvent::Paint)
                return QApplication::notify(receiver, event);
            const char* name = receiver->metaObject()->className();
            const double start = nowMs();
            const bool result = QApplication::notify(receiver, event);
            paintBy[QString::fromLatin1(name)] += nowMs() - start;
            return result;
        }
        ++depth_;
        // Named first: a single-shot timer goes with its own event.
        const char* className = tracing || timeline ? receiver->metaObject()->className() : nullptr;
        const QEvent::Type type = event->type();
        const double start = nowMs();
        const double processorStart = threadProcessorMs();
        const bool result = QApplication::notify(receiver, event);
        const double end = nowMs();
        processor_ += threadProcessorMs() - processorStart;
        --depth_;
        busy_ += end - start;
        if (timeline)
            timeline->append({start, end,
                              QStringLiteral("%1 event %2").arg(QString::fromLatin1(className ? className : "?")).arg(int(type))});
        if (tracing) {
            QString what = QString::fromLatin1(className);
            if (type == QEvent::Timer)
                what += QStringLiteral(" timer");
            else
                what += QStringLiteral(" event %1").arg(int(type));
            ++seen[what];
        }
        if (breakdown && frameStarted_)
            (type == QEvent::UpdateRequest || type == QEvent::Expose ? paintMs_ : otherMs_) += end - start;
        // A window repaint that painted nothing is no frame: a growing
        // window shape makes the server send an expose after each frame,
        // which only copies pixels already painted. Its little work goes
        // with the next frame.
        const bool repaint = type == QEvent::UpdateRequest || type == QEvent::Expose;
        if (window && repaint && (receiver == window || receiver == window->windowHandle()) && painted_) {
            frameProcessorMs = processor_;
            if (onFrame)
                onFrame(busy_, end);
            busy_ = 0;
            processor_ = 0;
        }
        if (repaint)
            painted_ = false;
        return result;
    }

    void resetBusy() { busy_ = 0; processor_ = 0; }
    // The main thread's processor time in the frame just closed.
    double frameProcessorMs = 0;

    // Every event handled, with when it started and ended, while set.
    struct Handled
    {
        double start;
        double end;
        QString what;
    };
    QList<Handled>* timeline = nullptr;

    // What the main thread handled from the event loop, while tracing.
    bool tracing = false;
    QHash<QString, int> seen;
    bool breakdown = false;
    bool frameStarted_ = true;
    double paintMs_ = 0;
    double otherMs_ = 0;
    QHash<QString, double> paintBy;

private:
    int depth_ = 0;
    double busy_ = 0;
    double processor_ = 0;
    bool painted_ = false;
};

// The process's memory by kind, in MiB: anonymous (the heap, images),
// shared (the windows' backing stores, handed to the server through shared
// memory) and mapped files (libraries, fonts).
struct MemoryKinds
{
    double resident = 0;
    double anonymous = 0;
    double shared = 0;
    double files = 0;
    // What the heap holds in use: the rest of `anonymous` is freed memory
    // the allocator keeps for later.
    double heapInUse = 0;
};

MemoryKinds memoryKinds()
{
    MemoryKinds kinds;
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return kinds;
    for (const QByteArray& line : status.readAll().split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() < 2)
            continue;
        const double mib = parts.at(1).toDouble() / 1024.0;
        if (parts.first() == "VmRSS:")
            kinds.resident = mib;
        else if (parts.first() == "RssAnon:")
            kinds.anonymous = mib;
        else if (parts.first() == "RssShmem:")
            kinds.shared = mib;
        else if (parts.first() == "RssFile:")
            kinds.files = mib;
    }
    const struct mallinfo2 heap = mallinfo2();
    kinds.heapInUse = double(heap.uordblks + heap.hblkhd) / (1024.0 * 1024.0);
    return kinds;
}

// The shared memory segments mapped now (the windows' backing stores,
// handed to the server), each by its size and what of it is resident, in
// MiB. Read through a fixed buffer: the heap is being measured.
QString sharedSegments()
{
    FILE* maps = std::fopen("/proc/self/smaps", "r");
    if (!maps)
        return {};
    QString found;
    char line[512];
    bool shared = false;
    long sizeKiB = 0;
    while (std::fgets(line, sizeof line, maps)) {
        unsigned long from = 0;
        unsigned long to = 0;
        char permissions[8] = {};
        if (std::sscanf(line, "%lx-%lx %7s", &from, &to, permissions) == 3) {
            // A shared writable mapping of no library: a memfd or SysV
            // segment.
            shared = permissions[3] == 's' && permissions[1] == 'w' && !std::strstr(line, ".so");
            continue;
        }
        long kiB = 0;
        if (shared && std::sscanf(line, "Size: %ld kB", &kiB) == 1)
            sizeKiB = kiB;
        else if (shared && std::sscanf(line, "Rss: %ld kB", &kiB) == 1)
            found += QStringLiteral("%1%2 (resident %3)")
                         .arg(found.isEmpty() ? QString() : QStringLiteral(", "))
                         .arg(double(sizeKiB) / 1024, 0, 'f', 2)
                         .arg(double(kiB) / 1024, 0, 'f', 2);
    }
    std::fclose(maps);
    return found;
}

double processorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Context switches of every thread of this process, those that ended too:
// how often it woke.
qint64 wakeups()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_nvcsw + usage.ru_nivcsw);
}

void line(const char* what, const QList<double>& ms, double goal, const char* unit = "ms")
{
    std::printf("%-44s median %7.2f %s  p95 %7.2f %s  worst %7.2f %s  (%lld runs; goal %.1f %s)%s\n", what,
                bench::median(ms), unit, bench::percentile(ms, 0.95), unit, bench::worst(ms), unit,
                static_cast<long long>(ms.size()), goal, unit, bench::percentile(ms, 0.95) <= goal ? "" : "  OVER");
}

// The kinds of event the main thread handled most often.
void printMostHandled(const QHash<QString, int>& seen, qsizetype count, const char* when)
{
    QList<std::pair<int, QString>> top;
    for (auto it = seen.cbegin(); it != seen.cend(); ++it)
        top.append({it.value(), it.key()});
    std::sort(top.begin(), top.end(), std::greater<>());
    for (qsizetype i = 0; i < std::min(count, top.size()); ++i)
        std::printf("  %s, handled %5d x %s\n", when, top[i].first, qPrintable(top[i].second));
}

} // namespace

namespace {

const QString rightSuffix = QStringLiteral("-right");

// The first screen as one display, or as two side by side.
QList<NotchDisplay> splitDisplays(bool two)
{
    QList<NotchDisplay> displays = NotchDisplay::currentDisplays();
    if (displays.isEmpty())
        return displays;
    NotchDisplay left = displays.first();
    const NotchDisplay whole = left;
    if (!two)
        return {left};
    const double middle = whole.frame.x + whole.frame.width / 2;
    NotchDisplay right = whole;
    right.id += rightSuffix;
    right.name += rightSuffix;
    right.isBuiltIn = false;
    left.frame.width = middle - whole.frame.x;
    left.visibleFrame.width = std::max(0.0, middle - whole.visibleFrame.x);
    right.frame.x = middle;
    right.frame.width = whole.frame.maxX() - middle;
    right.visibleFrame.x = std::max(middle, whole.visibleFrame.x);
    right.visibleFrame.width = whole.visibleFrame.maxX() - right.visibleFrame.x;
    return {left, right};
}

// Bytes of a window's backing store: its size in device pixels, 4 bytes each.
double backingMiB(const QWidget* window)
{
    const QSize pixels = window->size() * window->devicePixelRatioF();
    return double(pixels.width()) * pixels.height() * 4 / (1024.0 * 1024.0);
}

int measureMemory(BenchApplication& app, LivingNotchController& notch, testing::NotchWorkspaceFixture& w,
                  bool& twoDisplays)
{
    const qreal ratio = app.primaryScreen()->devicePixelRatio();
    testing::FakePointer pointer;
    MemoryKinds start = memoryKinds();
    MemoryKinds last = start;
    const auto step = [&](const char* what) {
        const MemoryKinds now = memoryKinds();
        std::printf("  %-34s resident %+7.2f (from start %+7.2f) MiB: heap %+6.2f (in use %+6.2f)  shared %+6.2f  "
                    "files %+6.2f\n",
                    what, now.resident - last.resident, now.resident - start.resident, now.anonymous - last.anonymous,
                    now.heapInUse - last.heapInUse, now.shared - last.shared, now.files - last.files);
        for (const auto& surface : notch.surfaces()) {
            const QWidget* window = surface->panel->window();
            const NotchWorkspaceView* view = surface->view->workspaceView();
            std::printf("      %-12s window %4dx%-4d points, backing store %5.2f MiB; kept pictures %5.2f MiB\n",
                        qPrintable(surface->display.id.right(12)), window->width(), window->height(),
                        backingMiB(window), view ? double(view->keptPictureBytes()) / (1024.0 * 1024.0) : 0.0);
        }
        std::printf("      materialising picture %5.2f MiB; housing shadows %5.2f MiB\n",
                    double(keptMaterializedBytes()) / (1024.0 * 1024.0),
                    double(NotchHousingView::keptShadowBytes()) / (1024.0 * 1024.0));
        std::printf("      shared segments, MiB: %s\n", qPrintable(sharedSegments()));
        last = now;
    };
    const auto settle = [&] {
        runUntil(
            [&] {
                if (w.workspaceClock.isRunning())
                    return false;
                for (const auto& surface : notch.surfaces()) {
                    if (surface->frameClock->isRunning())
                        return false;
                }
                return true;
            },
            5000);
        runFor(300);
    };
    const auto openOn = [&](LivingNotchController::Surface& s) {
        QWidget* window = s.panel->window();
        const QPoint pill = (QRectF(window->geometry()).center() * ratio).toPoint();
        pointer.moveTo(pill);
        if (!runUntil([&] { return !s.panel->ignoresMouse(); }, 1000))
            return false;
        // The mascot peeks out first, as it does before a hand's click.
        runUntil([&] { return s.model->notch().stage() == LivingNotchStage::peek && !s.model->notch().isPlaying(); },
                 3000);
        runFor(100);
        step("peeked");
        pointer.press(pill);
        pointer.release(pill);
        runUntil([&] { return w.model().state() == NotchWorkspaceState::expanded && s.view->showsWorkspace(); },
                 3000);
        settle();
        return s.view->showsWorkspace();
    };
    const auto close = [&] {
        w.c->collapseIfShowing();
        pointer.moveTo((QPointF(app.primaryScreen()->geometry().center().x(), 500) * ratio).toPoint());
        settle();
    };

    std::printf("memory, step by step (each line: what the step added)\n");
    notch.start();
    if (notch.surfaces().empty()) {
        std::printf("no surface was built\n");
        return 1;
    }
    pointer.moveTo((QPointF(app.primaryScreen()->geometry().center().x(), 500) * ratio).toPoint());
    settle();
    step("one surface, resting");
    const double restingOne = last.resident - start.resident;
    {
        // A peek alone, the pointer gone again.
        LivingNotchController::Surface& s = *notch.surfaces().front();
        pointer.moveTo((QRectF(s.panel->window()->geometry()).center() * ratio).toPoint());
        runUntil([&] { return s.model->notch().stage() == LivingNotchStage::peek && !s.model->notch().isPlaying(); },
                 3000);
        pointer.moveTo((QPointF(app.primaryScreen()->geometry().center().x(), 500) * ratio).toPoint());
        runUntil([&] { return s.panel->frame() == s.entry.rect; }, 3000);
        settle();
        step("peeked, and back in");
    }
    if (!openOn(*notch.surfaces().front())) {
        std::printf("the workspace did not open\n");
        return 1;
    }
    step("the workspace open on it");
    const double openOne = last.resident - start.resident;
    const MemoryKinds openKinds = last;
    close();
    step("closed again");
    // Closed a while, it lets go of what makes the next open quick.
    runFor(31000);
    step("rested closed half a minute");
    if (!openOn(*notch.surfaces().front()))
        return 1;
    step("open again");
    close();
    step("closed again");
    const MemoryKinds beforeSecond = last;
    twoDisplays = true;
    notch.screensChanged();
    runUntil([&] { return notch.surfaces().size() == 2; }, 2000);
    settle();
    step("a second surface, resting");
    const double restingSecond = last.resident - beforeSecond.resident;
    if (notch.surfaces().size() != 2 || !openOn(*notch.surfaces().back())) {
        std::printf("the second surface did not open\n");
        return 1;
    }
    step("the workspace open on the second");
    const double openSecond = last.resident - beforeSecond.resident;
    close();
    step("closed again");
    std::printf("%-44s resting %6.2f MiB  after opening %6.2f MiB  (goal <= 8 MiB)%s\n",
                "resident memory of one surface", restingOne, openOne, openOne <= 8 ? "" : "  OVER");
    // Mapped files are the libraries' code and the fonts first drawn with,
    // shared with other programs and read again from disk when the system
    // wants the room; the rest is this process's own.
    std::printf("  of it: mapped files %6.2f MiB; heap %6.2f MiB and backing stores %6.2f MiB, the process's own\n",
                openKinds.files - start.files, openKinds.anonymous - start.anonymous, openKinds.shared - start.shared);
    std::printf("%-44s resting %6.2f MiB  with the workspace open %6.2f MiB  (goal <= 8 MiB)%s\n",
                "resident memory a further surface adds", restingSecond, openSecond, openSecond <= 8 ? "" : "  OVER");
    return 0;
}

// Wakeups a minute and processor time (% of a core) over `seconds` of the
// event loop.
std::pair<double, double> measure(int seconds)
{
    const qint64 w0 = wakeups();
    const double p0 = processorSeconds();
    const double t0 = nowMs();
    runFor(seconds * 1000);
    const double elapsed = (nowMs() - t0) / 1000;
    return {double(wakeups() - w0) * 60.0 / elapsed, (processorSeconds() - p0) / elapsed * 100};
}

// Counts the questions asked without waiting: each is a read of the pointer.
class CountedAsking final : public PointerAsking
{
public:
    CountedAsking(std::unique_ptr<PointerAsking> asking, int& asked) : asking_(std::move(asking)), asked_(asked) {}
    bool begin() override { return asking_->begin(); }
    void ask() override
    {
        ++asked_;
        asking_->ask();
    }
    Answer answer() override { return asking_->answer(); }
    void end() override { asking_->end(); }

private:
    std::unique_ptr<PointerAsking> asking_;
    int& asked_;
};

struct Moving
{
    double wakeups = 0;
    double processor = 0;
    double seconds = 0;
    long long events = 0;
    QPoint from;
    QPoint to;
};

// Another program sweeps the pointer along the screen half way down (below
// the notch) while this one runs its event loop; what woke the main thread
// is left in `app.seen`.
Moving whileThePointerMoves(BenchApplication& app, const QString& display, int seconds)
{
    QProcess mover;
    QProcessEnvironment moverEnvironment = QProcessEnvironment::systemEnvironment();
    moverEnvironment.insert(QStringLiteral("DISPLAY"), display);
    mover.setProcessEnvironment(moverEnvironment);
    const QRect screen = QRect(QPoint(), app.primaryScreen()->size() * app.primaryScreen()->devicePixelRatio());
    mover.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--sweep-pointer"), QString::number(screen.width() - 200),
                 QString::number(screen.height() / 2)});
    mover.waitForStarted();
    runFor(500);
    Moving moving;
    moving.from = QCursor::pos();
    app.seen.clear();
    app.tracing = true;
    const double from = nowMs();
    std::tie(moving.wakeups, moving.processor) = measure(seconds);
    moving.seconds = (nowMs() - from) / 1000;
    app.tracing = false;
    moving.to = QCursor::pos();
    moving.events = std::accumulate(app.seen.cbegin(), app.seen.cend(), 0LL);
    mover.kill();
    mover.waitForFinished();
    return moving;
}

} // namespace

// The mover: sweeps the pointer along a line, 60 times a second, until killed.
int sweepPointer(int width, int y)
{
    testing::FakePointer pointer;
    for (int i = 0;; i += 7) {
        pointer.moveTo(QPoint(100 + i % width, y));
        usleep(16000);
    }
}

int main(int argc, char** argv)
{
    if (argc == 4 && QByteArray(argv[1]) == "--sweep-pointer")
        return sweepPointer(std::max(1, atoi(argv[2])), atoi(argv[3]));
    wall.start();
    // Read before the platform connects: the mover below needs it.
    const QString display = qEnvironmentVariable("DISPLAY");
    BenchApplication app(argc, argv);
    int repeat = 10;
    int idleSeconds = 20;
    const QStringList args = app.arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--repeat")); at >= 0 && at + 1 < args.size())
        repeat = std::max(1, args.at(at + 1).toInt());
    if (const qsizetype at = args.indexOf(QStringLiteral("--idle-seconds")); at >= 0 && at + 1 < args.size())
        idleSeconds = std::max(1, args.at(at + 1).toInt());
    const qreal ratio = app.primaryScreen()->devicePixelRatio();
    std::printf("living notch on X11 at %.2gx, screen %dx%d\n", ratio, app.primaryScreen()->size().width(),
                app.primaryScreen()->size().height());
    if (args.contains(QStringLiteral("--floor"))) {
        // The floor: a bare program that only hears of raw motion, woken by
        // every move the mover makes, no notch and no pointer read.
        X11PointerMotionWatcher watcher;
        if (!watcher.start([] {}, [] {})) {
            std::printf("raw motion cannot be watched here\n");
            return 1;
        }
        runFor(300);
        const Moving moving = whileThePointerMoves(app, display, std::max(5, idleSeconds / 2));
        printMostHandled(app.seen, 6, "while it moves");
        std::printf("%-44s %6.2f %% of a core, %6.0f wakeups a minute\n",
                    "floor: raw motion alone, while it moves", moving.processor, moving.wakeups);
        return 0;
    }

    testing::NotchWorkspaceFixture w;
    testing::FakeLivingNotchCompanion companion(w);
    // The stand-in companion opens the clipboard on a click, where the
    // program opens the workspace's tab: that tab it is from the start.
    w.model().setTab(NotchWorkspaceTab::clipboard);
    SystemScheduler scheduler;
    LivingNotchController::Environment environment;
    environment.watchWake = [](QObject*, std::function<void()>) {};
    // Without the monitor (--no-pointer-monitor) only the panels' own
    // events follow the pointer: what the notch costs at rest on its own.
    // Each read of the pointer, waited for or asked, is counted.
    int pointerReads = 0;
    if (!args.contains(QStringLiteral("--no-pointer-monitor")))
        environment.pointerMonitor = std::make_unique<PointerMonitor>(
            scheduler,
            [&pointerReads, read = PointerMonitor::systemPosition()] {
                ++pointerReads;
                return read();
            },
            PointerMonitor::systemMotion(),
            std::make_unique<CountedAsking>(PointerMonitor::systemAsking(), pointerReads));
    PointerMonitor* monitor = environment.pointerMonitor.get();
    // --memory: the screen split in two displays, the right one added later.
    const bool memoryOnly = args.contains(QStringLiteral("--memory"));
    bool twoDisplays = false;
    if (memoryOnly) {
        environment.findDisplays = [&twoDisplays] { return splitDisplays(twoDisplays); };
        environment.makeClock = [](const NotchDisplay& display) {
            NotchDisplay screen = display;
            screen.id.remove(rightSuffix);
            return LivingNotchController::systemClock(screen);
        };
    }
    LivingNotchController notch(companion, w.settings, scheduler, std::move(environment));
    if (memoryOnly)
        return measureMemory(app, notch, w, twoDisplays);

    const double before = bench::residentMiB();
    notch.start();
    if (notch.surfaces().empty()) {
        std::printf("no surface was built\n");
        return 1;
    }
    LivingNotchController::Surface& s = *notch.surfaces().front();
    runFor(500);
    const double resting = bench::residentMiB();

    app.window = s.panel->window();
    QWidget* window = s.panel->window();
    const auto pixels = [&](QPointF logical) { return (logical * ratio).toPoint(); };
    const QPoint pill = pixels(QRectF(window->geometry()).center());
    const QPoint away = pixels(QPointF(window->screen()->geometry().center().x(), 500));
    testing::FakePointer pointer;
    pointer.moveTo(away);
    runFor(300);

    double peakAfterOpen = 0;
    // Without the monitor the pill takes the mouse only once the pointer is
    // followed: the rest is measured alone.
    const bool movingOnly = args.contains(QStringLiteral("--moving-only"));
    // --only copy: the copy's notice alone, first on a notch that has never
    // opened; --trace prints what the main thread did for the last one.
    const bool copyOnly = args.contains(QStringLiteral("--only")) && args.contains(QStringLiteral("copy"));
    const bool traceCopy = args.contains(QStringLiteral("--trace"));
    if (monitor && !movingOnly && !copyOnly) {
        // ---- Click on the pill, then the expand frame by frame ----
        QList<double> clicks;
        QList<double> frameCosts;
        QList<double> rates;
        QList<double> frameProcessor;
        // --frames: each frame of the expand by its place in it, over the
        // runs: which frames make the slow end.
        QList<QList<double>> byIndex;
        app.breakdown = true;
        for (int r = 0; r < repeat; ++r) {
            pointer.moveTo(pill);
            if (!runUntil([&] { return !s.panel->ignoresMouse(); }, 1000)) {
                std::printf("the pill never took the mouse\n");
                return 1;
            }
            runFor(400); // the peek plays out first
            double clickAt = 0;
            double firstFrame = 0;
            double lastFrame = 0;
            int frames = 0;
            app.resetBusy();
            app.onFrame = [&](double busy, double end) {
                if (!clickAt || w.model().state() != NotchWorkspaceState::expanded || !s.view->showsWorkspace())
                    return;
                if (!firstFrame) {
                    firstFrame = end;
                    clicks << end - clickAt;
                    return; // the first frame carries the click, the window's growth and the tab's first layout
                }
                frameCosts << busy;
                frameProcessor << app.frameProcessorMs;
                if (byIndex.size() <= frames)
                    byIndex.resize(frames + 1);
                byIndex[frames] << busy;
                lastFrame = end;
                ++frames;
            };
            clickAt = nowMs();
            pointer.press(pill);
            pointer.release(pill);
            runUntil([&] { return firstFrame && !w.workspaceClock.isRunning(); }, 3000);
            runFor(50);
            if (frames > 1 && lastFrame > firstFrame)
                rates << double(frames) * 1000.0 / (lastFrame - firstFrame);
            app.onFrame = nullptr;
            peakAfterOpen = std::max(peakAfterOpen, bench::residentMiB());
            w.c->collapseIfShowing();
            pointer.moveTo(away);
            runUntil([&] { return !w.workspaceClock.isRunning() && !notch.frameClockOn(s.display.id)->isRunning(); }, 3000);
            runFor(200);
        }
        app.breakdown = false;
        line("click on the pill to the workspace's frame", clicks, 16.7);
        line(ratio > 1.5 ? "expand frame at 2x" : "expand frame at 1x", frameCosts, ratio > 1.5 ? 6.0 : 4.0);
        line("  its main thread's processor time", frameProcessor, ratio > 1.5 ? 6.0 : 4.0);
        std::printf("  of which painted and handed to the display: %.1f ms in all; the rest: %.1f ms\n", app.paintMs_,
                    app.otherMs_);
        for (auto it = app.paintBy.cbegin(); it != app.paintBy.cend(); ++it)
            std::printf("    painting %s (with what it holds): %.1f ms in all\n", qPrintable(it.key()), it.value());
        std::printf("%-44s median %7.1f  worst %7.1f  (goal >= 57)\n", "expand frames a second", bench::median(rates),
                    rates.isEmpty() ? 0.0 : *std::min_element(rates.cbegin(), rates.cend()));
        if (args.contains(QStringLiteral("--frames"))) {
            for (qsizetype i = 0; i < byIndex.size(); ++i)
                std::printf("  expand frame %2lld: median %6.2f ms  worst %6.2f ms  (%lld runs)\n",
                            static_cast<long long>(i + 1), bench::median(byIndex[i]), bench::worst(byIndex[i]),
                            static_cast<long long>(byIndex[i].size()));
        }
        if (args.contains(QStringLiteral("--expand-only")))
            return 0;

        // ---- Resting on the pill to the peek's first frame ----
        // How far the pocket had opened in that frame tells a frame that
        // shows the peek from one that only starts it.
        QList<double> peeks;
        QList<double> firstPockets;
        for (int r = 0; r < repeat; ++r) {
            double restAt = 0;
            app.onFrame = [&](double, double end) {
                if (restAt && s.model->notch().frame().pocket > 0) {
                    firstPockets << s.model->notch().frame().pocket;
                    peeks << end - restAt;
                    restAt = 0;
                }
            };
            restAt = nowMs();
            pointer.moveTo(pill);
            runUntil([&] { return restAt == 0; }, 2000);
            app.onFrame = nullptr;
            pointer.moveTo(away);
            runUntil([&] { return !notch.frameClockOn(s.display.id)->isRunning(); }, 3000);
            runFor(200);
        }
        line("resting on the pill to the peek's frame", peeks, 150 + 16.7);
        std::printf("  the pocket in that frame: median %.3f open, least %.3f\n", bench::median(firstPockets),
                    firstPockets.isEmpty() ? 0.0 : *std::min_element(firstPockets.cbegin(), firstPockets.cend()));
    }
    if (monitor && !movingOnly) {
        // ---- A recorded copy to its notice's first frame ----
        QList<double> notices;
        QList<BenchApplication::Handled> timeline;
        QSize noticeWindow;
        for (int r = 0; r < repeat; ++r) {
            double copiedAt = 0;
            const bool traced = traceCopy && r == repeat - 1;
            app.onFrame = [&](double, double end) {
                if (copiedAt && s.view->showsWorkspace() && s.view->workspaceView()->isVisible()) {
                    notices << end - copiedAt;
                    copiedAt = 0;
                    app.timeline = nullptr;
                    noticeWindow = window->size();
                }
            };
            timeline.clear();
            if (traced)
                app.timeline = &timeline;
            copiedAt = nowMs();
            const double from = copiedAt;
            w.model().showNotice(NotchWorkspaceNotice::copied(ClipKind::text, QStringLiteral("copied text %1").arg(r)));
            if (traced)
                timeline.prepend({from, nowMs(), QStringLiteral("showNotice (model, route, layout)")});
            runUntil([&] { return copiedAt == 0; }, 2000);
            app.onFrame = nullptr;
            app.timeline = nullptr;
            if (traced) {
                std::printf("the last copy, event by event (ms from the copy; start, end):\n");
                for (const BenchApplication::Handled& handled : std::as_const(timeline)) {
                    if (handled.end - handled.start >= 0.05 || handled.what.startsWith(QLatin1String("show")))
                        std::printf("  %8.2f %8.2f  %s\n", handled.start - from, handled.end - from,
                                    qPrintable(handled.what));
                }
            }
            runUntil([&] { return !w.model().notice() && !w.workspaceClock.isRunning(); }, 8000);
            runFor(300);
        }
        line("recorded copy to its notice's frame", notices, 16.7);
        std::printf("  the notice's window: %dx%d points\n", noticeWindow.width(), noticeWindow.height());
        if (copyOnly)
            return 0;
    }
    runUntil([&] { return !notch.frameClockOn(s.display.id)->isRunning(); }, 3000);
    runFor(1000);

    // ---- At rest ----
    const auto anyClock = [&] {
        for (const auto& surface : notch.surfaces()) {
            if (surface->frameClock->isRunning())
                return true;
        }
        return w.workspaceClock.isRunning();
    };
    app.window = nullptr; // the surfaces go with the notch switched off
    // --moving-only goes straight to the pointer moving, for quick pairs.
    if (!movingOnly) {
        std::printf("at rest: a frame clock runs: %s; the pointer followed by motion events: %s\n",
                    anyClock() ? "yes" : "no",
                    !monitor ? "no monitor" : monitor->isWatchingMotion() ? "yes" : "no (polling)");
        app.tracing = true;
        const auto [onWakeups, onProcessor] = measure(idleSeconds);
        app.tracing = false;
        // What woke the main thread most, at rest with the notch on.
        printMostHandled(app.seen, 4, "at rest");
        w.settings.setLivingNotchEnabled(false);
        runUntil([&] { return notch.surfaces().empty(); }, 1000);
        runFor(500);
        const auto [offWakeups, offProcessor] = measure(idleSeconds);
        std::printf("%-44s notch on %6.1f  off %6.1f  (%d s each, scaled; goal: within 2 of off)%s\n",
                    "wakeups a minute at rest", onWakeups, offWakeups, idleSeconds,
                    onWakeups - offWakeups <= 2 ? "" : "  OVER");
        std::printf("%-44s notch on %6.2f %%  off %6.2f %%  (goal < 0.5 %%)%s\n", "processor at rest", onProcessor,
                    offProcessor, onProcessor < 0.5 ? "" : "  OVER");

        w.settings.setLivingNotchEnabled(true);
        runUntil([&] { return !notch.surfaces().empty(); }, 1000);
        runFor(500);
    }
    const int readsBefore = pointerReads;
    const Moving moving = whileThePointerMoves(app, display, std::max(5, idleSeconds / 2));
    std::printf("  while it moves (from x %d to %d), the main thread handled %lld events and read the pointer "
                "%.1f times a second (goal: at most once a frame)\n",
                moving.from.x(), moving.to.x(), moving.events, double(pointerReads - readsBefore) / moving.seconds);
    printMostHandled(app.seen, 6, "while it moves");
    std::printf("%-44s %6.2f %% of a core, %6.0f wakeups a minute  (goal <= 1 %%)%s\n",
                "processor while the pointer moves", moving.processor, moving.wakeups,
                moving.processor <= 1 ? "" : "  OVER");

    if (peakAfterOpen > 0)
        std::printf("%-44s resting %6.2f MiB  after opening %6.2f MiB  (goal <= 8 MiB)%s\n",
                    "resident memory of one surface", resting - before, peakAfterOpen - before,
                    peakAfterOpen - before <= 8 ? "" : "  OVER");
    else
        std::printf("%-44s resting %6.2f MiB  (goal <= 8 MiB)%s\n", "resident memory of one surface",
                    resting - before, resting - before <= 8 ? "" : "  OVER");
    return 0;
}
