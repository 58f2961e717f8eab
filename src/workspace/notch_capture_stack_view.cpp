/*
 * Draws screenshots as small framed paper photos, alone or as a stack whose newest photo drops in,
 * and the paper slip and paper clip that go with them. Single and stacked photos all end in one
 * drawing routine, which either uses the shared picture and shadow caches or does the scaling and
 * blurring itself, so that other threads can paint too. Painting restores the caller's painter
 * state and multiplies into its opacity, so a caller can fade or transform the whole drawing.
 */
#include "workspace/notch_capture_stack_view.h"

#include "paper/continuous_shapes.h"
#include "paper/notch_palette.h"
#include "paper/paper_colors.h"
#include "paper/paper_fonts.h"
#include "paper/paper_painter.h"
#include "paper/symbol_icons.h"

#include <QCache>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace pindle::NotchCaptureStackView {

namespace {

// Turns the painter about `center` by `degrees`.
void turnAbout(QPainter& painter, const QPointF& center, qreal degrees)
{
    // The painter applies the last call to a point first, so `center` moves to the origin, is
    // turned there and comes back unmoved. Nothing is saved here: the caller brackets this with
    // save and restore.
    painter.translate(center);
    painter.rotate(degrees);
    painter.translate(-center);
}

// The picture scaled and cropped to fill `size` at `ratio`.
QImage fitted(const QImage& image, const QSizeF& size, qreal ratio)
{
    if (image.isNull() || image.width() <= 0 || image.height() <= 0 || size.isEmpty())
        return {};
    // Device pixels, at least one each way: a side of 0.2 points at ratio 1 would round to 0.
    const QSize pixels((size * ratio).toSize().expandedTo(QSize(1, 1)));
    // Scales until both sides cover the target, then cuts the middle out. A 1600x900 picture for
    // 40x40 pixels becomes 71x40, and the cut starts at x = 15.
    const QImage scaled = image.scaled(pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    return scaled.copy((scaled.width() - pixels.width()) / 2, (scaled.height() - pixels.height()) / 2, pixels.width(),
                       pixels.height());
}

// fitted(), made once per picture and size: a notice redraws its photos on
// every frame, and scaling a whole screenshot down each time would cost
// more than the rest of it.
QImage filled(const QImage& image, const QSizeF& size, qreal ratio)
{
    if (image.isNull() || image.width() <= 0 || image.height() <= 0 || size.isEmpty())
        return {};
    // Each picture costs 1, so 24 fit before the least recently used go. Nothing locks the cache,
    // hence the interface thread only.
    static QCache<QString, QImage> cache(24);
    const QSize pixels((size * ratio).toSize().expandedTo(QSize(1, 1)));
    // An image's cache key changes when its pixels do, so an edited picture gets a fresh entry.
    // Sizes count in pixels: 40x30 points at ratio 2 and 80x60 at ratio 1 share one.
    const QString key = QString::number(image.cacheKey()) + QLatin1Char('|') + QString::number(pixels.width())
                        + QLatin1Char('x') + QString::number(pixels.height());
    if (const QImage* known = cache.object(key))
        return *known;
    QImage result = fitted(image, size, ratio);
    cache.insert(key, new QImage(result), 1);
    return result;
}

const QColor photoShadowColor = QColor::fromRgbF(0, 0, 0, 0.45f);
constexpr qreal photoShadowRadius = 3;
// 3 * 2 + 2 = 8 points of room for the blur. The shadow picture is made with this margin and
// placed by it, so both must use the same value.
constexpr qreal photoShadowPad = photoShadowRadius * 2 + 2;
constexpr qreal photoCorner = 3.5;

// One photo; `kept` says whether its shadow and scaled picture come from
// (and go to) the shared caches, which only the interface thread may use;
// without them `shadow` is the frame's shadow, or none to make it here.
void drawPhoto(QPainter& painter, const QRectF& rect, const QImage& image, qreal border, bool kept,
               const QImage& shadow = {})
{
    if (!ContinuousShapes::isDrawable(rect))
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPainterPath frame = ContinuousShapes::roundedRect(rect, photoCorner);
    constexpr QPointF shadowOffset(0, 2);
    if (kept) {
        PaperPainter::paintShadow(painter, frame, photoShadowColor, photoShadowRadius, shadowOffset);
    } else {
        // As paintShadow places it.
        const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        // For a frame at (20, 20) the shadow picture starts at (12, 14): 8 points out, then 2
        // down. It is drawn unscaled, so a `shadow` passed in must be made for this rect's size.
        painter.drawImage(frame.boundingRect().topLeft() - QPointF(photoShadowPad, photoShadowPad) + shadowOffset,
                          shadow.isNull() ? photoShadow(rect.size(), ratio) : shadow);
    }
    painter.fillPath(frame, QColor::fromRgbF(0.97f, 0.97f, 0.97f));
    const QRectF inner = rect.adjusted(border, border, -border, -border);
    if (ContinuousShapes::isDrawable(inner)) {
        const QPainterPath picture = ContinuousShapes::roundedRect(inner, 2);
        // This dark ground is what shows when the image is null.
        painter.fillPath(picture, QColor::fromRgbF(0.3f, 0.3f, 0.3f));
        const qreal ratio = PaperPainter::pixelsPerPoint(painter);
        const QImage photo = kept ? filled(image, inner.size(), ratio) : fitted(image, inner.size(), ratio);
        if (!photo.isNull()) {
            // Intersecting keeps the caller's own clip in force while the photo's square corners
            // are cut to the rounded ones.
            painter.setClipPath(picture, Qt::IntersectClip);
            painter.drawImage(inner, photo, QRectF(photo.rect()));
        }
    }
    painter.restore();
}

} // namespace

// A transparent picture to paint on in points: 100x50 at ratio 2 holds 200x100 pixels. The fill is
// needed because a new QImage starts with undefined pixels.
QImage clearPicture(const QSizeF& points, qreal ratio)
{
    QImage picture((points * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    return picture;
}

void paintPhoto(QPainter& painter, const QRectF& rect, const QImage& image, qreal border)
{
    drawPhoto(painter, rect, image, border, true);
}

// Depends on the size alone, so one result can serve repeated paintPhotoAnyThread calls for photos
// of that size.
QImage photoShadow(const QSizeF& size, qreal ratio)
{
    return PaperPainter::blurredShape(ContinuousShapes::roundedRect(QRectF(QPointF(), size), photoCorner),
                                      photoShadowColor, photoShadowRadius, ratio, photoShadowPad);
}

void paintPhotoAnyThread(QPainter& painter, const QRectF& rect, const QImage& image, qreal border,
                         const QImage& shadow)
{
    drawPhoto(painter, rect, image, border, false, shadow);
}

// `images` runs newest first and at most three are drawn; `count` feeds just the badge and may be
// larger. `rect` gives only the centre, as the photos keep their fixed size.
void paintStack(QPainter& painter, const QRectF& rect, const QList<QImage>& images, int count, qreal arrival,
                bool reduceMotion)
{
    if (!ContinuousShapes::isDrawable(rect))
        return;
    // A non-finite arrival counts as landed. `A` may overshoot, `P` may not: at 1.1 the photo is
    // scaled to 1.03 and sits 1.8 points low, while opacity and flash stay in range.
    const qreal A = std::isfinite(arrival) ? arrival : 1;
    const qreal P = std::clamp(A, 0.0, 1.0);
    const QPointF center = rect.center();
    const QRectF photo(center.x() - photoSize.width() / 2, center.y() - photoSize.height() / 2, photoSize.width(),
                       photoSize.height());
    painter.save();
    // The back photos, the third furthest back; they stay put as the front
    // one arrives.
    struct Back
    {
        qsizetype index;
        qreal degrees;
        QPointF offset;
    };
    // The furthest photo is painted first so that the nearer ones cover it. With two images, index
    // 2 is skipped and just one back photo shows.
    for (const Back& back : {Back{2, -8, {-5, 1}}, Back{1, 7, {5, 1}}}) {
        if (back.index >= images.size())
            continue;
        painter.save();
        painter.setOpacity(painter.opacity() * 0.85);
        painter.translate(back.offset);
        turnAbout(painter, center, back.degrees);
        paintPhoto(painter, photo, images.at(back.index), 2);
        painter.restore();
    }
    // The newest drops in from above, turning and growing, under a flash.
    const qreal degrees = reduceMotion ? -3 : -6 * (1 - A) - 3;
    // From arrival 0 to 1 the photo goes from -9 to -3 degrees, 0.7 to full size and 18 points up
    // to none; it is fully opaque from 0.4 on. Reduced motion keeps the final pose and only fades.
    const qreal scale = reduceMotion ? 1 : 0.7 + 0.3 * A;
    const qreal lift = reduceMotion ? 0 : 18 * (1 - A);
    const qreal opacity = reduceMotion ? P : std::min<qreal>(1, 2.5 * P);
    if (opacity > 0 && scale > 0) {
        painter.save();
        painter.setOpacity(painter.opacity() * opacity);
        painter.translate(0, -lift);
        painter.translate(center);
        painter.scale(scale, scale);
        painter.translate(-center);
        turnAbout(painter, center, degrees);
        // With no images, a blank framed photo is still drawn.
        paintPhoto(painter, photo, images.isEmpty() ? QImage() : images.first(), 2);
        const qreal flash = (1 - P) * 0.7;
        if (flash > 0) {
            painter.setRenderHint(QPainter::Antialiasing);
            painter.fillPath(ContinuousShapes::roundedRect(photo, 3.5), QColor::fromRgbF(1, 1, 1, float(flash)));
        }
        painter.restore();
    }
    // Painted outside the front photo's save and restore, so the badge neither turns nor fades
    // with it. The minimum width equals the height, 17, so a short number sits in a circle; one 12
    // points wide gives 22.
    if (count >= 2) {
        const QFont font = PaperFonts::rounded(10, QFont::Bold);
        const QString number = QLocale().toString(count);
        const qreal width = std::max<qreal>(17, QFontMetricsF(font).horizontalAdvance(number) + 10);
        const QRectF badge(center.x() + 30 - width / 2, center.y() - 18 - 17.0 / 2, width, 17);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(ContinuousShapes::capsule(badge), PaperColors::sheet());
        painter.setFont(font);
        painter.setPen(PaperColors::text());
        painter.drawText(badge, Qt::AlignCenter, number);
    }
    painter.restore();
}

// Empty below two, the same threshold at which paintStack draws its badge.
QString badgeLabel(int count)
{
    return count >= 2 ? QLocale().toString(count) + QStringLiteral(" screenshots") : QString();
}

// `mark` draws on top of the sheet with the ink pen already set, and may be empty. Painter changes
// it makes are undone afterwards.
void paintSlip(QPainter& painter, const QRectF& rect, const std::function<void(QPainter&, const QRectF&)>& mark)
{
    if (!ContinuousShapes::isDrawable(rect))
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath sheet = PaperPainter::wobblyPaperPath(rect);
    PaperPainter::paintShadow(painter, sheet, QColor::fromRgbF(0, 0, 0, 0.35f), 2, {0, 1});
    painter.fillPath(sheet, PaperColors::sheet());
    painter.setPen(PaperColors::ink(0.7));
    if (mark)
        mark(painter, rect);
    painter.restore();
}

void paintPinClip(QPainter& painter, const QPointF& center)
{
    constexpr qreal size = 15;
    const qreal ratio = PaperPainter::pixelsPerPoint(painter);
    // The clip in metal and its hard little shadow, made once per pixel
    // ratio: lists draw one on every pinned card.
    struct Clip
    {
        QImage metal;
        QImage shadow;
    };
    static QCache<qreal, Clip> cache(4);
    const Clip* clip = cache.object(ratio);
    if (!clip) {
        const QPixmap coverage = SymbolIcons::pixmap(QStringLiteral("paperclip"), size, Qt::white, ratio);
        // Nothing is cached on failure, so the next call tries again.
        if (coverage.isNull())
            return;
        const auto filled = [&](const QBrush& brush) {
            QImage image = coverage.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
            QPainter fill(&image);
            // SourceIn keeps the symbol's alpha and replaces its colour, so one white symbol
            // yields both the metal and the shadow.
            fill.setCompositionMode(QPainter::CompositionMode_SourceIn);
            fill.fillRect(QRectF(0, 0, size, size), brush);
            return image;
        };
        auto* made = new Clip{filled(NotchPalette::metal(QRectF(0, 0, size, size))),
                              filled(QColor::fromRgbF(0, 0, 0, 0.4f))};
        // The cache takes ownership. At cost 1 of 4 the new entry is kept, so `clip` stays valid
        // for the rest of this call.
        cache.insert(ratio, made);
        clip = made;
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    turnAbout(painter, center, -28);
    const QRectF target(center.x() - size / 2, center.y() - size / 2, size, size);
    // The painter is already turned, so the one-point shift follows the clip's own axis: about
    // 0.47 right and 0.88 down on the page.
    painter.drawImage(target.translated(0, 1), clip->shadow);
    painter.drawImage(target, clip->metal);
    painter.restore();
}

QString pinClipLabel()
{
    return QStringLiteral("Pinned");
}

} // namespace pindle::NotchCaptureStackView
