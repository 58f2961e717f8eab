#pragma once

#include "paper/motion_curves.h"

#include <QRectF>

#include <optional>

class QPainter;

namespace pindle {

// One frame of the glow around the notch while files are dragged over it:
// a soft halo that grows down out of the notch and breathes, and a rim that
// draws itself in from both top ends, with a highlight running along it.
struct NotchDropGlowFrame
{
    QRectF rect;              // the pocket the glow surrounds
    qreal cornerRadius = 9;
    qreal shoulder = 0;
    qreal shown = 0;          // 0 hidden … 1 shown
    std::optional<double> light; // where the travelling highlight is (0…1.18)
    double breath = 0;        // −1 … 1

    // Paints the frame centred on the centre of `rect`.
    void paint(QPainter& painter) const;
    // What painting may touch (halo and its blur included).
    QRectF paintedRect() const;
};

// The glow's own motion in time: on and off on springs (or a 0.2 s fade
// with reduced motion), the breathing and the highlight that starts 0.3 s
// after every new drag and runs every 2.2 s. Times are seconds on any
// monotonic clock the host ticks; the host ticks only while `needsFrames`.
class NotchDropGlow
{
public:
    QRectF rect;
    qreal cornerRadius = 9;
    qreal shoulder = 0;

    bool isOn() const { return isOn_; }
    bool reduceMotion() const { return reduceMotion_; }
    // When the current drag began (restarts the highlight).
    double since() const { return since_; }

    // Turns the glow on or off at `now`; turning on restarts the highlight.
    void setOn(bool on, double now);
    void setReduceMotion(bool reduceMotion, double now);

    // The frame to draw at `now`, and the opacity of the whole glow.
    NotchDropGlowFrame frame(double now) const;
    qreal opacity(double now) const;
    // False once nothing moves: off and folded away, or on with reduced
    // motion and faded in.
    bool needsFrames(double now) const;
    // Paints the glow at `now` (nothing while it is hidden).
    void paint(QPainter& painter, double now) const;

    static constexpr double lightDelay = 0.3;
    static constexpr double lightPeriod = 2.2;
    static constexpr double breathPeriod = 3;
    static constexpr double fadeDuration = 0.2;

private:
    bool isOn_ = false;
    bool reduceMotion_ = false;
    double since_ = -1e9;
    SpringValue shown_;
    std::optional<double> frozenAt_; // when it went off: the highlight stops there
    double fadeFrom_ = 0;            // the reduced-motion fade's start and its time
    double fadeStart_ = -1e9;
};

} // namespace pindle
