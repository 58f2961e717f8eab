/*
 * Draws a glow from a blurred halo, a rim that traces itself in from both ends and a streak of
 * light running along that rim. NotchDropGlow turns the state set by setOn and setReduceMotion,
 * plus a time from the caller, into a NotchDropGlowFrame, which paints itself from plain numbers.
 * No clock is read here: the caller passes times from one clock to every call and repaints while
 * needsFrames is true. With motion the spring `shown_` drives the appearance; with reduced motion
 * the frame is fully shown and opacity() alone fades it.
 */
#include "paper/notch_glow.h"

#include "paper/continuous_shapes.h"
#include "paper/notch_palette.h"
#include "paper/paper_painter.h"

#include <QPainter>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pindle {

namespace {

// Added to the whole width and height, so the halo extends 8 points past each side before its
// blur.
constexpr qreal haloGrowth = 16;
constexpr qreal haloBlur = 7;
constexpr qreal rimWidth = 2;
constexpr qreal lightBlur = 0.8;

// Scales the painter by (sx, sy) about `anchor`.
void scaleAbout(QPainter& painter, QPointF anchor, qreal sx, qreal sy)
{
    // Points pass through these in reverse order: the anchor moves to the origin, the scale
    // applies, and the anchor moves back, so it stays in place.
    painter.translate(anchor);
    painter.scale(sx, sy);
    painter.translate(-anchor);
}

// The outline as a polyline with the distance along it at every point, so
// that its pieces are cut in one walk (the rim is cut three times a frame).
struct Polyline
{
    // Both lists have one entry per point, and the distances start at 0 and never decrease.
    QPolygonF points;
    std::vector<qreal> distance;

    explicit Polyline(const QPainterPath& path)
    {
        const QList<QPolygonF> parts = path.toSubpathPolygons();
        if (parts.isEmpty())
            return;
        points = parts.first();
        distance.reserve(points.size());
        qreal total = 0;
        for (qsizetype i = 0; i < points.size(); ++i) {
            if (i > 0)
                total += QLineF(points.at(i - 1), points.at(i)).length();
            distance.push_back(total);
        }
    }

    qreal length() const { return distance.empty() ? 0 : distance.back(); }

    // The caller keeps `segment`, which only moves forward, so successive calls need rising
    // distances. It stops at the last segment, and at least two points are needed, which trimmed()
    // checks first.
    QPointF pointAt(qreal d, std::size_t& segment) const
    {
        while (segment + 2 < distance.size() && distance[segment + 1] < d)
            ++segment;
        const qreal span = distance[segment + 1] - distance[segment];
        // Two equal neighbouring points give a span of 0, which must not be divided by.
        const qreal t = span > 0 ? std::clamp((d - distance[segment]) / span, 0.0, 1.0) : 0.0;
        return points.at(qsizetype(segment)) + (points.at(qsizetype(segment) + 1) - points.at(qsizetype(segment))) * t;
    }

    // The part from `from` to `to` (fractions of the length).
    QPainterPath trimmed(qreal from, qreal to) const
    {
        QPainterPath result;
        const qreal total = length();
        from = std::clamp(std::isfinite(from) ? from : 0.0, 0.0, 1.0);
        to = std::clamp(std::isfinite(to) ? to : 0.0, 0.0, 1.0);
        if (from >= to || !(total > 0) || points.size() < 2)
            return result;
        const qreal start = from * total;
        const qreal end = to * total;
        std::size_t segment = 0;
        result.moveTo(pointAt(start, segment));
        // With distances 0, 10 and 30, trimming from 0.25 to 0.5 starts at 7.5, passes the point
        // at 10 and ends at 15.
        for (std::size_t i = segment + 1; i < distance.size() && distance[i] < end; ++i)
            result.lineTo(points.at(qsizetype(i)));
        result.lineTo(pointAt(end, segment));
        return result;
    }
};

QPen rimPen(const QColor& color)
{
    QPen pen(color, rimWidth, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    return pen;
}

} // namespace

QRectF NotchDropGlowFrame::paintedRect() const
{
    // Half the growth, twice the blur radius and 2 points to spare: 8 + 14 + 2 = 24 on every side.
    // The shoulder adds to the left and right only.
    const qreal reach = haloGrowth / 2 + 2 * haloBlur + 2;
    return rect.adjusted(-reach - shoulder, -reach, reach + shoulder, reach);
}

void NotchDropGlowFrame::paint(QPainter& painter) const
{
    if (!(shown > 0) || !ContinuousShapes::isDrawable(rect))
        return;
    const QPointF centre = rect.center();
    const QColor accent = NotchPalette::accent();

    // The halo grows down out of the notch and breathes.
    {
        const QSizeF size(rect.width() + haloGrowth, rect.height() + haloGrowth);
        const QRectF halo(centre - QPointF(size.width() / 2, size.height() / 2), size);
        const qreal radius = cornerRadius + 3;
        const QPainterPath path = ContinuousShapes::roundedRect(halo, ContinuousShapes::CornerRadii{0, 0, radius, radius});
        const QPointF topCentre(halo.center().x(), halo.top());
        painter.save();
        scaleAbout(painter, topCentre, 1 + 0.012 * breath, 1 + 0.012 * breath);
        // Scaling about the top centre holds the top edge still while the halo grows: at a `shown`
        // of 0.5 it has 0.96 of its width and 0.8 of its height.
        scaleAbout(painter, topCentre, 0.92 + 0.08 * shown, 0.6 + 0.4 * shown);
        // The breathing goes into the painter's opacity, not the colour, so
        // that the blurred halo is made once and reused every frame.
        const qreal breathing = std::max<qreal>(0, 0.45 + 0.1 * breath);
        // The spring can carry `shown` past 1; the size follows it there, but the opacity is held
        // at 1 before breathing is applied.
        painter.setOpacity(painter.opacity() * std::clamp<qreal>(shown, 0, 1) * breathing);
        PaperPainter::paintShadow(painter, path, accent, haloBlur, {});
        painter.restore();
    }

    // The rim draws itself in from both top ends to the middle of the bottom.
    const QSizeF rimSize(rect.width() + 6, rect.height() + 3);
    // The extra 1.5 cancels half of the added height, so the top stays level with the rectangle
    // while the bottom drops by 3 and each side moves out by 3.
    const QRectF rim(centre - QPointF(rimSize.width() / 2, rimSize.height() / 2 - 1.5), rimSize);
    const Polyline outline(NotchHousingShape{cornerRadius + 3, shoulder, true}.path(rim));
    // Each stroke covers at most half of the outline: at 0.5 they cover 0 to 0.25 and 0.75 to 1,
    // and at 1 they meet.
    const qreal half = 0.5 * std::clamp<qreal>(shown, 0, 1);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(rimPen(NotchPalette::withOpacity(accent, 0.85)));
    painter.drawPath(outline.trimmed(0, half));
    painter.drawPath(outline.trimmed(1 - half, 1));
    if (light) {
        // The streak trails 0.18 behind `light`, cut off at both ends: 0.1 lights 0 to 0.1, and
        // 1.1 lights 0.92 to 1.
        const QPainterPath streak = outline.trimmed(std::max(0.0, *light - 0.18), std::min(1.0, *light));
        if (!streak.isEmpty()) {
            QPainterPathStroker stroker(rimPen(Qt::white));
            painter.setOpacity(painter.opacity() * std::clamp<qreal>(shown, 0, 1));
            PaperPainter::paintShadow(painter, stroker.createStroke(streak), QColor::fromRgbF(1, 1, 1, 0.9f),
                                      lightBlur, {});
        }
    }
    painter.restore();
}

void NotchDropGlow::setOn(bool on, double now)
{
    // A repeated call must not restart the highlight or the fade.
    if (on == isOn_)
        return;
    // Has to be read before isOn_ changes, because opacity() takes its target from it; a fade
    // turned round midway then continues from where it stood.
    const double wasOpacity = opacity(now);
    isOn_ = on;
    if (on) {
        // Every new drag starts the highlight again.
        since_ = now;
        frozenAt_.reset();
    } else {
        frozenAt_ = now;
    }
    fadeFrom_ = wasOpacity;
    fadeStart_ = now;
    if (on)
        shown_.setSpring(0.5, 0.7);
    else
        shown_.setSpring(0.28, 1.0);
    shown_.setTarget(on ? 1 : 0, now);
    // Cancels the movement just started; the fade set up above carries the change instead.
    if (reduceMotion_)
        shown_.jumpTo(on ? 1 : 0);
}

void NotchDropGlow::setReduceMotion(bool reduceMotion, double now)
{
    if (reduceMotion == reduceMotion_)
        return;
    reduceMotion_ = reduceMotion;
    // A change of the setting is not animated: the glow stands where it is headed.
    shown_.jumpTo(isOn_ ? 1 : 0);
    fadeFrom_ = isOn_ ? 1 : 0;
    // Dates the fade a full duration back so that it counts as over, with its starting value
    // already equal to the target.
    fadeStart_ = now - fadeDuration;
}

qreal NotchDropGlow::opacity(double now) const
{
    // With motion, the frame's `shown` does the fading, so this must not dim the glow a second
    // time.
    if (!reduceMotion_)
        return 1;
    const double target = isOn_ ? 1 : 0;
    const double elapsed = now - fadeStart_;
    if (elapsed >= fadeDuration)
        return target;
    return fadeFrom_ + (target - fadeFrom_) * MotionCurves::bezier(0, 0.58, std::max(0.0, elapsed / fadeDuration));
}

NotchDropGlowFrame NotchDropGlow::frame(double now) const
{
    NotchDropGlowFrame f;
    f.rect = rect;
    f.cornerRadius = cornerRadius;
    f.shoulder = shoulder;
    if (reduceMotion_) {
        // Fully shown even when the glow is off: opacity() is what hides it then.
        f.shown = 1;
        return f;
    }
    f.shown = shown_.value(now);
    // The highlight and the breathing stand still while the glow is off.
    const double e = std::min(now, frozenAt_.value_or(now)) - since_;
    // The phase runs up to 1.18 rather than 1 so that the streak's tail leaves the outline before
    // the next round. Halfway through a period it is 0.59, lighting 0.41 to 0.59.
    if (e - lightDelay >= 0)
        f.light = std::fmod(e - lightDelay, lightPeriod) / lightPeriod * 1.18;
    // Starts from 0 at each switch-on; a quarter period later it is 1, which makes the halo 1.2 %
    // larger and its opacity factor 0.55.
    f.breath = std::sin(2 * std::numbers::pi * e / breathPeriod);
    return f;
}

bool NotchDropGlow::needsFrames(double now) const
{
    if (reduceMotion_)
        return now - fadeStart_ < fadeDuration;
    // While on, the streak and the breathing go on after the spring has settled, so frames are
    // needed throughout; once off, just until it comes to rest.
    return isOn_ || !shown_.isSettled(now);
}

void NotchDropGlow::paint(QPainter& painter, double now) const
{
    const qreal whole = opacity(now);
    if (!(whole > 0))
        return;
    painter.save();
    painter.setOpacity(painter.opacity() * whole);
    frame(now).paint(painter);
    painter.restore();
}

} // namespace pindle
