#pragma once

#include <QtGlobal>

class QColor;
class QImage;

namespace pindle::GaussianBlur {

// The drawings give soft edges as a blur radius in points. A radius r is a
// Gaussian of standard deviation r / 2 (the blur reaches visibly about as far
// as r, fading out by 1.5 r), the same for shadows and blurred strokes.
inline qreal sigmaForRadius(qreal radius) { return radius / 2; }

// Whether a blur of `radius` points shows at all at `devicePixelRatio`:
// below a third of a pixel of deviation its neighbours get under 2 %.
inline bool isVisible(qreal radius, qreal devicePixelRatio)
{
    return sigmaForRadius(radius) * devicePixelRatio >= 0.35;
}

// Blurs an image in place with a separable Gaussian of the given radius in
// points, at `devicePixelRatio` pixels per point. A Format_Alpha8 image (a
// shape in one colour, as shadows and glows are) blurs its one channel;
// anything else is blurred as premultiplied ARGB. Pixels beyond the edges
// count as transparent, so leave a margin of 1.5 × radius around the shape.
void blur(QImage& image, qreal radius, qreal devicePixelRatio = 1);

// A shape (Format_Alpha8) in `color`, as premultiplied ARGB with the same
// device pixel ratio.
QImage tinted(const QImage& alpha, const QColor& color);

} // namespace pindle::GaussianBlur
