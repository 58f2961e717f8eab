#pragma once

#include "character/character_pose.h"

#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QSizeF>

#include <vector>

class QPainter;

namespace pindle {

// Draws the mascot, a bent paperclip with a face, from one pose, the pointer
// gaze and a frame size (48 × 100 points at design size). It keeps no state
// and runs no timers: every movement comes from the pose it is given. Vector
// shapes, strokes, gradients and soft shadows only; soft parts are drawn on
// small offscreen layers.
class PaperclipCharacterView
{
public:
    static constexpr double designWidth = 48;
    static constexpr double designHeight = 100;

    PaperclipCharacterView(const CharacterPose& pose, Vector2 pointerGaze, QSizeF size = {designWidth, designHeight});

    // Paints the character with its frame's top-left corner at `topLeft`, in
    // the painter's coordinates (points). The pose's offset moves it from
    // there, and shadows and overshooting limbs reach a few points beyond.
    void paint(QPainter& painter, QPointF topLeft = {}) const;
    // The character alone on a transparent image of the frame's size (plus
    // `margin` points around) at `devicePixelRatio`.
    QImage render(qreal devicePixelRatio, qreal margin = 0) const;

    // Pieces of the drawing, for tests and for views that need its geometry.
    // The wire's centre line: 40 control points in the 48 × 100 design space,
    // and the spline through them (235 points), computed once.
    static const std::vector<QPointF>& controlPoints();
    static const std::vector<QPointF>& smoothedCenterLine();
    // A centripetal Catmull-Rom spline through `points`, `samples` per segment.
    static std::vector<QPointF> catmullRom(const std::vector<QPointF>& points, int samples);
    // How far sideways a point at design height y moves for the bend.
    static double bendShift(double y, double bend) { return 16.2 * (1 - y / 100) * (1 - y / 100) * bend; }
    // The centre line fitted to `rect`, cut to the points at design height
    // `maxY` or above.
    static QPainterPath wirePath(const QRectF& rect, double bend, double maxY);
    static QPainterPath closedEyeLidPath(const QRectF& rect);
    static QPainterPath eyebrowPath(const QRectF& rect);

    // What the face shows, as the drawing decides it.
    double eyeOpennessShown() const;
    bool showsEyeballs() const { return eyeOpennessShown() >= 0.15; }
    bool showsMouth() const { return pose_.mouthOpen > 0.02; }
    Vector2 gazeShown() const;
    // Horizontal and vertical scale of the whole character.
    QPointF bodyScale() const;

    // How often this thread has drawn a straight wire anew rather than
    // reusing a kept one.
    static int wireDrawings();

private:
    void paintLocal(QPainter& painter, qreal pixelsPerPoint) const;

    CharacterPose pose_;
    Vector2 pointerGaze_;
    QSizeF size_;
};

} // namespace pindle
