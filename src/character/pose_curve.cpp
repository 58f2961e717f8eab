#include "character/pose_curve.h"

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
    const double omega = 2 * std::numbers::pi / period;
    // A NaN bounce counts as no bounce rather than poisoning the pose.
    if (!(bounce > 0))
        return 1 - (1 + omega * t) * std::exp(-omega * t);
    const double zeta = 1 - std::min(bounce, 0.99);
    const double omegaD = omega * std::sqrt(1 - zeta * zeta);
    return 1 - std::exp(-zeta * omega * t) * ((zeta * omega / omegaD) * std::sin(omegaD * t) + std::cos(omegaD * t));
}

double PoseCurve::bezierValue(Kind kind, double x)
{
    const auto [x1, x2] = controls(kind);
    const auto X = [&](double t) {
        const double u = 1 - t;
        return 3 * u * u * t * x1 + 3 * u * t * t * x2 + t * t * t;
    };
    const auto dX = [&](double t) {
        const double u = 1 - t;
        return 3 * u * u * x1 + 6 * u * t * (x2 - x1) + 3 * t * t * (1 - x2);
    };
    double t = x;
    bool found = false;
    for (int i = 0; i < 8; ++i) {
        const double error = X(t) - x;
        if (std::abs(error) < 1e-7) {
            found = true;
            break;
        }
        const double slope = dX(t);
        if (std::abs(slope) < 1e-6)
            break;
        t -= error / slope;
    }
    if (!found) {
        double low = 0;
        double high = 1;
        t = x;
        for (int i = 0; i < 30; ++i) {
            const double value = X(t);
            if (std::abs(value - x) < 1e-7)
                break;
            if (value < x)
                low = t;
            else
                high = t;
            t = (low + high) / 2;
        }
    }
    return 3 * t * t - 2 * t * t * t;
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
