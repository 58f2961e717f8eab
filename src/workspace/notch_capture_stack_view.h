#pragma once

#include <QImage>
#include <QList>
#include <QRectF>

#include <functional>

class QPainter;

// Small pictures of the notch's notices and cards: the pile of screenshot
// photos of the captured notice, one bordered photo, the paper slip that
// carries a symbol or an agent's logo, and the clip that marks pinned items.
// Painters only: their users place them and keep no state for them.
namespace pindle::NotchCaptureStackView {

// The size the notice row gives the stack.
inline constexpr QSizeF stackSize{66, 46};
// A photo's frame in the stack.
inline constexpr QSizeF photoSize{58, 38};

// One photo filling `rect`: the picture cropped to fill (a grey placeholder
// when it is null), a white border of `border` points, a soft shadow.
void paintPhoto(QPainter& painter, const QRectF& rect, const QImage& image, qreal border);
// The same photo drawn without the interface thread's caches, so a worker
// can draw it into a picture of its own: it scales the picture each time.
// `shadow` is photoShadow() of the photo's size at the device's ratio, kept
// by the caller (none: made here).
void paintPhotoAnyThread(QPainter& painter, const QRectF& rect, const QImage& image, qreal border,
                         const QImage& shadow = {});
// The soft shadow a photo of `size` casts at `ratio`; any thread.
QImage photoShadow(const QSizeF& size, qreal ratio);

// The pile centred in `rect`: up to two earlier photos askew behind, the
// newest dropping in with a flash as `arrival` runs 0 → 1, and a badge with
// `count` when it is 2 or more. At most three images are shown.
void paintStack(QPainter& painter, const QRectF& rect, const QList<QImage>& images, int count, qreal arrival,
                bool reduceMotion);
// What a screen reader says of the badge ("3 screenshots"); empty below 2.
QString badgeLabel(int count);

// A paper slip filling `rect` with `mark` painted over its centre (the
// painter's pen is already the slip's ink at 0.7).
void paintSlip(QPainter& painter, const QRectF& rect, const std::function<void(QPainter&, const QRectF&)>& mark);

// A transparent picture of `points` at `ratio` pixels a point: what a
// card's paper or photo is drawn into once, then copied on every paint.
QImage clearPicture(const QSizeF& points, qreal ratio);

// The metal paperclip of pinned items, centred on `center`, 15 points.
void paintPinClip(QPainter& painter, const QPointF& center);
// "Pinned": its accessible label.
QString pinClipLabel();

} // namespace pindle::NotchCaptureStackView
