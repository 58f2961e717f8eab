// The living notch's per-frame work, on the display frame of every surface
// that moves:
//
//   - tick: one frame of the notch clock while the paper comes out, the
//     notch's frame sampled and the mascot's timeline moved to the same
//     time and applied (plain tracks, and the joint choreographies);
//   - show: one change of stage, both tracks built and the first frame
//     published, cycling through peek, dispensed and resting;
//   - stage: the stage painted at 2× while the mascot peeks and the glow
//     breathes (what the live view repaints each frame of a drag), and
//     without the glow, the mascot or both;
//   - trackPointer: the controller following one pointer move over four
//     displays with the mascot asleep in the notch (it runs on every move);
//   - one screen's frame handed out to the five animations of a surface.
//
// Run: QT_QPA_PLATFORM=offscreen build/bin/bench_living_notch [--repeat N]

#include "character/frame_clock_fan_out.h"
#include "livingnotch/living_notch_controller.h"
#include "livingnotch/living_notch_stage_view.h"
#include "paper/notch_glow.h"
#include "support/fake_living_notch_companion.h"
#include "support/living_notch_environment.h"
#include "support/living_notch_surface.h"
#include "timings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace pindle;

namespace {

void report(const char* what, QList<double> us)
{
    std::sort(us.begin(), us.end());
    const double p99 = us.isEmpty() ? 0 : us[qsizetype(double(us.size() - 1) * 0.99)];
    std::printf("%-36s median %8.2f µs  99%% %8.2f µs  worst %9.2f µs  (%lld runs)\n", what, bench::median(us), p99,
                bench::worst(us), static_cast<long long>(us.size()));
}

using Surface = testing::LivingNotchSurface;

// Plays `stage` to its end, timing every frame.
void playTimed(Surface& s, LivingNotchStage stage, QList<double>& ticks)
{
    s.model.show(stage);
    QElapsedTimer timer;
    for (int i = 0; i < 600 && s.notchClock.isRunning(); ++i) {
        timer.start();
        s.notchClock.tick(s.now += 1.0 / 60);
        ticks << double(timer.nsecsElapsed()) / 1e3;
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int repeat = 200;
    const QStringList args = app.arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--repeat")); at >= 0 && at + 1 < args.size())
        repeat = std::max(1, args.at(at + 1).toInt());

    for (bool pack : {false, true}) {
        Surface s;
        s.model.setPlaysAnimationPack(pack);
        QList<double> ticks;
        QList<double> shows;
        QElapsedTimer timer;
        for (int r = 0; r < repeat; ++r) {
            for (LivingNotchStage stage : {LivingNotchStage::peek, LivingNotchStage::dispensed, LivingNotchStage::resting}) {
                timer.start();
                s.model.show(stage);
                shows << double(timer.nsecsElapsed()) / 1e3;
                s.model.reset();
                if (stage != LivingNotchStage::peek)
                    s.model.notch().jump(LivingNotchStage::peek, {1, paperTip, 1, 0});
                if (stage == LivingNotchStage::resting)
                    s.model.notch().jump(LivingNotchStage::dispensed, {1, 1, 1, 0});
                playTimed(s, stage, ticks);
            }
        }
        report(pack ? "tick (joint choreographies)" : "tick (plain tracks)", ticks);
        report(pack ? "show (joint choreographies)" : "show (plain tracks)", shows);
    }

    Surface s;
    s.model.show(LivingNotchStage::peek);
    s.runNotch();
    const LivingNotchStageView view(s.model, 6);
    QImage image(1040, 600, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    const auto paintTimed = [&](const char* what, bool catching, bool mascot) {
        s.model.setCatching(catching);
        s.model.setShowsPindle(mascot);
        NotchDropGlow glow;
        view.updateGlow(glow, 0);
        QList<double> paints;
        QElapsedTimer timer;
        for (int r = 0; r < repeat; ++r) {
            image.fill(Qt::transparent);
            timer.start();
            QPainter painter(&image);
            view.paint(painter, QRectF(0, 0, 520, 300), glow, 1 + r / 60.0);
            painter.end();
            paints << double(timer.nsecsElapsed()) / 1e3;
        }
        report(what, paints);
    };
    paintTimed("stage paint at 2x: housing", false, false);
    paintTimed("stage paint at 2x: housing, mascot", false, true);
    paintTimed("stage paint at 2x: housing, glow", true, false);
    paintTimed("stage paint at 2x: all", true, true);
    for (int variant = 0; variant < 3; ++variant) {
        NotchDropGlowFrame frame;
        frame.rect = QRectF(160, 0, 200, 54);
        frame.cornerRadius = 14;
        frame.shoulder = 8;
        frame.shown = 1;
        QList<double> paints;
        QElapsedTimer timer;
        for (int r = 0; r < repeat; ++r) {
            frame.breath = variant == 0 ? 0 : std::sin(r * 0.1);
            if (variant == 2)
                frame.light = std::fmod(r / 60.0, 1.18);
            image.fill(Qt::transparent);
            timer.start();
            QPainter painter(&image);
            frame.paint(painter);
            painter.end();
            paints << double(timer.nsecsElapsed()) / 1e3;
        }
        report(variant == 0 ? "glow frame, still" : variant == 1 ? "glow frame, breathing" : "glow frame, lit", paints);
    }

    {
        testing::NotchWorkspaceFixture w;
        testing::FakeLivingNotchCompanion companion(w);
        LivingNotchController::Environment environment = testing::quietNotchEnvironment();
        environment.findDisplays = [] {
            QList<NotchDisplay> displays;
            for (int i = 0; i < 4; ++i) {
                NotchDisplay d;
                d.id = QStringLiteral("D%1").arg(i);
                d.frame = {i * 1920.0, 0, 1920, 1080};
                d.visibleFrame = d.frame;
                displays << d;
            }
            return displays;
        };
        LivingNotchController notch(companion, w.settings, w.scheduler, std::move(environment));
        notch.start();
        QList<double> tracks;
        QElapsedTimer timer;
        for (int r = 0; r < repeat * 20; ++r) {
            // Across the four displays along their top, over and beside each notch.
            const DesktopPoint point{std::fmod(r * 97.0, 4 * 1920.0), 1080.0 - (r % 7) * 6};
            timer.start();
            notch.trackPointer(point);
            tracks << double(timer.nsecsElapsed()) / 1e3;
        }
        report("trackPointer, four displays", tracks);
        std::printf("%-36s goal: 95%% within 20 µs: %s\n", "", bench::percentile(tracks, 0.95) <= 20 ? "met" : "OVER");
    }

    {
        // One screen's frame handed to the five animations of a surface.
        auto source = std::make_unique<ManualFrameClock>();
        ManualFrameClock& screen = *source;
        const std::shared_ptr<FrameClockFanOut> fanOut = FrameClockFanOut::make(std::move(source));
        std::vector<std::unique_ptr<FrameClock>> receivers;
        int frames = 0;
        for (int i = 0; i < 5; ++i) {
            receivers.push_back(fanOut->makeClock());
            receivers.back()->onFrame = [&frames](double) { ++frames; };
            receivers.back()->start();
        }
        QList<double> ticks;
        QElapsedTimer timer;
        for (int r = 0; r < repeat * 20; ++r) {
            timer.start();
            screen.tick(r / 60.0);
            ticks << double(timer.nsecsElapsed()) / 1e3;
        }
        report("screen frame to five receivers", ticks);
        if (frames != 5 * repeat * 20)
            std::printf("  %d frames delivered, not %d\n", frames, 5 * repeat * 20);
    }
    return 0;
}
