/*
 * Gives white-based and orange inks, interface fonts and a spring solved in closed form. The
 * spring keeps no clock: callers pass `now` in the unit of `response`, which must not be zero as
 * it divides.
 */
#pragma once
// TEMPORARY until the kit lands: replaced by the kit's palette and fonts.
#include "paper/paper_fonts.h"
#include <QColor>
#include <QFont>
namespace pindle::Stopgap {
inline QColor white(qreal a) { QColor c(Qt::white); c.setAlphaF(float(a)); return c; }
inline QColor ink() { return white(0.92); }
inline QColor muted() { return white(0.55); }
inline QColor well() { return white(0.06); }
inline QColor accent() { return QColor::fromRgbF(1.0f, 0.62f, 0.2f); }
inline QColor amber() { return QColor::fromRgbF(1.0f, 0.72f, 0.3f); }
inline QFont font(qreal size, QFont::Weight w = QFont::Normal) { return PaperFonts::interface(size, w); }
inline QFont rounded(qreal size, QFont::Weight w = QFont::Normal) { return PaperFonts::interface(size, w); }
}
#include <cmath>
namespace pindle::Stopgap {
struct Spring
{
    double response = 0.38;
    double damping = 0.7;
    double from = 0, to = 0, start = 0;
    bool animating = false;
    // A bounce of 0.3 gives 0.7, -0.5 gives 2, and -1 or less a huge damping in place of a
    // division by zero.
    static double dampingFor(double bounce) { return bounce >= 0 ? 1 - std::min(bounce, 1.0) : bounce > -1 ? 1 / (1 + bounce) : 1e9; }
    double progress(double t) const
    {
        if (t <= 0) return 0;
        const double w = 2 * M_PI / response;
        if (damping >= 1) return 1 - std::exp(-w * t) * (1 + w * t);
        const double d = damping * w, wd = w * std::sqrt(1 - damping * damping);
        return 1 - std::exp(-d * t) * (std::cos(wd * t) + d / wd * std::sin(wd * t));
    }
    double value(double now) const { return animating ? from + (to - from) * progress(now - start) : to; }
    // `from` is read first because value() still needs the old target and start; a retarget in
    // mid-flight thus begins where the spring stands.
    void setTarget(double target, double now) { from = value(now); to = target; start = now; animating = from != to; }
    void jump(double v) { from = to = v; animating = false; }
    // Past three responses (1.14 at 0.38) the spring is cut off and value() returns exactly `to`.
    bool isSettled(double now) { if (animating && now - start > response * 3) animating = false; return !animating; }
};
}
