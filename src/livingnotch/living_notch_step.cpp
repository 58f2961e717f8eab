/*
 * Turns a target stage and the notch's present frame into an ordered list of timed frames. The
 * steps start from wherever the notch is now, so a movement cut short carries on from that point.
 * Paper that is out goes in before the pocket narrows or closes, and the pocket opens or widens
 * before the paper comes out. With reduced motion a sheet that is out fades and changes place in
 * an instant step instead of sliding.
 */
#include "livingnotch/living_notch_step.h"

#include <cmath>

namespace pindle {

const LivingNotchTiming& LivingNotchTiming::standard()
{
    static const LivingNotchTiming timing;
    return timing;
}

std::vector<LivingNotchStep> LivingNotchStep::makeSteps(LivingNotchStage stage, const LivingNotchTiming& t,
                                                        bool R, const LivingNotchFrame& current, double w)
{
    // A NaN or negative widening means the paper fits.
    if (!(w > 0) || !std::isfinite(w))
        w = 0;
    const double P = current.pocket;
    const double Q = current.paper;
    const double O = current.paperOpacity;
    const double W = current.width;
    // A paper too wide for the usual pocket shows no tip at peek, because the extra width is only
    // given when it is dispensed.
    const double peekPaper = w > 0 ? 0 : paperTip;
    const double d = R ? t.reducedMotion : t.pocketWiden;
    const PoseCurve openCurve = R ? PoseCurve::easeInOut() : PoseCurve::spring(t.pocketOpenBounce);
    const double openDuration = R ? t.reducedMotion : t.pocketOpen;
    const auto frame = [](double pocket, double paper, double opacity, double width) {
        return LivingNotchFrame{pocket, paper, opacity, width};
    };

    std::vector<LivingNotchStep> steps;
    switch (stage) {
    case LivingNotchStage::resting:
        // The tip alone, about 0.039, does not count as paper that is out; it goes in together
        // with the closing pocket. The 0.001 absorbs rounding.
        if (Q > paperTip + 0.001) {
            if (!R) {
                steps.push_back({frame(P, 0, 1, W), t.paperRetract, PoseCurve::easeIn(), std::nullopt});
            } else {
                steps.push_back({frame(P, Q, 0, W), t.reducedMotion, PoseCurve::easeInOut(), std::nullopt});
                steps.push_back({frame(P, 0, 1, W), 0, PoseCurve::instant(), std::nullopt});
            }
        }
        steps.push_back({frame(0, 0, 1, 0), R ? t.reducedMotion : t.pocketClose, PoseCurve::easeInOut(),
                         LivingNotchCue::pocketCloses});
        break;
    case LivingNotchStage::peek:
        if (Q > paperTip + 0.001) {
            if (!R) {
                steps.push_back({frame(P, peekPaper, 1, W), t.paperRetract, PoseCurve::easeIn(), std::nullopt});
            } else {
                steps.push_back({frame(P, Q, 0, W), t.reducedMotion, PoseCurve::easeInOut(), std::nullopt});
                steps.push_back({frame(P, peekPaper, 1, W), 0, PoseCurve::instant(), std::nullopt});
            }
            // Without extra width this step is left out and the pocket stays at P.
            if (W > 0)
                steps.push_back({frame(1, peekPaper, 1, 0), d, PoseCurve::easeInOut(), std::nullopt});
        } else {
            steps.push_back({frame(1, peekPaper, 1, 0), openDuration, openCurve, LivingNotchCue::pocketOpens});
        }
        break;
    case LivingNotchStage::dispensed: {
        double q = Q;
        double o = O;
        if (w > 0) {
            // Half a point or less is not worth a widening step: for a w of 30, a W of 29.6 passes
            // straight on, while a W of 0 is widened first.
            if (P < 0.999) {
                steps.push_back({frame(1, Q, 1, w), openDuration, openCurve, LivingNotchCue::pocketOpens});
                o = 1;
            } else if (std::abs(W - w) > 0.5) {
                steps.push_back({frame(1, Q, 1, w), d, PoseCurve::easeOut(), std::nullopt});
                o = 1;
            }
        } else if (P < 0.999 || Q < paperTip - 0.001) {
            steps.push_back({frame(1, paperTip, 1, 0), openDuration, openCurve, LivingNotchCue::pocketOpens});
            // q and o follow the frame just pushed, so the check below judges the sheet as it will
            // be then, not as it was at the start.
            q = paperTip;
            o = 1;
        }
        if (std::abs(q - 1) > 0.001 || o < 0.999) {
            if (!R) {
                steps.push_back({frame(1, 1, 1, w), t.paperDispense, PoseCurve::spring(t.paperDispenseBounce), std::nullopt});
            } else {
                steps.push_back({frame(1, 1, 0, w), 0, PoseCurve::instant(), std::nullopt});
                steps.push_back({frame(1, 1, 1, w), t.reducedMotion, PoseCurve::easeInOut(), std::nullopt});
            }
        }
        // The cue has a step of its own so that it comes after the sheet is out, and it is sent
        // even when nothing had to move. From a closed pocket with the standard timing it falls at
        // 0.34 + 0.52 = 0.86 seconds.
        steps.push_back({frame(1, 1, 1, w), 0, PoseCurve::instant(), LivingNotchCue::paperDelivered});
        break;
    }
    }
    return steps;
}

} // namespace pindle
