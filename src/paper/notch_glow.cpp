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

constexpr qreal haloGrowth = 16;
constexpr qreal haloBlur = 7;
constexpr qreal rimWidth = 2;
constexpr qreal lightBlur = 0.8;

// Scales the painter by (sx, sy) about `anchor`.
void scaleAbout(QPainter& painter, QPointF anchor, qreal sx, qreal sy)
{
    painter.translate(anchor);
    painter.scale(sx, sy);
    painter.translate(-anchor);
}

QPen rimPen(const QColor& color)
{
    QPen pen(color, rimWidth, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    return pen;
}

} // namespace

QRectF NotchDropGlowFrame::paintedRect() const
{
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
        scaleAbout(painter, topCentre, 0.92 + 0.08 * shown, 0.6 + 0.4 * shown);
        painter.setOpacity(painter.opacity() * std::clamp<qreal>(shown, 0, 1));
        PaperPainter::paintShadow(painter, path, NotchPalette::withOpacity(accent, 0.45 + 0.1 * breath), haloBlur,
                                  {});
        painter.restore();
    }

    // The rim draws itself in from both top ends to the middle of the bottom.
    const QSizeF rimSize(rect.width() + 6, rect.height() + 3);
    const QRectF rim(centre - QPointF(rimSize.width() / 2, rimSize.height() / 2 - 1.5), rimSize);
    const QPainterPath outline = NotchHousingShape{cornerRadius + 3, shoulder, true}.path(rim);
    const qreal half = 0.5 * std::clamp<qreal>(shown, 0, 1);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(rimPen(NotchPalette::withOpacity(accent, 0.85)));
    painter.drawPath(ContinuousShapes::trimmed(outline, 0, half));
    painter.drawPath(ContinuousShapes::trimmed(outline, 1 - half, 1));
    if (light) {
        const QPainterPath streak =
            ContinuousShapes::trimmed(outline, std::max(0.0, *light - 0.18), std::min(1.0, *light));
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
    if (on == isOn_)
        return;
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
    fadeStart_ = now - fadeDuration;
}

qreal NotchDropGlow::opacity(double now) const
{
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
        f.shown = 1;
        return f;
    }
    f.shown = shown_.value(now);
    // The highlight and the breathing stand still while the glow is off.
    const double e = std::min(now, frozenAt_.value_or(now)) - since_;
    if (e - lightDelay >= 0)
        f.light = std::fmod(e - lightDelay, lightPeriod) / lightPeriod * 1.18;
    f.breath = std::sin(2 * std::numbers::pi * e / breathPeriod);
    return f;
}

bool NotchDropGlow::needsFrames(double now) const
{
    if (reduceMotion_)
        return now - fadeStart_ < fadeDuration;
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
