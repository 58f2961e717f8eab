/*
 * Evaluates damped springs in closed form and timing curves by root finding, and builds on the
 * springs a value that chases a target. Nothing is stepped from frame to frame: springStep and
 * SpringValue ask `offset` for the distance left at a given time, so the frame rate does not alter
 * the motion. SpringValue keeps just the time, offset and speed of its last change.
 */
#include "paper/motion_curves.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pindle::MotionCurves {

namespace {

// The spring's offset from its target `t` seconds after it stood `x0` away
// moving at `v0`.
double offset(double t, double omega, double zeta, double x0, double v0)
{
    // Handled first, since the roots below would come out as infinity minus infinity.
    if (std::isinf(zeta))
        return x0;
    if (zeta < 1) {
        const double omegaD = omega * std::sqrt(1 - zeta * zeta);
        return std::exp(-zeta * omega * t)
               * (x0 * std::cos(omegaD * t) + (v0 + zeta * omega * x0) / omegaD * std::sin(omegaD * t));
    }
    // At exactly 1 the swing frequency and the difference of the two roots are both 0, and the
    // formulas on either side would divide by them.
    if (zeta == 1)
        return std::exp(-omega * t) * (x0 + (v0 + omega * x0) * t);
    const double root = omega * std::sqrt(zeta * zeta - 1);
    const double r1 = -zeta * omega + root;
    const double r2 = -zeta * omega - root;
    // Chosen so that the two decaying terms add up to x0 at time 0 and their slopes to v0.
    const double a = (v0 - r2 * x0) / (r1 - r2);
    return a * std::exp(r1 * t) + (x0 - a) * std::exp(r2 * t);
}

} // namespace

double springStep(double t, double response, double damping)
{
    // Written as a negation so that NaN also gives 0.
    if (!(t > 0))
        return 0;
    if (!(response > 0))
        return 1;
    return 1 + offset(t, 2 * std::numbers::pi / response, damping, -1, 0);
}

double dampingForBounce(double bounce)
{
    // A bounce of 0.3 gives a damping of 0.7; below, −0.5 gives 2.
    if (std::isnan(bounce) || bounce >= 0)
        return 1 - std::min(std::isnan(bounce) ? 0.0 : bounce, 1.0);
    if (bounce > -1)
        return 1 / (1 + bounce);
    return infiniteDamping;
}

double bezier(double x1, double x2, double x)
{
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
        // On a nearly flat stretch the next Newton step would leap far away, so bisection takes
        // over.
        if (std::abs(slope) < 1e-6)
            break;
        t -= error / slope;
    }
    if (!found) {
        double low = 0;
        double high = 1;
        t = x;
        // Halving relies on X rising steadily from 0 to 1, which holds while x1 and x2 lie between
        // 0 and 1.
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
    // y1 = 0 and y2 = 1 make the curve's y a smoothstep of its parameter.
    return 3 * t * t - 2 * t * t * t;
}

} // namespace pindle::MotionCurves

namespace pindle {

void SpringValue::setSpring(double response, double damping)
{
    response_ = response > 0 ? response : 0;
    damping_ = std::isnan(damping) ? 1 : std::max(0.01, damping);
}

void SpringValue::setDurationAndBounce(double duration, double bounce)
{
    setSpring(duration, MotionCurves::dampingForBounce(bounce));
}

double SpringValue::displacement(double elapsed) const
{
    if (response_ <= 0 || std::isinf(damping_))
        return 0; // no spring to speak of: it stands on the target
    if (elapsed <= 0)
        return startOffset_;
    return MotionCurves::offset(elapsed, 2 * std::numbers::pi / response_, damping_, startOffset_, startVelocity_);
}

void SpringValue::setTarget(double target, double now)
{
    if (!std::isfinite(target))
        return;
    if (target == target_ && isSettled(now))
        return;
    // Place and speed are both read before any field changes, as they are computed from the fields
    // overwritten next.
    const double current = value(now);
    const double speed = velocity(now);
    target_ = target;
    start_ = now;
    startOffset_ = current - target;
    startVelocity_ = speed;
}

void SpringValue::jumpTo(double value)
{
    if (!std::isfinite(value))
        return;
    // Zero offset and speed make value() and velocity() answer without looking at the clock, so
    // start_ can stay as it is.
    target_ = value;
    startOffset_ = 0;
    startVelocity_ = 0;
}

double SpringValue::value(double now) const
{
    if (startOffset_ == 0 && startVelocity_ == 0)
        return target_;
    return target_ + displacement(now - start_);
}

double SpringValue::velocity(double now) const
{
    if (startOffset_ == 0 && startVelocity_ == 0)
        return 0;
    const double elapsed = now - start_;
    if (elapsed <= 0)
        return startVelocity_;
    constexpr double h = 1e-4;
    // Near the start the lower sample stops at 0, so the division uses the real span: at 0.00005 s
    // it is 0.00015, not 0.0002.
    return (displacement(elapsed + h) - displacement(std::max(0.0, elapsed - h))) / (elapsed + h - std::max(0.0, elapsed - h));
}

bool SpringValue::isSettled(double now, double tolerance) const
{
    // Speed counts as well, because a swinging spring passes right through its target while still
    // moving fast.
    return std::abs(value(now) - target_) <= tolerance && std::abs(velocity(now)) <= 10 * tolerance;
}

} // namespace pindle
