/*
 * Builds the agents' pictures as outlines and paints them as a bare logo or in white on a coloured
 * tile. The path functions scale their points to the rectangle they get, and agentPicture() picks
 * one by kind. paintAgentLogo() fills that picture, or the crab for Claude, and keeps small ones
 * as images in a cache its calls share; paintAgentMark() fills its paths directly. Tile colours
 * are taken from the usage tints, so an agent has one colour in both places.
 */
#include "workspace/notch_agent_marks.h"

#include "paper/continuous_shapes.h"
#include "paper/notch_palette.h"

#include <QCache>
#include <QPainter>

#include <cmath>

namespace pindle {

namespace {

// A four-pointed spark: Claude's mark.
QPainterPath spark(const QRectF& r)
{
    const QPointF c = r.center();
    // The control points lie near the centre and bend the sides inward. In a square 100 wide at
    // the origin, a is 50 and pinch 11, so the first side runs from (50, 0) to (100, 50), pulled
    // towards (61, 39).
    const qreal a = r.width() / 2, pinch = a * 0.22;
    QPainterPath path;
    path.moveTo(c.x(), c.y() - a);
    path.quadTo(c.x() + pinch, c.y() - pinch, c.x() + a, c.y());
    path.quadTo(c.x() + pinch, c.y() + pinch, c.x(), c.y() + a);
    path.quadTo(c.x() - pinch, c.y() + pinch, c.x() - a, c.y());
    path.quadTo(c.x() - pinch, c.y() - pinch, c.x(), c.y() - a);
    path.closeSubpath();
    return path;
}

// A terminal prompt, ">_", in a rounded frame: Codex.
QPainterPath prompt(const QRectF& r)
{
    const qreal s = r.width(), t = s * 0.11;
    QPainterPath frame = ContinuousShapes::roundedRect(r, s * 0.22);
    // The inner outline runs the other way round, so under the winding rule set below it cancels
    // the outer one and leaves a hole. Without the reversal the frame would be a solid block that
    // hides the prompt.
    frame.addPath(ContinuousShapes::roundedRect(r.adjusted(t, t, -t, -t), s * 0.14).toReversed());
    QPainterPath chevron;
    const QPointF a(r.left() + s * 0.27, r.top() + s * 0.32), b(r.left() + s * 0.45, r.center().y()),
        c(r.left() + s * 0.27, r.top() + s * 0.68);
    QPainterPathStroker stroker;
    stroker.setWidth(t);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    chevron.moveTo(a);
    chevron.lineTo(b);
    chevron.lineTo(c);
    QPainterPath line;
    line.moveTo(r.left() + s * 0.52, r.top() + s * 0.68);
    line.lineTo(r.left() + s * 0.74, r.top() + s * 0.68);
    frame.addPath(stroker.createStroke(chevron));
    frame.addPath(stroker.createStroke(line));
    frame.setFillRule(Qt::WindingFill);
    return frame;
}

// A pointer arrow: Cursor.
QPainterPath pointer(const QRectF& r)
{
    const qreal s = r.width();
    QPainterPath path;
    path.moveTo(r.left() + s * 0.2, r.top() + s * 0.1);
    path.lineTo(r.left() + s * 0.82, r.top() + s * 0.55);
    path.lineTo(r.left() + s * 0.52, r.top() + s * 0.6);
    path.lineTo(r.left() + s * 0.68, r.top() + s * 0.88);
    path.lineTo(r.left() + s * 0.55, r.top() + s * 0.94);
    path.lineTo(r.left() + s * 0.4, r.top() + s * 0.66);
    path.lineTo(r.left() + s * 0.2, r.top() + s * 0.84);
    path.closeSubpath();
    return path;
}

// An arch lifting off a dot: Antigravity.
QPainterPath arch(const QRectF& r)
{
    const qreal s = r.width();
    QPainterPath arc;
    arc.moveTo(r.left() + s * 0.14, r.top() + s * 0.86);
    // The curve does not reach its control points: with them at 0.05 s it peaks near 0.25 s, and
    // the stroke adds 0.08 s on either side.
    arc.cubicTo(r.left() + s * 0.3, r.top() + s * 0.05, r.left() + s * 0.7, r.top() + s * 0.05, r.left() + s * 0.86,
                r.top() + s * 0.86);
    QPainterPathStroker stroker;
    stroker.setWidth(s * 0.16);
    stroker.setCapStyle(Qt::RoundCap);
    QPainterPath path = stroker.createStroke(arc);
    path.addEllipse(QPointF(r.center().x(), r.top() + s * 0.72), s * 0.1, s * 0.1);
    // The dot and the stroke are separate outlines in one path; this rule keeps places where
    // outlines overlap filled.
    path.setFillRule(Qt::WindingFill);
    return path;
}

} // namespace

QColor agentTint(AgentUsageProvider provider)
{
    switch (provider) {
    case AgentUsageProvider::claude: return NotchPalette::accent();
    case AgentUsageProvider::codex: return QColor::fromRgbF(0.45f, 0.62f, 1.0f);
    case AgentUsageProvider::cursor: return QColor::fromRgbF(0.86f, 0.86f, 0.88f);
    case AgentUsageProvider::copilot: return QColor::fromRgbF(0.69f, 0.55f, 0.98f);
    case AgentUsageProvider::antigravity: return QColor::fromRgbF(0.26f, 0.52f, 0.96f);
    }
    return NotchPalette::accent();
}

QColor agentKindTint(AgentKind kind)
{
    switch (kind) {
    case AgentKind::claude: return agentTint(AgentUsageProvider::claude);
    case AgentKind::codex: return agentTint(AgentUsageProvider::codex);
    case AgentKind::cursor: return agentTint(AgentUsageProvider::cursor);
    case AgentKind::antigravity: return agentTint(AgentUsageProvider::antigravity);
    }
    return NotchPalette::accent();
}

QString agentSpokenName(AgentKind kind)
{
    switch (kind) {
    case AgentKind::claude: return QStringLiteral("Claude");
    case AgentKind::codex: return QStringLiteral("Codex");
    case AgentKind::cursor: return QStringLiteral("Cursor");
    case AgentKind::antigravity: return QStringLiteral("Antigravity");
    }
    return {};
}

QPainterPath claudeCrabPath(const QRectF& rect)
{
    struct Run
    {
        int row, column, length;
    };
    // Rows count from 0 but columns from 1, hence the minus one below. {1, 6, 6} fills columns 6
    // to 11 of the second row, and {2, 1, 16} spans the whole width.
    static constexpr Run runs[] = {{0, 3, 12}, {1, 3, 2}, {1, 6, 6}, {1, 13, 2}, {2, 1, 16},
                                   {3, 3, 12}, {4, 4, 1},  {4, 6, 1},  {4, 11, 1}, {4, 13, 1}};
    QPainterPath path;
    if (!ContinuousShapes::isDrawable(rect))
        return path;
    const qreal pw = rect.width() / 16, ph = rect.height() / 5;
    for (const Run& run : runs)
        path.addRect(rect.left() + (run.column - 1) * pw, rect.top() + run.row * ph, run.length * pw, ph);
    return path;
}

qreal agentLogoWidth(AgentKind kind, qreal size)
{
    // Has to match the frame width in paintAgentLogo(), or logos placed by it would overlap the
    // crab or stand off from it.
    return kind == AgentKind::claude ? 1.25 * size : size;
}

QPainterPath agentPicture(AgentKind kind, const QRectF& square)
{
    if (!ContinuousShapes::isDrawable(square))
        return {};
    switch (kind) {
    case AgentKind::claude: return spark(square);
    case AgentKind::codex: return prompt(square);
    case AgentKind::cursor: return pointer(square);
    case AgentKind::antigravity: return arch(square);
    }
    return {};
}

void paintAgentLogo(QPainter& painter, AgentKind kind, const QPointF& center, qreal size, const QColor& color)
{
    // Written as a negated comparison so that NaN is turned away as well.
    if (!(size > 0) || !std::isfinite(size))
        return;
    // The crab keeps its 16 : 10 shape inside a 1.25 s × s frame.
    const QSizeF frame = kind == AgentKind::claude ? QSizeF(1.25 * size, 1.25 * size / 1.6) : QSizeF(size, size);
    const auto pathIn = [kind](const QRectF& rect) {
        return kind == AgentKind::claude ? claudeCrabPath(rect) : agentPicture(kind, rect);
    };
    // Logos are drawn on every frame of the agents tab: each look is filled
    // once into a picture and copied after, unless the painter turns or
    // shears it (then the picture would blur).
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QTransform& turned = painter.worldTransform();
    // Plain moves and scalings stay on the cached route. Sizes over 64 are filled directly, which
    // keeps large images out of the cache.
    if (turned.type() > QTransform::TxScale || size > 64) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(pathIn(QRectF(center - QPointF(frame.width(), frame.height()) / 2, frame)), color);
        painter.restore();
        return;
    }
    // Image pixels for one unit of size: a screen ratio of 2 under a painter scaled by 1.5 gives
    // 3. The larger axis counts, so neither is drawn too coarse.
    const qreal pixelsPerPoint = ratio * std::max(std::abs(turned.m11()), std::abs(turned.m22()));
    // Holds up to 32 images and owns them. An insert may delete an older one, so a pointer from
    // the cache must not be kept past this call. It has no lock: painting has to stay on one
    // thread.
    static QCache<QString, QImage> pictures(32);
    // Whatever changes the pixels belongs in the key, or one look would be served for another.
    const QString key = QStringLiteral("%1/%2/%3/%4")
                            .arg(int(kind))
                            .arg(size)
                            .arg(color.rgba())
                            .arg(pixelsPerPoint);
    QImage* picture = pictures.object(key);
    if (!picture) {
        // A pixel of margin for the antialiased edge.
        const QSizeF padded = frame + QSizeF(2, 2);
        // A square logo of size 16 at 2 pixels a unit is padded to 18, which makes 36, and one
        // more pixel for rounding: 37 × 37.
        picture = new QImage((padded * pixelsPerPoint).toSize() + QSize(1, 1), QImage::Format_ARGB32_Premultiplied);
        picture->setDevicePixelRatio(pixelsPerPoint);
        picture->fill(Qt::transparent);
        QPainter fill(picture);
        fill.setRenderHint(QPainter::Antialiasing);
        // The offset of 1 is the margin. drawImage() below takes the same 1 off, so the two must
        // change together.
        fill.fillPath(pathIn(QRectF(QPointF(1, 1), frame)), color);
        fill.end();
        pictures.insert(key, picture);
    }
    painter.drawImage(center - QPointF(frame.width(), frame.height()) / 2 - QPointF(1, 1), *picture);
}

void paintAgentMark(QPainter& painter, AgentKind kind, const QRectF& rect)
{
    if (!ContinuousShapes::isDrawable(rect))
        return;
    // A rectangle that is not square gets the largest centred square. With a side of 20 the
    // corners are 5 and the picture 11.6, which leaves 4.2 around it.
    const qreal s = std::min(rect.width(), rect.height());
    const QRectF tile(rect.center().x() - s / 2, rect.center().y() - s / 2, s, s);
    const qreal picture = 0.58 * s;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(ContinuousShapes::roundedRect(tile, 0.25 * s), agentKindTint(kind));
    painter.fillPath(agentPicture(kind, QRectF(tile.center().x() - picture / 2, tile.center().y() - picture / 2,
                                               picture, picture)),
                     Qt::white);
    painter.restore();
}

} // namespace pindle
