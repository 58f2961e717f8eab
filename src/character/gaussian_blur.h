#pragma once

#include <QtGlobal>

class QImage;

namespace pindle::GaussianBlur {

// The drawings give soft edges as a blur radius in points. A radius r is a
// Gaussian of standard deviation r / 2 (the blur reaches visibly about as far
// as r, fading out by 1.5 r), the same for shadows and blurred strokes.
inline qreal sigmaForRadius(qreal radius) { return radius / 2; }

// Blurs every channel of a premultiplied ARGB image in place with a
// separable Gaussian of the given radius in points, at `devicePixelRatio`
// pixels per point. Pixels beyond the edges count as transparent, so leave a
// margin of 1.5 × radius around what is drawn. Other formats are converted.
void blur(QImage& image, qreal radius, qreal devicePixelRatio = 1);

} // namespace pindle::GaussianBlur
