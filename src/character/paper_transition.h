#pragma once

#include "character/character_phase.h"
#include "character/pose_curve.h"

namespace pindle {

// A change of the paper stage in motion, for views to sample on every frame:
// how far (0 at `from`, 1 at `to`; springs pass 1 and come back) the paper is
// after `elapsed` seconds. Eased curves run their cubic curve over
// `duration`; a spring with bounce b moves like a physical spring whose
// period is `duration` and whose damping fraction is 1 − min(b, 1) for
// b ≥ 0 and 1 / (1 + b) for −1 < b < 0. A bounce of −1 or less (infinitely
// damped) would never move at all, so it changes at once instead.
struct PaperTransition
{
    PaperStage from = PaperStage::hidden;
    PaperStage to = PaperStage::hidden;
    PoseCurve curve = PoseCurve::easeInOut();
    double duration = 0; // seconds, already divided by the player's speed
    double start = 0;    // frame time at which it began
    double elapsed = 0;  // seconds since then, moved on every frame

    double progress() const { return progressAt(elapsed); }
    double progressAt(double elapsed) const;
    // True once the paper rests at `to` (springs within 0.001 of it, and no
    // later than ten periods).
    bool isSettled() const { return elapsed >= settleTime(); }
    double settleTime() const;
    // The damping fraction a spring curve maps to (infinity for none).
    double dampingFraction() const;

    friend bool operator==(const PaperTransition&, const PaperTransition&) = default;
};

} // namespace pindle
