#pragma once

#include <QPointF>
#include <QRectF>

class QImage;
class QRegion;

namespace pindle {

// Moves the pixels of a kept picture inside `rect` by `delta` (points of
// the picture, at its device pixel ratio), as an area of it scrolls, and
// keeps `stale` (the picture's points still to be painted afresh) true:
// what was stale moves with its pixels, and what the move uncovers turns
// stale. Only what stays in view moves; nothing moves across the edges of
// `rect`. Answers false, and does nothing, when the move would not land on
// whole points and pixels (the caller then paints `rect` afresh).
bool scrollKeptPixels(QImage& picture, QRegion& stale, const QRectF& rect, const QPointF& delta);

} // namespace pindle
