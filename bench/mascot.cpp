// How much the mascot costs.
//   - a frame of the drawing at 2× with every layer and blur (wire with its
//     shade, highlight and shadow, an open mouth, both eyeballs with their
//     shadows and glints, both brows with their glows), painted into a
//     window-sized image as a view would: median and 99th percentile;
//   - the animator's frame step while a wake plays and the eyes follow the
//     pointer (manual clock, nothing drawn);
//   - building each sequence, the largest reported;
//   - a still mascot: the frames its real clock delivers over a few seconds
//     of idle blinking (a clock that never stopped would deliver 60 a second).
//
// Run: QT_QPA_PLATFORM=offscreen build/bin/bench_mascot [--idle-seconds N]

#include "character/character_animator.h"
#include "character/character_choreography.h"
#include "character/display_link_clock.h"
#include "character/paperclip_character_view.h"
#include "livingnotch/notch_sequence_builder.h"
#include "platform/scheduler.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

using namespace pindle;
namespace CC = pindle::CharacterChoreography;

namespace {

struct Figures
{
    double median;
    double p99;
};

Figures percentiles(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return {samples[samples.size() / 2], samples[std::min(samples.size() - 1, samples.size() * 99 / 100)]};
}

// Microseconds per call of `work`, over batches of `batch` calls.
std::vector<double> timeBatches(int batches, int batch, const std::function<void()>& work)
{
    std::vector<double> samples;
    samples.reserve(size_t(batches));
    for (int b = 0; b < batches; ++b) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < batch; ++i)
            work();
        const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
        samples.push_back(took.count() / batch);
    }
    return samples;
}

void drawing()
{
    CharacterPose pose = CharacterPose::startled();
    pose.gaze = {0.3, -0.2};
    pose.bend = 0.2;
    QImage window(QSize(160, 240) * 2, QImage::Format_ARGB32_Premultiplied);
    window.setDevicePixelRatio(2);
    int frame = 0;
    const auto samples = timeBatches(2000, 1, [&] {
        // A different pose every frame, as while animating: body, bend,
        // openness and gaze.
        const int i = frame++;
        pose.rotation = (i % 10) * 0.3;
        pose.bend = 0.1 + (i % 7) * 0.05;
        pose.eyeOpenness = 0.7 + (i % 4) * 0.1;
        pose.gaze = {0.3 - (i % 5) * 0.1, -0.2};
        window.fill(Qt::transparent);
        QPainter painter(&window);
        painter.setRenderHint(QPainter::Antialiasing);
        PaperclipCharacterView(pose, {0.2, 0.1}).paint(painter, QPointF(56, 70));
    });
    const Figures f = percentiles(samples);
    std::printf("mascot frame at 2x: median %.3f ms, p99 %.3f ms\n", f.median / 1000, f.p99 / 1000);
    // Frames whose eye and pupil sizes were never drawn before (the face's
    // parts are kept per size, to a hundredth): the first play of a sequence
    // that widens the eyes.
    int fresh = 0;
    const auto misses = timeBatches(300, 1, [&] {
        const int i = fresh++;
        pose.eyeSize = 1.5 + i * 0.01;
        pose.pupilSize = 0.5 + i * 0.01;
        window.fill(Qt::transparent);
        QPainter painter(&window);
        painter.setRenderHint(QPainter::Antialiasing);
        PaperclipCharacterView(pose, {0.2, 0.1}).paint(painter, QPointF(56, 70));
    });
    const Figures m = percentiles(misses);
    std::printf("mascot frame at 2x with new eye and pupil sizes: median %.3f ms, p99 %.3f ms\n", m.median / 1000,
                m.p99 / 1000);
    // The first frame at a new size or resolution also draws the parts that
    // are kept: the straight wire, the brows, the eyes' pieces.
    const auto start = std::chrono::steady_clock::now();
    QImage another(QSize(160, 240) * 3, QImage::Format_ARGB32_Premultiplied);
    another.setDevicePixelRatio(3);
    another.fill(Qt::transparent);
    {
        QPainter painter(&another);
        PaperclipCharacterView(pose, {}).paint(painter, QPointF(56, 70));
    }
    const std::chrono::duration<double, std::milli> first = std::chrono::steady_clock::now() - start;
    std::printf("first frame at a new resolution (3x): %.3f ms\n", first.count());
}

void animatorStep()
{
    ManualFrameClock clock;
    SystemScheduler scheduler;
    CharacterAnimator animator(CharacterPose{}, clock, scheduler);
    const ChoreographyContext context;
    const CC::Steps wake = CC::wake(context.geometry, context.timing, false);
    double t = 0;
    int frame = 0;
    const auto samples = timeBatches(2000, 100, [&] {
        if (!animator.player() || !animator.player()->isPlaying)
            animator.play(wake, AnimationPriority::lifecycle, CC::sleepingPose(context.geometry));
        if (frame++ % 30 == 0)
            animator.setPointerTarget({(frame % 7) / 7.0, -0.5});
        t += 1.0 / 60;
        clock.tick(t);
    });
    const Figures f = percentiles(samples);
    std::printf("animator frame step: median %.3f us, p99 %.3f us\n", f.median, f.p99);
}

void sequences()
{
    ChoreographyContext c;
    const ChoreographyTiming& t = c.timing;
    const LivingNotchTiming& nt = LivingNotchTiming::standard();
    struct Builder
    {
        const char* name;
        std::function<size_t()> build;
    };
    CharacterPose peeking;
    peeking.offset = CC::peekPoint(c);
    const std::vector<Builder> builders = {
        {"wake", [&] { return CC::wake(c.geometry, t, false).size(); }},
        {"returnToSleep", [&] { return CC::returnToSleep({300, 40}, c).size(); }},
        {"travel", [&] { return CC::travel(t, false, {400, 0}).size(); }},
        {"deliverPaper", [&] { return CC::deliverPaper(PaperMode::commands, true, c).size(); }},
        {"catchReaction", [&] { return CC::catchReaction(FileCatchOutcome::added, false, {1, 1}, c).size(); }},
        {"notchDispense", [&] { return CC::notchDispense(PaperMode::clipboard, true, peeking, c, nt, {0, 0, 1, 0}, 300).mascot.size(); }},
        {"notchRest", [&] { return CC::notchRest(peeking, c, nt, {1, 1, 1, 20}).mascot.size(); }},
        {"curious peek", [&] {
             NotchSequenceBuilder b;
             CC::appendCuriousPeek(b, CC::sleepingPose(c.geometry), c, 0);
             return b.mascot.size();
         }},
    };
    double largest = 0;
    const char* largestName = "";
    size_t sink = 0;
    for (const Builder& b : builders) {
        const Figures f = percentiles(timeBatches(500, 100, [&] { sink += b.build(); }));
        std::printf("  %-14s median %.3f us, p99 %.3f us\n", b.name, f.median, f.p99);
        if (f.median > largest) {
            largest = f.median;
            largestName = b.name;
        }
    }
    std::printf("largest sequence build: %s, median %.3f us (%zu)\n", largestName, largest, sink % 2);
}

void idleClock(int seconds)
{
    DisplayLinkClock clock;
    SystemScheduler scheduler;
    CharacterAnimator animator(CharacterPose{}, clock, scheduler);
    int frames = 0;
    auto onFrame = clock.onFrame;
    clock.onFrame = [&](double t) {
        ++frames;
        onFrame(t);
    };
    animator.setBlinksWhenIdle(true);
    QTimer::singleShot(seconds * 1000, qApp, &QCoreApplication::quit);
    qApp->exec();
    std::printf("still mascot: %d frames in %d s of idle blinking (%.1f per second; a running clock: 60)\n", frames,
                seconds, double(frames) / seconds);
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    int idleSeconds = 10;
    const QStringList arguments = app.arguments();
    const qsizetype at = arguments.indexOf(QStringLiteral("--idle-seconds"));
    if (at > 0 && at + 1 < arguments.size())
        idleSeconds = std::max(1, arguments[at + 1].toInt());
    drawing();
    animatorStep();
    sequences();
    idleClock(idleSeconds);
    return 0;
}
