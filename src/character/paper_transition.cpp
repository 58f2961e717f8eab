/*
 * Evaluates the paper's motion in closed form from the elapsed time alone, so frames may come at
 * any spacing without error building up. The bounce gives a damping fraction, which selects the
 * spring formula used for progress and the estimate of when it settles. Eased curves go to
 * PoseCurve instead, and unusable durations count as finished.
 */
#include "character/paper_transition.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace pindle {

double PaperTransition::dampingFraction() const
{
    // Bounce 0.3 gives 0.7, which overshoots; bounce -0.5 gives 2, which creeps in without passing
    // 1.
    const double b = curve.bounce();
    if (b >= 0)
        return 1 - std::min(b, 1.0);
    if (b > -1)
        return 1 / (1 + b);
    return std::numeric_limits<double>::infinity();
}

double PaperTransition::progressAt(double e) const
{
    if (curve.kind() == PoseCurve::Kind::instant || !(duration > 0) || !std::isfinite(duration))
        return 1;
    if (!(e > 0))
        return std::isnan(e) ? 1 : 0;
    if (curve.kind() != PoseCurve::Kind::spring)
        return curve.progress(e, duration);
    const double zeta = dampingFraction();
    if (!std::isfinite(zeta) || !std::isfinite(e))
        return 1;
    const double omega = 2 * std::numbers::pi / duration;
    if (zeta < 1) {
        const double omegaD = omega * std::sqrt(1 - zeta * zeta);
        return 1 - std::exp(-zeta * omega * e) * (std::cos(omegaD * e) + (zeta * omega / omegaD) * std::sin(omegaD * e));
    }
    // Critical damping needs its own formula: both roots would be equal and the general one would
    // divide by zero.
    if (zeta == 1)
        return 1 - (1 + omega * e) * std::exp(-omega * e);
    const double root = std::sqrt(zeta * zeta - 1);
    const double r1 = -omega * (zeta - root);
    const double r2 = -omega * (zeta + root);
    return 1 - (r2 * std::exp(r1 * e) - r1 * std::exp(r2 * e)) / (r2 - r1);
}

double PaperTransition::settleTime() const
{
    if (curve.kind() != PoseCurve::Kind::spring || !(duration > 0) || !std::isfinite(duration))
        return std::isfinite(duration) && duration > 0 && curve.kind() != PoseCurve::Kind::instant ? duration : 0;
    const double zeta = dampingFraction();
    if (!std::isfinite(zeta))
        return 0;
    const double omega = 2 * std::numbers::pi / duration;
    const double limit = 10 * duration;
    // The time after which the distance from rest stays below 0.001.
    double t;
    if (zeta < 1) {
        // A bounce of 1 or more leaves no damping, so the swing never fades and only the limit
        // ends it.
        if (zeta <= 0)
            return limit;
        // Solves for when the decaying envelope reaches 0.001; a damping of 0.7 gives about 1.65
        // durations.
        t = std::log(1000 / std::sqrt(1 - zeta * zeta)) / (zeta * omega);
    } else {
        // The slow root dominates; (1 + ωt)e^(−ωt) for the critical case is
        // below 0.001 from ωt ≈ 9.23 on.
        const double slow = zeta == 1 ? omega / 1.3 : omega * (zeta - std::sqrt(zeta * zeta - 1));
        t = std::log(2000) / slow;
    }
    return std::clamp(t, duration, limit);
}

} // namespace pindle
