#pragma once

#include "character/pose_curve.h"
#include "platform/case_names.h"

#include <optional>
#include <vector>

namespace pindle {

// The notch's picture at one moment: how far the pocket under the notch is
// open (0...1), how far the paper is out of it (0 in, 1 out; `paperTip` shows
// a 7-point tip of the 178-point sheet), the paper's opacity, and how many
// points wider than usual the pocket is.
struct LivingNotchFrame
{
    double pocket = 0;
    double paper = 0;
    double paperOpacity = 1;
    double width = 0;

    friend bool operator==(const LivingNotchFrame&, const LivingNotchFrame&) = default;
};

inline constexpr double paperTip = 7.0 / 178.0;

enum class LivingNotchStage { resting, peek, dispensed };

template <>
struct CaseNames<LivingNotchStage>
{
    static constexpr std::array<const char*, 3> names = {"resting", "peek", "dispensed"};
};

// Announced when playback reaches the step that carries it.
enum class LivingNotchCue { pocketOpens, paperDelivered, pocketCloses };

// The notch's durations (seconds) and spring bounces.
struct LivingNotchTiming
{
    double pocketOpen = 0.34;
    double pocketOpenBounce = 0.15;
    double paperDispense = 0.52;
    double paperDispenseBounce = 0.22;
    double paperRetract = 0.26;
    double pocketClose = 0.24;
    double pocketWiden = 0.2;
    double catchBeat = 0.2;
    double catchRelease = 0.3;
    double reducedMotion = 0.2;
    double sequenceHold = 0.7;
    double dispensedHold = 1.2;

    static const LivingNotchTiming& standard();

    friend bool operator==(const LivingNotchTiming&, const LivingNotchTiming&) = default;
};

// One movement of the notch: the frame reached at its end.
struct LivingNotchStep
{
    LivingNotchFrame frame;
    double duration = 0;
    PoseCurve curve = PoseCurve::instant();
    std::optional<LivingNotchCue> cue;

    friend bool operator==(const LivingNotchStep& a, const LivingNotchStep& b)
    {
        return a.frame == b.frame && a.duration == b.duration && a.curve == b.curve && a.cue == b.cue;
    }

    // The steps that carry the notch from `current` to `stage`. `widening`
    // is how much wider than usual the pocket must be for the paper (0 when
    // the paper fits).
    static std::vector<LivingNotchStep> makeSteps(LivingNotchStage stage, const LivingNotchTiming& timing,
                                                  bool reduceMotion, const LivingNotchFrame& current, double widening);
};

} // namespace pindle
