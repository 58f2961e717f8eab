#pragma once

#include <QString>

namespace pindle {

// The easing of one movement: a spring with a bounce, an instant jump, or one
// of the three cubic Bézier timing curves.
class PoseCurve
{
public:
    enum class Kind { spring, instant, easeIn, easeOut, easeInOut };

    PoseCurve() : PoseCurve(Kind::instant) {}
    static PoseCurve spring(double bounce) { return PoseCurve(Kind::spring, bounce); }
    static PoseCurve instant() { return PoseCurve(Kind::instant); }
    static PoseCurve easeIn() { return PoseCurve(Kind::easeIn); }
    static PoseCurve easeOut() { return PoseCurve(Kind::easeOut); }
    static PoseCurve easeInOut() { return PoseCurve(Kind::easeInOut); }

    Kind kind() const { return kind_; }
    // The spring's bounce; 0 for the other curves.
    double bounce() const { return bounce_; }
    // "spring(0.22)", "instant", "easeIn", "easeOut" or "easeInOut", for
    // traces.
    QString name() const;

    // The eased fraction after `elapsed` of `duration` seconds. A spring is
    // not limited to the duration and may pass 1; the Bézier curves give
    // exactly 1 from the end on.
    double progress(double elapsed, double duration) const;

    // A spring's value at time t for the period d (critically damped for a
    // bounce of 0 or less, the damping ratio never below 0.01).
    static double springValue(double t, double bounce, double period);
    // The Bézier curve's y at the x fraction (0...1), its parameter found by
    // Newton's method and then bisection.
    static double bezierValue(Kind kind, double x);

    friend bool operator==(const PoseCurve& a, const PoseCurve& b)
    {
        return a.kind_ == b.kind_ && (a.kind_ != Kind::spring || a.bounce_ == b.bounce_);
    }
    friend bool operator!=(const PoseCurve& a, const PoseCurve& b) { return !(a == b); }

private:
    explicit PoseCurve(Kind kind, double bounce = 0) : kind_(kind), bounce_(bounce) {}
    Kind kind_;
    double bounce_;
};

} // namespace pindle
