#pragma once

#include <limits>

// The maths of everything that moves on its own: damped springs and the
// cubic Bézier timing curves. The mascot's poses, the list reflow of the
// papers and the notch workspace's springs all ease with these, so a spring
// of the same response and damping moves the same wherever it is drawn.
namespace pindle::MotionCurves {

// Where a spring released at 0 with no speed stands after `t` seconds on
// its way to 1: `response` is the period of the undamped spring in seconds,
// `damping` the damping fraction (below 1 it overshoots and swings back,
// 1 arrives without overshoot, above 1 creeps in). An infinite damping never
// leaves 0. Not limited to any duration; 0 for t ≤ 0.
double springStep(double t, double response, double damping);

// The damping fraction of a spring given a bounce: 1 − bounce for a bounce
// from 0 to 1 (above 1 counts as 1), 1 / (1 + bounce) for a bounce between
// −1 and 0, infinite from −1 down. NaN counts as 0.
double dampingForBounce(double bounce);

// The cubic Bézier timing curve through (0, 0), (x1, 0), (x2, 1), (1, 1) at
// the x fraction (0…1): its parameter found by up to 8 Newton steps, then
// bisection.
double bezier(double x1, double x2, double x);

inline constexpr double infiniteDamping = std::numeric_limits<double>::infinity();

} // namespace pindle::MotionCurves

namespace pindle {

// A number that follows its target on a spring, in the time the caller
// gives (seconds on any monotonic clock: a frame clock, or a test's own).
// Changing the target mid-way keeps the current place and speed, so the
// value never jumps. Once settled it is within a hair of its target, and
// the caller can stop ticking.
class SpringValue
{
public:
    explicit SpringValue(double value = 0) : target_(value) {}

    // Response (seconds) and damping fraction of the spring; a damping below
    // 0.01 counts as 0.01, so every spring comes to rest.
    void setSpring(double response, double damping);
    // A spring of response `duration` and the damping of `bounce`
    // (MotionCurves::dampingForBounce), as the workspace's timings give it.
    void setDurationAndBounce(double duration, double bounce);

    // Moves towards `target` from where the value is at `now`.
    void setTarget(double target, double now);
    // Stands on `value` at once, with no speed (reduced motion).
    void jumpTo(double value);

    double target() const { return target_; }
    double value(double now) const;
    double velocity(double now) const;
    // True once the value is within `tolerance` of its target and moves
    // slower than ten tolerances a second.
    bool isSettled(double now, double tolerance = 0.001) const;

private:
    double displacement(double elapsed) const; // from the target
    double response_ = 0.5;
    double damping_ = 1;
    double target_ = 0;
    double start_ = 0;          // the time of the last change
    double startOffset_ = 0;    // value − target then
    double startVelocity_ = 0;
};

} // namespace pindle
