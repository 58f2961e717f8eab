// What the onboarding costs:
//   - from showing the first-run tour to the window painted;
//   - from a page shown to the first frame of its clip, for each clip;
//   - the paints of a crossfade between pages;
//   - a clip playing for ten seconds: processor time and the frames that
//     arrived against the 24 a second the clip holds;
//   - the resident set before opening and after closing (and its players
//     let go), split into heap, other anonymous memory and mapped files,
//     and whether anything still decodes or ticks once closed; the first
//     opening, which loads the media backend and its libraries, is shown
//     apart;
//   - the size of the shipped clips.
//
// Run under Xvfb, with the clips in the build tree:
//   Xvfb :68 -screen 0 1280x800x24 & DISPLAY=:68 build/bin/bench_onboarding

#include "platform/media_backend.h"
#include "platform/reduce_motion.h"
#include "platform/user_defaults.h"
#include "settings/app_settings.h"
#include "paint_watch.h"
#include "timings.h"
#include "windows/clip_player.h"
#include "windows/onboarding_view.h"
#include "windows/onboarding_window_controller.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QMediaPlayer>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>
#include <QWindow>

#include <malloc.h>
#include <sys/resource.h>

#include <cstdio>

using namespace pindle;
using namespace pindle::bench;

namespace {

double processorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Both wait in the event loop (a loop of processEvents would spin a core
// and count itself in the processor time).
void waitUntil(const std::function<bool()>& done, int limit = 5000)
{
    QElapsedTimer timer;
    timer.start();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || timer.elapsed() >= limit)
            loop.quit();
    });
    poll.start(1);
    if (!done())
        loop.exec();
}

void waitFor(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// The resident set split by where it lies: the main heap, other anonymous
// memory (the allocator's arenas of other threads, large blocks, stacks) and
// mapped files (the libraries), in MiB.
struct ResidentParts
{
    double heap = 0;
    double anonymous = 0;
    double files = 0;
};

ResidentParts residentParts()
{
    ResidentParts parts;
    QFile maps(QStringLiteral("/proc/self/smaps"));
    if (!maps.open(QIODevice::ReadOnly))
        return parts;
    double* current = nullptr;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 5 && fields[0].contains('-') && !fields[0].endsWith(':')) {
            const QByteArray path = fields.size() >= 6 ? fields[5] : QByteArray();
            current = path == "[heap]" ? &parts.heap : path.startsWith('/') ? &parts.files : &parts.anonymous;
        } else if (current && line.startsWith("Rss:")) {
            *current += line.mid(4).trimmed().split(' ').first().toDouble() / 1024.0;
        }
    }
    return parts;
}

void printResidentParts(const char* what)
{
    const ResidentParts parts = residentParts();
    std::printf("%-44s heap %6.1f, other anonymous %6.1f, files %6.1f MiB\n", what, parts.heap, parts.anonymous,
                parts.files);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("XCTestConfigurationFilePath", "bench");
    chooseMediaBackend();
    QApplication app(argc, argv);
    ReduceMotion::shared().setOverride(false);
    InMemoryDefaults defaults;
    AppSettings settings(defaults);
    OnboardingWindowController controller(settings);

    // The first opening loads the media backend and its decoders once for
    // the process; the figures are of an opening after that.
    const double cold = residentMiB();
    controller.show(std::make_unique<OnboardingModel>(OnboardingModel::allFeatures()));
    QElapsedTimer warm;
    warm.start();
    waitUntil([&] { return controller.view()->page()->clip()->player() != nullptr; }, 20000);
    std::printf("%-44s %7.1f ms\n", "first clip player of the process made in", milliseconds(warm));
    controller.window()->close();
    // The window gives back what the clips took a second after closing.
    waitFor(1500);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const double before = residentMiB();
    std::printf("%-44s %6.1f MiB before, %6.1f MiB after (%+.1f)\n", "resident set, first opening", cold, before,
                before - cold);
    printResidentParts("  of which, before");

    QWidget* window = controller.window();
    QElapsedTimer shown;
    shown.start();
    controller.show(std::make_unique<OnboardingModel>(OnboardingModel::firstRunPages()));
    {
        PaintWatch watch(window);
        waitUntil([&] { return watch.painted; });
    }
    std::printf("%-44s %7.1f ms  (goal 300 ms)\n", "show to the window painted", milliseconds(shown));

    // First frame after each page with a clip shows.
    QList<double> firstFrames;
    OnboardingModel& model = controller.view()->model();
    for (int page = 0; page < 10; ++page) {
        QElapsedTimer timer;
        timer.start();
        if (page > 0)
            model.advance();
        ClipPlayer* clip = controller.view()->page()->clip();
        waitUntil([&] { return clip && !clip->frame().isNull(); });
        firstFrames << milliseconds(timer);
    }
    std::printf("%-44s median %6.1f ms  worst %6.1f ms  (goal 250 ms)\n", "page shown to its first clip frame",
                median(firstFrames), worst(firstFrames));

    // The frames of crossfades, back and forth a few times: each a whole
    // repaint of the window while the old page fades.
    QList<double> fadePaints;
    for (int i = 0; i < 6; ++i) {
        if (i % 2)
            model.advance();
        else
            model.goBack();
        while (controller.view()->fading()) {
            QElapsedTimer timer;
            timer.start();
            window->repaint();
            fadePaints << milliseconds(timer);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }
    std::printf("%-44s median %6.2f ms  worst %6.2f ms  (%lld frames; goal 8 ms)\n", "crossfade frame",
                median(fadePaints), worst(fadePaints), qlonglong(fadePaints.size()));

    // A clip playing for ten seconds.
    model.setPage(OnboardingModel::Page::of(OnboardingModel::Feature::clipboard));
    ClipPlayer* clip = controller.view()->page()->clip();
    waitUntil([&] { return !clip->frame().isNull(); });
    int frames = 0;
    QObject::connect(clip, &ClipPlayer::frameArrived, clip, [&frames] { ++frames; });
    const double cpuBefore = processorSeconds();
    constexpr int playSeconds = 10;
    waitFor(playSeconds * 1000);
    const double cpu = processorSeconds() - cpuBefore;
    std::printf("%-44s %6.1f %% of one core  (goal 15 %%)\n", "a clip playing", cpu / playSeconds * 100);
    std::printf("%-44s %d of %d  (%d dropped)\n", "frames in ten seconds", frames, playSeconds * 24,
                qMax(0, playSeconds * 24 - frames));

    // What each of those frames costs on the main thread: its conversion
    // to the painted size, then its paint.
    QList<double> conversions;
    QList<double> paints;
    const QVideoFrame current = clip->player()->videoSink()->videoFrame();
    for (int i = 0; i < 50; ++i) {
        QElapsedTimer timer;
        timer.start();
        const QImage converted = ClipPlayer::frameImage(current, clip->size() * clip->devicePixelRatioF());
        conversions << milliseconds(timer);
        timer.restart();
        clip->repaint();
        paints << milliseconds(timer);
    }
    std::printf("%-44s median %6.2f ms  worst %6.2f ms\n", "a clip frame converted", median(conversions),
                worst(conversions));
    std::printf("%-44s median %6.2f ms  worst %6.2f ms\n", "a clip frame painted", median(paints), worst(paints));

    // Closed: the view, its players and its timers are let go.
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    waitFor(1500);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const double after = residentMiB();
    std::printf("%-44s %6.1f MiB before, %6.1f MiB after (%+.1f; goal within 8)\n", "resident set", before, after,
                after - before);
    // What of that the allocator only keeps for later (the decoders' threads
    // each leave an arena behind).
    printResidentParts("  of which, after");
    malloc_trim(0);
    std::printf("%-44s %6.1f MiB\n", "resident set, the allocator's spare returned", residentMiB());
    printResidentParts("  of which, spare returned");
    // A second opening through every clip: what a leak would add each time.
    controller.show(std::make_unique<OnboardingModel>(OnboardingModel::firstRunPages()));
    for (int page = 0; page < 10; ++page) {
        if (page > 0)
            controller.view()->model().advance();
        ClipPlayer* shownClip = controller.view()->page()->clip();
        waitUntil([&] { return shownClip && !shownClip->frame().isNull(); });
    }
    window->close();
    waitFor(1000);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    malloc_trim(0);
    std::printf("%-44s %6.1f MiB\n", "resident set after a second opening", residentMiB());
    int activeTimers = 0;
    for (const QTimer* timer : window->findChildren<QTimer*>())
        activeTimers += timer->isActive() ? 1 : 0;
    std::printf("%-44s %lld players, %d active timers\n", "left in the closed window",
                qlonglong(window->findChildren<QMediaPlayer*>().size()), activeTimers);

    qint64 total = 0;
    qint64 largest = 0;
    for (const QFileInfo& file : QDir(ClipPlayer::installedFolder()).entryInfoList({QStringLiteral("*.mp4")})) {
        total += file.size();
        largest = qMax(largest, file.size());
    }
    std::printf("%-44s %.0f KB in all, largest %.0f KB  (goals 7 MiB, 700 KB)\n", "shipped clips", total / 1000.0,
                largest / 1000.0);
    return 0;
}
