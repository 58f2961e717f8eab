#include "character/paperclip_character_view.h"

#include "character/gaussian_blur.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <limits>

namespace pindle {

namespace {

constexpr double gauge = 3.5;
constexpr double taper = 0.8;

QColor rgb(double r, double g, double b, double a = 1)
{
    return QColor::fromRgbF(float(r), float(g), float(b), float(a));
}

// Colours and gradients, made once.
struct Palette
{
    QColor wireOutline = rgb(0.27, 0.27, 0.39);
    QColor wireShade = rgb(0.33, 0.33, 0.49);
    QColor deepInk = rgb(0.05, 0.05, 0.10);
    QColor faceInk = rgb(0.09, 0.08, 0.11);

    static const Palette& shared()
    {
        static const Palette palette;
        return palette;
    }
};

// The metal runs from the top-leading to the bottom-trailing corner of the
// frame; the gloss from top to bottom.
QLinearGradient metalGradient(const QRectF& frame)
{
    QLinearGradient g(frame.topLeft(), frame.bottomRight());
    g.setColorAt(0, rgb(0.91, 0.91, 0.98));
    g.setColorAt(0.5, rgb(0.74, 0.74, 0.86));
    g.setColorAt(1, rgb(0.55, 0.55, 0.70));
    return g;
}

QLinearGradient glossGradient(const QRectF& frame)
{
    QLinearGradient g(QPointF(frame.center().x(), frame.top()), QPointF(frame.center().x(), frame.bottom()));
    g.setColorAt(0, rgb(1, 1, 1));
    g.setColorAt(0.5, rgb(1, 1, 1, 0.85));
    g.setColorAt(1, rgb(1, 1, 1, 0.45));
    return g;
}

QPen strokePen(const QBrush& brush, double width, Qt::PenCapStyle cap, Qt::PenJoinStyle join)
{
    QPen pen(brush, width, Qt::SolidLine, cap, join);
    pen.setMiterLimit(10);
    return pen;
}

// An offscreen layer over `rect` (points) at `pixelsPerPoint`.
struct Layer
{
    QRectF rect;
    QImage image;

    Layer(const QRectF& r, qreal pixelsPerPoint) : rect(r)
    {
        const QSize pixels(std::max(1, int(std::ceil(r.width() * pixelsPerPoint))),
                           std::max(1, int(std::ceil(r.height() * pixelsPerPoint))));
        image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(pixelsPerPoint);
        image.fill(Qt::transparent);
    }

    // A painter in the drawing's point coordinates.
    void paint(const std::function<void(QPainter&)>& draw)
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(-rect.topLeft());
        draw(p);
    }

    void drawOnto(QPainter& painter, QPointF shift = {}) const { painter.drawImage(rect.topLeft() + shift, image); }

    // The layer's shape in one colour, blurred: a shadow or a glow.
    QImage silhouette(const QColor& color, qreal radius) const
    {
        QImage s = image.copy();
        s.setDevicePixelRatio(image.devicePixelRatio());
        {
            QPainter p(&s);
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(QRectF(QPointF(), s.deviceIndependentSize()), color);
        }
        GaussianBlur::blur(s, radius, image.devicePixelRatio());
        return s;
    }
};

struct EyePlacement
{
    QPointF centre;
    QSizeF size;
    QPointF browOffset;
    QSizeF browSize;
    double browAngle;
    bool isLeft;
};

const EyePlacement eyes[2] = {
    {{10.4, 30.0}, {19.2, 17.0}, {1.4, -4.4}, {16.5, 6.6}, -7, true},
    {{33.8, 32.4}, {19.6, 17.4}, {4.0, -2.8}, {15.5, 6.6}, 10, false},
};

// Three round strokes of the wire, the top bend drawn thicker.
void taperedStroke(QPainter& p, const QBrush& brush, double width, double extra, const QPainterPath& whole,
                   const QPainterPath& middle, const QPainterPath& top)
{
    p.strokePath(whole, strokePen(brush, width, Qt::RoundCap, Qt::RoundJoin));
    p.strokePath(middle, strokePen(brush, width + extra / 2, Qt::RoundCap, Qt::RoundJoin));
    p.strokePath(top, strokePen(brush, width + extra, Qt::RoundCap, Qt::RoundJoin));
}

bool finite(const CharacterPose& p)
{
    for (double v : {p.offset.x, p.offset.y, p.rotation, p.scale, p.stretch, p.bend, p.eyeOpenness, p.eyeSize,
                     p.pupilSize, p.gaze.x, p.gaze.y, p.browRaise, p.browTilt, p.mouthOpen, p.opacity,
                     p.pointerTracking, p.blink})
        if (!std::isfinite(v))
            return false;
    return true;
}

} // namespace

PaperclipCharacterView::PaperclipCharacterView(const CharacterPose& pose, Vector2 pointerGaze, QSizeF size)
    : pose_(pose), pointerGaze_(pointerGaze), size_(size)
{
}

const std::vector<QPointF>& PaperclipCharacterView::controlPoints()
{
    static const std::vector<QPointF> points = {
        {19.0, 46.6}, {19.3, 55.0}, {19.5, 64.0}, {19.8, 71.6}, {20.6, 75.2}, {22.0, 77.8}, {24.0, 78.6},
        {26.1, 77.7}, {27.6, 75.0}, {28.4, 71.1}, {28.8, 64.0}, {28.8, 54.0}, {29.4, 42.0}, {30.4, 30.0},
        {31.0, 20.0}, {30.7, 13.0}, {29.1, 7.6},  {26.0, 4.0},  {21.6, 3.0},  {17.2, 4.0},  {14.0, 7.4},
        {12.2, 13.0}, {11.9, 24.0}, {12.2, 36.0}, {11.7, 52.0}, {11.5, 68.0}, {11.7, 79.0}, {12.6, 86.5},
        {15.0, 92.4}, {18.8, 96.0}, {23.4, 97.3}, {28.2, 96.2}, {32.3, 92.6}, {35.0, 87.2}, {36.2, 80.0},
        {36.7, 71.0}, {37.72, 63.0}, {39.2, 56.0}, {40.68, 50.5}, {41.6, 46.6},
    };
    return points;
}

const std::vector<QPointF>& PaperclipCharacterView::smoothedCenterLine()
{
    static const std::vector<QPointF> line = catmullRom(controlPoints(), 6);
    return line;
}

std::vector<QPointF> PaperclipCharacterView::catmullRom(const std::vector<QPointF>& points, int samples)
{
    samples = std::max(1, samples);
    if (points.size() < 3)
        return points;
    std::vector<QPointF> extended;
    extended.reserve(points.size() + 2);
    extended.push_back(2 * points[0] - points[1]);
    extended.insert(extended.end(), points.begin(), points.end());
    extended.push_back(2 * points.back() - points[points.size() - 2]);

    const auto lerp = [](QPointF a, QPointF b, double ta, double tb, double t) {
        return (tb - t) / (tb - ta) * a + (t - ta) / (tb - ta) * b;
    };
    const auto knot = [](QPointF a, QPointF b) {
        return std::max(1e-4, std::sqrt(std::hypot(b.x() - a.x(), b.y() - a.y())));
    };
    std::vector<QPointF> out;
    out.reserve(1 + (points.size() - 1) * size_t(samples));
    out.push_back(points[0]);
    for (size_t i = 0; i + 3 < extended.size(); ++i) {
        const QPointF p0 = extended[i], p1 = extended[i + 1], p2 = extended[i + 2], p3 = extended[i + 3];
        const double t0 = 0;
        const double t1 = knot(p0, p1);
        const double t2 = t1 + knot(p1, p2);
        const double t3 = t2 + knot(p2, p3);
        for (int j = 1; j <= samples; ++j) {
            if (j == samples) {
                out.push_back(p2);
                continue;
            }
            const double t = t1 + j * (t2 - t1) / samples;
            const QPointF a1 = lerp(p0, p1, t0, t1, t);
            const QPointF a2 = lerp(p1, p2, t1, t2, t);
            const QPointF a3 = lerp(p2, p3, t2, t3, t);
            const QPointF b1 = lerp(a1, a2, t0, t2, t);
            const QPointF b2 = lerp(a2, a3, t1, t3, t);
            out.push_back(lerp(b1, b2, t1, t2, t));
        }
    }
    return out;
}

QPainterPath PaperclipCharacterView::wirePath(const QRectF& rect, double bend, double maxY)
{
    QPainterPath path;
    const double sx = rect.width() / designWidth;
    const double sy = rect.height() / designHeight;
    bool first = true;
    for (const QPointF& p : smoothedCenterLine()) {
        if (!(p.y() <= maxY))
            continue;
        const QPointF mapped(rect.left() + (p.x() + bendShift(p.y(), bend)) * sx, rect.top() + p.y() * sy);
        if (first)
            path.moveTo(mapped);
        else
            path.lineTo(mapped);
        first = false;
    }
    return path;
}

QPainterPath PaperclipCharacterView::closedEyeLidPath(const QRectF& r)
{
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.quadTo(QPointF(r.center().x(), r.bottom() + 2), QPointF(r.right(), r.top()));
    return path;
}

QPainterPath PaperclipCharacterView::eyebrowPath(const QRectF& r)
{
    const double w = r.width();
    const double h = r.height();
    QPainterPath path;
    path.moveTo(r.left(), r.top() + 0.95 * h);
    path.quadTo(QPointF(r.left() + 0.5 * w, r.top() - 0.5 * h), QPointF(r.left() + w, r.top() + 0.6 * h));
    path.quadTo(QPointF(r.left() + 0.55 * w, r.top() + 0.5 * h), QPointF(r.left(), r.top() + 0.95 * h));
    path.closeSubpath();
    return path;
}

double PaperclipCharacterView::eyeOpennessShown() const
{
    return std::max(0.06, (1 - pose_.blink) * pose_.eyeOpenness);
}

Vector2 PaperclipCharacterView::gazeShown() const
{
    const double k = pose_.pointerTracking > 0 ? std::min(1.0, pose_.pointerTracking) : 0;
    return pose_.gaze + k * (pointerGaze_ - pose_.gaze);
}

QPointF PaperclipCharacterView::bodyScale() const
{
    return {pose_.scale / std::max(0.01, std::sqrt(pose_.stretch)), pose_.scale * pose_.stretch};
}

void PaperclipCharacterView::paintLocal(QPainter& painter, qreal ppp) const
{
    const Palette& c = Palette::shared();
    const QRectF frame(QPointF(), size_);
    const double bend = pose_.bend;
    const double margin = 6 + 16.2 * std::max(0.0, std::abs(bend) - 0.5);
    const QRectF area = frame.adjusted(-margin, -margin, margin, margin);

    // The wire: outline, then the masked metal with its shade, highlight and
    // gloss, the whole casting a soft shadow.
    const QPainterPath whole = wirePath(frame, bend, std::numeric_limits<double>::infinity());
    const QPainterPath middle = wirePath(frame, bend, 15.5);
    const QPainterPath top = wirePath(frame, bend, 10.5);

    Layer body(area, ppp);
    body.paint([&](QPainter& p) {
        taperedStroke(p, metalGradient(frame), gauge, taper, whole, middle, top);
        const auto blurredStroke = [&](const QColor& color, double width, QPointF shift, double radius) {
            Layer layer(area, ppp);
            layer.paint([&](QPainter& q) {
                q.translate(shift);
                q.strokePath(whole, strokePen(color, width, Qt::RoundCap, Qt::RoundJoin));
            });
            GaussianBlur::blur(layer.image, radius, ppp);
            layer.drawOnto(p);
        };
        blurredStroke(rgb(c.wireShade.redF(), c.wireShade.greenF(), c.wireShade.blueF(), 0.55), 0.6 * gauge,
                      {0.85, 0.85}, 0.55);
        blurredStroke(rgb(1, 1, 1, 0.55), 0.42 * gauge, {-0.55, -0.65}, 0.4);
        p.save();
        p.translate(-0.7, -0.8);
        p.strokePath(whole, strokePen(glossGradient(frame.translated(0.7, 0.8)), 0.65, Qt::RoundCap, Qt::RoundJoin));
        p.restore();
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        taperedStroke(p, Qt::black, gauge, taper, whole, middle, top);
    });

    Layer wire(area, ppp);
    wire.paint([&](QPainter& p) {
        taperedStroke(p, c.wireOutline, gauge + 1.1, taper, whole, middle, top);
        body.drawOnto(p);
    });
    QColor shadowInk = c.deepInk;
    shadowInk.setAlphaF(0.4f);
    painter.drawImage(area.topLeft() + QPointF(0.6, 1.5), wire.silhouette(shadowInk, 1.5));
    wire.drawOnto(painter);

    // The mouth opens downward from a fixed top line.
    if (showsMouth()) {
        const double m = pose_.mouthOpen;
        const QPointF centre(23.6 + bendShift(46, bend), 46);
        painter.save();
        painter.translate(centre.x(), centre.y() - 5.5);
        painter.scale(0.4 * m + 0.6, m);
        const QRectF mouth(-3.75, 0, 7.5, 11);
        QRadialGradient inside(QPointF(0, 0.75 * 11), 6);
        inside.setColorAt(0, rgb(0.32, 0.12, 0.14));
        inside.setColorAt(1, c.faceInk);
        painter.setPen(strokePen(c.faceInk, 1.0, Qt::FlatCap, Qt::MiterJoin));
        painter.setBrush(inside);
        painter.drawEllipse(mouth);
        painter.restore();
    }

    // The eyes, left first.
    const double openness = eyeOpennessShown();
    const Vector2 g = gazeShown();
    for (const EyePlacement& eye : eyes) {
        const QSizeF S = eye.size * pose_.eyeSize;
        const double spread = 4 * std::max(0.0, pose_.eyeSize - 1);
        const QPointF centre(eye.centre.x() + bendShift(eye.centre.y(), bend) + (eye.isLeft ? -spread : spread),
                             eye.centre.y());
        const QRectF eyeRect(centre - QPointF(S.width() / 2, S.height() / 2), S);

        if (openness >= 0.15) {
            const QRectF eyeArea = eyeRect.adjusted(-3, -3, 3, 3);
            Layer ball(eyeArea, ppp);
            ball.paint([&](QPainter& p) {
                p.translate(centre);
                p.scale(1, openness);
                p.translate(-centre);
                QPainterPath outline;
                outline.addEllipse(eyeRect);
                p.save();
                p.setClipPath(outline);
                p.setPen(Qt::NoPen);

                QRadialGradient white(eyeRect.topLeft() + QPointF(0.42 * S.width(), 0.36 * S.height()), 0.6 * S.width());
                white.setColorAt(0, rgb(1, 1, 1));
                white.setColorAt(0.5, rgb(0.96, 0.96, 0.98));
                white.setColorAt(1, rgb(0.74, 0.75, 0.84));
                p.setBrush(white);
                p.drawEllipse(eyeRect);

                QLinearGradient shade(QPointF(eyeRect.center().x(), eyeRect.top()),
                                      QPointF(eyeRect.center().x(), eyeRect.top() + 0.32 * S.height()));
                QColor shadeTop = c.wireShade;
                shadeTop.setAlphaF(0.3f);
                QColor clear = c.wireShade;
                clear.setAlphaF(0);
                shade.setColorAt(0, shadeTop);
                shade.setColorAt(1, clear);
                p.setBrush(shade);
                p.drawEllipse(eyeRect);

                const QSizeF P = QSizeF(8.4, 7.8) * pose_.pupilSize;
                const QPointF pupilCentre = centre + QPointF(g.x * S.width() * 0.24, g.y * S.height() * 0.22);
                const QRectF pupil(pupilCentre - QPointF(P.width() / 2, P.height() / 2), P);
                QRadialGradient dark(pupil.topLeft() + QPointF(0.4 * P.width(), 0.35 * P.height()),
                                     std::max(1e-3, 0.6 * P.width()));
                dark.setColorAt(0, rgb(0.28, 0.28, 0.28));
                dark.setColorAt(1, rgb(0.04, 0.04, 0.04));
                p.setBrush(dark);
                p.drawEllipse(pupil);
                const double catchLight = 0.3 * P.width();
                p.setBrush(Qt::white);
                p.drawEllipse(QRectF(pupil.topLeft() + QPointF(0.18 * P.width(), 0.14 * P.height()),
                                     QSizeF(catchLight, catchLight)));

                const QPointF glintCentre = centre + QPointF(-0.22 * S.width(), -0.25 * S.height());
                Layer glint(eyeArea, ppp);
                glint.paint([&](QPainter& q) {
                    q.translate(glintCentre);
                    q.rotate(-25);
                    q.setPen(Qt::NoPen);
                    q.setBrush(rgb(1, 1, 1, 0.7));
                    q.drawEllipse(QRectF(-0.11 * S.width(), -0.07 * S.height(), 0.22 * S.width(), 0.14 * S.height()));
                });
                GaussianBlur::blur(glint.image, 0.3, ppp);
                // The layer is in unscaled coordinates: undo the squint for it.
                p.restore();
                p.save();
                p.setClipPath(outline);
                p.resetTransform();
                p.translate(-eyeArea.topLeft());
                p.translate(centre);
                p.scale(1, openness);
                p.translate(-centre);
                glint.drawOnto(p);
                p.restore();

                QColor ring = c.faceInk;
                ring.setAlphaF(0.5f);
                p.setPen(strokePen(ring, 0.9, Qt::FlatCap, Qt::MiterJoin));
                p.setBrush(Qt::NoBrush);
                p.drawEllipse(eyeRect);
            });
            QColor ink = c.deepInk;
            ink.setAlphaF(0.35f);
            painter.drawImage(eyeArea.topLeft() + QPointF(0.3, 0.9), ball.silhouette(ink, 0.9));
            ball.drawOnto(painter);
        } else {
            const QRectF lid(centre - QPointF(0.36 * S.width(), 2), QSizeF(0.72 * S.width(), 4));
            painter.strokePath(closedEyeLidPath(lid), strokePen(c.faceInk, 1.8, Qt::RoundCap, Qt::MiterJoin));
        }

        // The eyebrow with a faint white glow, mirrored for the right eye.
        const QPointF browCentre = centre + QPointF(eye.browOffset.x(),
                                                    eye.browOffset.y() - S.height() / 2 - 4 * pose_.browRaise);
        const double angle = eye.isLeft ? eye.browAngle - pose_.browTilt : eye.browAngle + pose_.browTilt;
        const QRectF browRect(-eye.browSize.width() / 2, -eye.browSize.height() / 2, eye.browSize.width(),
                              eye.browSize.height());
        const auto drawBrow = [&](QPainter& p) {
            p.save();
            p.translate(browCentre);
            p.rotate(angle);
            if (!eye.isLeft)
                p.scale(-1, 1);
            p.setPen(strokePen(c.faceInk, 0.9, Qt::FlatCap, Qt::RoundJoin));
            p.setBrush(c.faceInk);
            p.drawPath(eyebrowPath(browRect));
            p.restore();
        };
        const double reach = eye.browSize.width() / 2 + 4;
        Layer brow(QRectF(browCentre - QPointF(reach, reach), QSizeF(2 * reach, 2 * reach)), ppp);
        brow.paint(drawBrow);
        painter.drawImage(brow.rect.topLeft(), brow.silhouette(rgb(1, 1, 1, 0.3), 0.6));
        brow.drawOnto(painter);
    }
}

void PaperclipCharacterView::paint(QPainter& painter, QPointF topLeft) const
{
    if (!finite(pose_) || !std::isfinite(pointerGaze_.x) || !std::isfinite(pointerGaze_.y) || !(pose_.opacity > 0)
        || size_.isEmpty())
        return; // a broken pose draws nothing rather than garbage
    const QPointF scale = bodyScale();
    const QPointF centre(size_.width() / 2, size_.height() / 2);
    QTransform placement;
    placement.translate(topLeft.x() + centre.x() + pose_.offset.x, topLeft.y() + centre.y() + pose_.offset.y);
    placement.rotate(pose_.rotation);
    placement.scale(scale.x(), scale.y());
    placement.translate(-centre.x(), -centre.y());

    // Draw the face and wire at the resolution they will be shown at.
    const qreal deviceRatio = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    const QTransform world = painter.worldTransform();
    const qreal worldScale = std::sqrt(std::abs(world.determinant()));
    const qreal ppp = std::clamp(deviceRatio * worldScale * std::max(std::abs(scale.x()), std::abs(scale.y())), 0.5, 16.0);

    const double margin = 10 + 16.2 * std::max(0.0, std::abs(pose_.bend) - 0.5);
    Layer character(QRectF(QPointF(-margin, -margin), size_ + QSizeF(2 * margin, 2 * margin)), ppp);
    character.paint([&](QPainter& p) { paintLocal(p, ppp); });

    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setTransform(placement, true);
    painter.setOpacity(painter.opacity() * std::min(1.0, pose_.opacity));
    character.drawOnto(painter);
    painter.restore();
}

QImage PaperclipCharacterView::render(qreal devicePixelRatio, qreal margin) const
{
    const QSizeF points = size_ + QSizeF(2 * margin, 2 * margin);
    QImage image((points * devicePixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter, QPointF(margin, margin));
    return image;
}

} // namespace pindle
