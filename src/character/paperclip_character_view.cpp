#include "character/paperclip_character_view.h"

#include "paper/gaussian_blur.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QScopeGuard>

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

// How many of each face part's sizes are kept.
constexpr size_t keptSprites = 8;

// An offscreen layer over `rect` (points) at `pixelsPerPoint`: colour, or a
// one-channel shape for what is blurred and tinted.
struct Layer
{
    QRectF rect;
    QImage image;

    Layer(const QRectF& r, qreal pixelsPerPoint, QImage::Format format = QImage::Format_ARGB32_Premultiplied)
        // On whole pixels, so that the layer is copied, not resampled.
        : rect(QPointF(std::floor(r.left() * pixelsPerPoint) / pixelsPerPoint,
                       std::floor(r.top() * pixelsPerPoint) / pixelsPerPoint),
               r.bottomRight() + QPointF(1 / pixelsPerPoint, 1 / pixelsPerPoint))
    {
        const QSize pixels(std::max(1, int(std::ceil(rect.width() * pixelsPerPoint))),
                           std::max(1, int(std::ceil(rect.height() * pixelsPerPoint))));
        image = QImage(pixels, format);
        image.setDevicePixelRatio(pixelsPerPoint);
        image.fill(0);
    }

    // A painter in the drawing's point coordinates.
    template <typename Draw>
    void paint(Draw&& draw)
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(-rect.topLeft());
        draw(p);
    }

    void drawOnto(QPainter& painter, QPointF shift = {}) const { painter.drawImage(rect.topLeft() + shift, image); }

    // The layer as it is kept for later frames: an image painted on holds
    // its paint engine (larger than a small layer's pixels) until it goes;
    // a copy has none.
    Layer kept() &&
    {
        image = image.copy();
        return std::move(*this);
    }
};

// A soft copy of a shape: drawn in one channel, blurred, tinted and painted
// moved by `shift`.
template <typename Draw>
void paintSoft(QPainter& painter, QRectF bounds, qreal ppp, qreal radius, const QColor& color, QPointF shift,
               Draw&& draw)
{
    if (!GaussianBlur::isVisible(radius, ppp)) {
        // Too fine to show at this resolution: the shape itself.
        painter.save();
        painter.translate(shift);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        draw(painter);
        painter.restore();
        return;
    }
    const qreal reach = 1.5 * radius + 1;
    Layer shape(bounds.adjusted(-reach, -reach, reach, reach), ppp, QImage::Format_Alpha8);
    shape.paint([&](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        draw(p);
    });
    GaussianBlur::blur(shape.image, radius, ppp);
    painter.drawImage(shape.rect.topLeft() + shift, GaussianBlur::tinted(shape.image, color));
}

// Parts of the face whose look depends on a few numbers only (an eye's
// size, a pupil's size) are drawn once per key and resolution and then
// copied: each call site keeps its own few, the most recently used. A
// size that passes by once in a movement is drawn again next time (a
// frame's worth of work) rather than kept for good.
template <typename Draw>
const Layer& sprite(std::initializer_list<double> key, const QRectF& rect, qreal ppp, Draw&& draw)
{
    struct Kept
    {
        std::vector<double> key;
        Layer layer;
    };
    thread_local std::vector<Kept> kept;
    std::vector<double> wanted(key);
    wanted.push_back(ppp);
    for (auto k = kept.begin(); k != kept.end(); ++k) {
        if (k->key == wanted) {
            std::rotate(k, k + 1, kept.end());
            return kept.back().layer;
        }
    }
    if (kept.size() >= keptSprites)
        kept.erase(kept.begin());
    Layer layer(rect, ppp);
    layer.paint(draw);
    kept.push_back({std::move(wanted), std::move(layer).kept()});
    return kept.back().layer;
}

// A size factor as the face's kept parts are drawn: to a hundredth, so that
// the sizes the poses use are drawn exactly.
double keptSize(double factor)
{
    return std::max(0.01, std::round(factor * 100) / 100);
}

// The outline of a stroke along `points` whose half-width at each point is
// given, with round ends: one simple polygon, much cheaper to fill than a
// stroker's output, and the same shape for a smooth line like the wire.
QPolygonF strokeOutline(const std::vector<QPointF>& points, const std::vector<double>& halfWidths)
{
    const size_t n = points.size();
    QPolygonF polygon;
    if (n < 2)
        return polygon;
    std::vector<QPointF> normals(n);
    for (size_t i = 0; i < n; ++i) {
        const QPointF t = points[std::min(i + 1, n - 1)] - points[i == 0 ? 0 : i - 1];
        const double length = std::max(1e-9, std::hypot(t.x(), t.y()));
        normals[i] = QPointF(-t.y() / length, t.x() / length);
    }
    constexpr int capSteps = 8;
    polygon.reserve(int(2 * n + 2 * capSteps));
    for (size_t i = 0; i < n; ++i)
        polygon << points[i] + normals[i] * halfWidths[i];
    const auto cap = [&](size_t i, double direction) {
        const QPointF normal = normals[i] * direction;
        const QPointF along(-normal.y(), normal.x());
        for (int k = 1; k < capSteps; ++k) {
            const double a = M_PI * k / capSteps;
            polygon << points[i] + (normal * std::cos(a) - along * std::sin(a)) * halfWidths[i];
        }
    };
    cap(n - 1, 1);
    for (size_t i = n; i-- > 0;)
        polygon << points[i] - normals[i] * halfWidths[i];
    cap(0, -1);
    return polygon;
}

// The wire's centre line in the frame for a bend, with the arc length at
// each point, computed once per frame.
struct WireLine
{
    std::vector<QPointF> points;
    std::vector<double> designY;
    std::vector<double> length;

    WireLine(const QRectF& frame, double bend)
    {
        const auto& line = PaperclipCharacterView::smoothedCenterLine();
        const double sx = frame.width() / PaperclipCharacterView::designWidth;
        const double sy = frame.height() / PaperclipCharacterView::designHeight;
        points.reserve(line.size());
        designY.reserve(line.size());
        length.reserve(line.size());
        double s = 0;
        for (const QPointF& p : line) {
            const QPointF mapped(frame.left() + (p.x() + PaperclipCharacterView::bendShift(p.y(), bend)) * sx,
                                 frame.top() + p.y() * sy);
            if (!points.empty())
                s += std::hypot(mapped.x() - points.back().x(), mapped.y() - points.back().y());
            points.push_back(mapped);
            designY.push_back(p.y());
            length.push_back(s);
        }
    }

    // The three strokes of a tapered stroke (the whole wire at `width`, the
    // part above y 15.5 at width + extra/2, above 10.5 at width + extra) as
    // one outline; near the ends of the thicker parts their round caps blend
    // into the thinner stroke.
    QPolygonF tapered(double width, double extra) const
    {
        std::vector<double> half(points.size(), width / 2);
        for (const auto& [maxY, w] : {std::pair{15.5, width + extra / 2}, std::pair{10.5, width + extra}}) {
            double from = std::numeric_limits<double>::infinity();
            double to = -from;
            for (size_t i = 0; i < points.size(); ++i) {
                if (designY[i] <= maxY) {
                    from = std::min(from, length[i]);
                    to = std::max(to, length[i]);
                }
            }
            if (from > to)
                continue;
            const double h = w / 2;
            for (size_t i = 0; i < points.size(); ++i) {
                const double d = std::max({0.0, from - length[i], length[i] - to});
                if (d < h)
                    half[i] = std::max(half[i], std::sqrt(h * h - d * d));
            }
        }
        return strokeOutline(points, half);
    }

    QPolygonF uniform(double width, QPointF shift = {}) const
    {
        QPolygonF outline = strokeOutline(points, std::vector<double>(points.size(), width / 2));
        outline.translate(shift);
        return outline;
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

namespace {

constexpr double wireMargin = 6;

// The wire without bend: a soft shadow, the dark outline, then the metal with
// its shade, highlight and gloss kept inside the metal's shape. It depends
// only on the frame and the resolution, so it is drawn once and kept.
struct StraightWire
{
    QSizeF size;
    qreal ppp = 0;
    QRectF rect;
    QImage image;
};

// How much denser than asked a kept wire may be and still be drawn, scaled
// down, in place of a new one.
constexpr qreal keptWireSlack = 1.03;

thread_local int wiresDrawn = 0;

const StraightWire& straightWire(QSizeF size, qreal ppp)
{
    thread_local std::vector<StraightWire> kept;
    for (const StraightWire& w : kept) {
        if (w.size == size && w.ppp == ppp)
            return w;
    }
    // A mascot shrinking (sinking back into its pocket, settling after a
    // spring) asks for a new resolution every frame, and drawing the wire
    // anew takes milliseconds. Drawn from one a little denser it looks the
    // same. A mascot growing draws each size exactly, so one that comes to
    // rest growing shows its wire exact.
    const StraightWire* denser = nullptr;
    for (const StraightWire& w : kept) {
        if (w.size == size && w.ppp > ppp && w.ppp <= ppp * keptWireSlack && (!denser || w.ppp < denser->ppp))
            denser = &w;
    }
    if (denser)
        return *denser;
    ++wiresDrawn;
    if (kept.size() >= 4)
        kept.erase(kept.begin());

    const Palette& c = Palette::shared();
    const QRectF frame(QPointF(), size);
    const WireLine line(frame, 0);
    const QPolygonF outline = line.tapered(gauge + 1.1, taper);
    const QPolygonF metal = line.tapered(gauge, taper);
    const QRectF wireBounds = outline.boundingRect();
    Layer wire(frame.adjusted(-wireMargin, -wireMargin, wireMargin, wireMargin), ppp);
    wire.paint([&](QPainter& painter) {
        QColor shadowInk = c.deepInk;
        shadowInk.setAlphaF(0.4f);
        paintSoft(painter, wireBounds, ppp, 1.5, shadowInk, {0.6, 1.5},
                  [&](QPainter& p) { p.drawPolygon(outline, Qt::WindingFill); });
        painter.setPen(Qt::NoPen);
        painter.setBrush(c.wireOutline);
        painter.drawPolygon(outline, Qt::WindingFill);

        Layer body(wireBounds.adjusted(-2, -2, 2, 2), ppp);
        body.paint([&](QPainter& p) {
            p.setPen(Qt::NoPen);
            p.setBrush(metalGradient(frame));
            p.drawPolygon(metal, Qt::WindingFill);
            // Everything after this lands only where the metal is.
            p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
            QColor shade = c.wireShade;
            shade.setAlphaF(0.55f);
            paintSoft(p, wireBounds, ppp, 0.55, shade, {0.85, 0.85},
                      [&](QPainter& q) { q.drawPolygon(line.uniform(0.6 * gauge), Qt::WindingFill); });
            paintSoft(p, wireBounds, ppp, 0.4, rgb(1, 1, 1, 0.55), {-0.55, -0.65},
                      [&](QPainter& q) { q.drawPolygon(line.uniform(0.42 * gauge), Qt::WindingFill); });
            p.setBrush(glossGradient(frame.translated(-0.7, -0.8)));
            p.drawPolygon(line.uniform(0.65, {-0.7, -0.8}), Qt::WindingFill);
        });
        body.drawOnto(painter);
    });
    kept.push_back({size, ppp, wire.rect, wire.image.copy()});
    return kept.back();
}

// The bend moves every point sideways by an amount that depends only on its
// height, so the bent wire is the straight one with each row of pixels moved
// sideways (to a fraction of a pixel).
void drawBentWire(QPainter& painter, QSizeF size, qreal ppp, double bend)
{
    const StraightWire& wire = straightWire(size, ppp);
    painter.save();
    // A kept wire a little denser than asked is scaled down smoothly.
    if (wire.ppp != ppp)
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const auto restore = qScopeGuard([&painter] { painter.restore(); });
    // The rows are moved in the kept wire's own pixels.
    ppp = wire.ppp;
    if (bend == 0) {
        painter.drawImage(wire.rect.topLeft(), wire.image);
        return;
    }
    const double sx = size.width() / PaperclipCharacterView::designWidth;
    const double toDesign = PaperclipCharacterView::designHeight / size.height();
    const QImage& in = wire.image;
    const int rows = in.height();
    // Room for the largest shift, at the top of the layer.
    const double largest = std::abs(PaperclipCharacterView::bendShift(wire.rect.top() * toDesign, bend)) * sx;
    const int room = int(std::ceil(largest * ppp)) + 1;
    QImage out(in.width() + room, rows, QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(ppp);
    const int base = bend < 0 ? room : 0; // where an unshifted row starts
    const int inWidth = in.width();
    const int outWidth = out.width();
    for (int r = 0; r < rows; ++r) {
        const double y = (wire.rect.top() + (r + 0.5) / ppp) * toDesign;
        const double shift = PaperclipCharacterView::bendShift(y, bend) * sx * ppp;
        const double whole = std::floor(shift);
        const quint32 f = quint32(std::lround((shift - whole) * 256)); // weight of the pixel to the left
        const int offset = base + int(whole);
        const auto* source = reinterpret_cast<const quint32*>(in.constScanLine(r));
        auto* target = reinterpret_cast<quint32*>(out.scanLine(r));
        for (int x = 0; x < outWidth; ++x) {
            const int at = x - offset; // out(x) = (1 − f)·in(at) + f·in(at − 1)
            const quint32 a = at >= 0 && at < inWidth ? source[at] : 0;
            const quint32 b = at - 1 >= 0 && at - 1 < inWidth ? source[at - 1] : 0;
            if (!(a | b)) {
                target[x] = 0;
                continue;
            }
            const quint32 g = 256 - f;
            const quint32 rb = (((a & 0x00ff00ff) * g + (b & 0x00ff00ff) * f) >> 8) & 0x00ff00ff;
            const quint32 ag = ((((a >> 8) & 0x00ff00ff) * g + ((b >> 8) & 0x00ff00ff) * f)) & 0xff00ff00;
            target[x] = rb | ag;
        }
    }
    painter.drawImage(wire.rect.topLeft() - QPointF(double(base) / ppp, 0), out);
}

} // namespace

namespace {

// An eyebrow with its faint white glow, centred on the origin (mirrored for
// the right eye). Its shape never changes, only where it sits and its turn,
// so it is drawn once per resolution.
const Layer& eyebrowSprite(bool isLeft, QSizeF size, qreal ppp)
{
    struct Sprite
    {
        bool isLeft;
        QSizeF size;
        qreal ppp;
        Layer layer;
    };
    thread_local std::vector<Sprite> kept;
    for (const Sprite& s : kept) {
        if (s.isLeft == isLeft && s.size == size && s.ppp == ppp)
            return s.layer;
    }
    if (kept.size() >= 8)
        kept.erase(kept.begin());
    const Palette& c = Palette::shared();
    const QRectF rect(-size.width() / 2, -size.height() / 2, size.width(), size.height());
    QPainterPath brow = PaperclipCharacterView::eyebrowPath(rect);
    if (!isLeft)
        brow = QTransform::fromScale(-1, 1).map(brow);
    const double reach = size.width() / 2 + 3;
    Layer layer(QRectF(-reach, -reach, 2 * reach, 2 * reach), ppp);
    layer.paint([&](QPainter& p) {
        paintSoft(p, brow.boundingRect().adjusted(-0.5, -0.5, 0.5, 0.5), ppp, 0.6, rgb(1, 1, 1, 0.3), {},
                  [&](QPainter& q) {
                      q.setPen(strokePen(Qt::black, 0.9, Qt::FlatCap, Qt::RoundJoin));
                      q.drawPath(brow);
                  });
        p.setPen(strokePen(c.faceInk, 0.9, Qt::FlatCap, Qt::RoundJoin));
        p.setBrush(c.faceInk);
        p.drawPath(brow);
    });
    kept.push_back({isLeft, size, ppp, std::move(layer).kept()});
    return kept.back().layer;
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

int PaperclipCharacterView::wireDrawings()
{
    return wiresDrawn;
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

    drawBentWire(painter, size_, ppp, bend);

    // The mouth opens downward from a fixed top line.
    if (showsMouth()) {
        const double m = pose_.mouthOpen;
        const QPointF centre(23.6 + bendShift(46, bend), 46);
        // Drawn full size once, then squeezed, outline and all.
        const Layer& mouth = sprite({}, QRectF(-4.5, -1, 9, 13), ppp * 2, [&](QPainter& p) {
            QRadialGradient inside(QPointF(0, 0.75 * 11), 6);
            inside.setColorAt(0, rgb(0.32, 0.12, 0.14));
            inside.setColorAt(1, c.faceInk);
            p.setPen(strokePen(c.faceInk, 1.0, Qt::FlatCap, Qt::MiterJoin));
            p.setBrush(inside);
            p.drawEllipse(QRectF(-3.75, 0, 7.5, 11));
        });
        painter.save();
        painter.translate(centre.x(), centre.y() - 5.5);
        painter.scale(0.4 * m + 0.6, m);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        mouth.drawOnto(painter);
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
            // The eyeball's pieces, kept per size (to a hundredth, the
            // drawing scaled to the exact size), around the origin.
            const double eyeKept = keptSize(pose_.eyeSize);
            const double eyeScale = pose_.eyeSize / eyeKept;
            const QSizeF K = eye.size * eyeKept;
            const QRectF local(-K.width() / 2, -K.height() / 2, K.width(), K.height());
            const QRectF around = local.adjusted(-1, -1, 1, 1);
            const double w = K.width();
            const double h = K.height();

            // Its shadow, squinted with it.
            QColor ink = c.deepInk;
            ink.setAlphaF(0.35f);
            const Layer& shadow = sprite({w, h}, local.adjusted(-3, -3, 3, 3), ppp, [&](QPainter& p) {
                const QRectF outer = local.adjusted(-0.45, -0.45, 0.45, 0.45);
                paintSoft(p, outer, ppp, 0.9, ink, {}, [&](QPainter& q) { q.drawEllipse(outer); });
            });
            const Layer& white = sprite({w, h}, around, ppp, [&](QPainter& p) {
                p.setPen(Qt::NoPen);
                QRadialGradient gradient(local.topLeft() + QPointF(0.42 * w, 0.36 * h), 0.6 * w);
                gradient.setColorAt(0, rgb(1, 1, 1));
                gradient.setColorAt(0.5, rgb(0.96, 0.96, 0.98));
                gradient.setColorAt(1, rgb(0.74, 0.75, 0.84));
                p.setBrush(gradient);
                p.drawEllipse(local);
                QLinearGradient shade(QPointF(0, local.top()), QPointF(0, local.top() + 0.32 * h));
                QColor top = c.wireShade;
                top.setAlphaF(0.3f);
                QColor clear = c.wireShade;
                clear.setAlphaF(0);
                shade.setColorAt(0, top);
                shade.setColorAt(1, clear);
                p.setBrush(shade);
                p.drawEllipse(local);
            });
            const double pupilKept = keptSize(pose_.pupilSize);
            const QSizeF P = QSizeF(8.4, 7.8) * pupilKept;
            const QRectF pupilRect(-P.width() / 2, -P.height() / 2, P.width(), P.height());
            const Layer& pupil = sprite({P.width(), P.height()}, pupilRect.adjusted(-1, -1, 1, 1), ppp, [&](QPainter& p) {
                p.setPen(Qt::NoPen);
                QRadialGradient dark(pupilRect.topLeft() + QPointF(0.4 * P.width(), 0.35 * P.height()),
                                     std::max(1e-3, 0.6 * P.width()));
                dark.setColorAt(0, rgb(0.28, 0.28, 0.28));
                dark.setColorAt(1, rgb(0.04, 0.04, 0.04));
                p.setBrush(dark);
                p.drawEllipse(pupilRect);
                const double catchLight = 0.3 * P.width();
                p.setBrush(Qt::white);
                p.drawEllipse(QRectF(pupilRect.topLeft() + QPointF(0.18 * P.width(), 0.14 * P.height()),
                                     QSizeF(catchLight, catchLight)));
            });
            const Layer& glint = sprite({w, h}, around, ppp, [&](QPainter& p) {
                const QPointF at(-0.22 * w, -0.25 * h);
                paintSoft(p, QRectF(at - QPointF(0.12 * w, 0.12 * w), QSizeF(0.24 * w, 0.24 * w)), ppp, 0.3,
                          rgb(1, 1, 1, 0.7), {}, [&](QPainter& q) {
                              q.translate(at);
                              q.rotate(-25);
                              q.drawEllipse(QRectF(-0.11 * w, -0.07 * h, 0.22 * w, 0.14 * h));
                          });
            });
            const Layer& mask = sprite({w, h}, around, ppp, [&](QPainter& p) {
                p.setPen(Qt::NoPen);
                p.setBrush(Qt::black);
                p.drawEllipse(local);
            });
            const Layer& ring = sprite({w, h}, around, ppp, [&](QPainter& p) {
                QColor ringInk = c.faceInk;
                ringInk.setAlphaF(0.5f);
                p.setPen(strokePen(ringInk, 0.9, Qt::FlatCap, Qt::MiterJoin));
                p.drawEllipse(local);
            });

            // White, pupil where the eye looks, glint, cut to the ellipse.
            Layer ball(around, ppp);
            ball.paint([&](QPainter& p) {
                white.drawOnto(p);
                p.setRenderHint(QPainter::SmoothPixmapTransform);
                p.save();
                p.translate(g.x * w * 0.24, g.y * h * 0.22);
                const double pupilScale = pose_.pupilSize / pupilKept / eyeScale;
                p.scale(pupilScale, pupilScale);
                pupil.drawOnto(p);
                p.restore();
                glint.drawOnto(p);
                p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
                mask.drawOnto(p);
                p.setCompositionMode(QPainter::CompositionMode_SourceOver);
                ring.drawOnto(p);
            });

            painter.save();
            painter.translate(centre);
            if (openness != 1 || eyeScale != 1) {
                painter.scale(eyeScale, eyeScale * openness);
                painter.setRenderHint(QPainter::SmoothPixmapTransform);
            }
            shadow.drawOnto(painter, QPointF(0.3 / eyeScale, 0.9 / (eyeScale * openness)));
            ball.drawOnto(painter);
            painter.restore();
        } else {
            const QRectF lid(centre - QPointF(0.36 * S.width(), 2), QSizeF(0.72 * S.width(), 4));
            painter.strokePath(closedEyeLidPath(lid), strokePen(c.faceInk, 1.8, Qt::RoundCap, Qt::MiterJoin));
        }

        // The eyebrow with a faint white glow, mirrored for the right eye.
        const QPointF browCentre = centre + QPointF(eye.browOffset.x(),
                                                    eye.browOffset.y() - S.height() / 2 - 4 * pose_.browRaise);
        const double angle = eye.isLeft ? eye.browAngle - pose_.browTilt : eye.browAngle + pose_.browTilt;
        painter.save();
        painter.translate(browCentre);
        painter.rotate(angle);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const Layer& sprite = eyebrowSprite(eye.isLeft, eye.browSize, ppp);
        sprite.drawOnto(painter);
        painter.restore();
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
