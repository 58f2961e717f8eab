#include "character/pose_curve.h"

#include "paper/motion_curves.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pindle {

namespace {

struct BezierControls
{
    double x1;
    double x2;
};

BezierControls controls(PoseCurve::Kind kind)
{
    switch (kind) {
    case PoseCurve::Kind::easeIn: return {0.42, 1};
    case PoseCurve::Kind::easeOut: return {0, 0.58};
    default: return {0.42, 0.58};
    }
}

} // namespace

double PoseCurve::springValue(double t, double bounce, double period)
{
    // A NaN bounce counts as no bounce rather than poisoning the pose; the
    // damping never goes below 0.01.
    const double damping = bounce > 0 ? 1 - std::min(bounce, 0.99) : 1.0;
    return MotionCurves::springStep(t, period, damping);
}

double PoseCurve::bezierValue(Kind kind, double x)
{
    const auto [x1, x2] = controls(kind);
    return MotionCurves::bezier(x1, x2, x);
}

QString PoseCurve::name() const
{
    switch (kind_) {
    case Kind::spring: return QStringLiteral("spring(%1)").arg(bounce_);
    case Kind::instant: return QStringLiteral("instant");
    case Kind::easeIn: return QStringLiteral("easeIn");
    case Kind::easeOut: return QStringLiteral("easeOut");
    case Kind::easeInOut: return QStringLiteral("easeInOut");
    }
    return {};
}

double PoseCurve::progress(double elapsed, double duration) const
{
    // A NaN duration or elapsed time ends the movement rather than leaving it
    // stuck: every comparison with NaN is false, so test the sound cases.
    if (kind_ == Kind::instant || !(duration > 0))
        return 1;
    if (!(elapsed > 0))
        return std::isnan(elapsed) ? 1 : 0;
    if (kind_ == Kind::spring) {
        if (!std::isfinite(duration))
            return 0; // a movement that takes forever never leaves
        if (!std::isfinite(elapsed))
            return 1;
        return springValue(elapsed, bounce_, duration);
    }
    const double x = std::min(1.0, elapsed / duration);
    if (x >= 1)
        return 1;
    return bezierValue(kind_, x);
}

} // namespace pindle
