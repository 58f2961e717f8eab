#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QUuid>

#include <array>
#include <optional>

class QTextLayout;

// The marks a user puts on a screenshot and the geometry the editor needs
// for them. Every coordinate is an image pixel of the whole capture: origin
// at its top-left corner, y growing downwards.
namespace pindle {

// An sRGB colour, components 0…1.
struct AnnotationColor
{
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    friend bool operator==(const AnnotationColor&, const AnnotationColor&) = default;

    QColor toQColor() const { return QColor::fromRgbF(float(red), float(green), float(blue), float(alpha)); }
    QColor opaque() const { return QColor::fromRgbF(float(red), float(green), float(blue), 1.0f); }

    // The six colours of the digit keys 1 to 6 and the toolbar's swatches.
    static const std::array<AnnotationColor, 6>& presets();
    // Its position among the presets, compared exactly.
    std::optional<int> presetIndex() const;
    // "Red", "Yellow", … for a preset; empty otherwise.
    QString swatchName() const;
};

// What new marks look like.
struct AnnotationStyle
{
    AnnotationColor color{0.93, 0.22, 0.2, 1.0};
    double strokeWidth = 6;
    double highlightWidth = 28;
    double fontSize = 36;

    friend bool operator==(const AnnotationStyle&, const AnnotationStyle&) = default;
};

// Stored by name nowhere, but kept in this order: the toolbar and the key
// letters follow it.
enum class AnnotationTool { select, hand, rectangle, arrow, freehand, highlight, redact, text, crop };

inline constexpr std::array<AnnotationTool, 9> allAnnotationTools{
    AnnotationTool::select,   AnnotationTool::hand,      AnnotationTool::rectangle,
    AnnotationTool::arrow,    AnnotationTool::freehand,  AnnotationTool::highlight,
    AnnotationTool::redact,   AnnotationTool::text,      AnnotationTool::crop};

QString annotationToolName(AnnotationTool tool);
std::optional<AnnotationTool> annotationToolNamed(const QString& name);
// Arrows, pen and highlighter: their letters also work with Shift held.
bool isStrokeTool(AnnotationTool tool);

enum class AnnotationHandle { topLeft, topRight, bottomLeft, bottomRight, top, bottom, left, right, start, end };

// The handles of a box, corners first, then the edges.
inline constexpr std::array<AnnotationHandle, 8> boxHandles{
    AnnotationHandle::topLeft, AnnotationHandle::topRight, AnnotationHandle::bottomLeft, AnnotationHandle::bottomRight,
    AnnotationHandle::top,     AnnotationHandle::bottom,   AnnotationHandle::left,       AnnotationHandle::right};
// The handles of a text mark: its corners and its two sides.
inline constexpr std::array<AnnotationHandle, 6> textHandles{
    AnnotationHandle::topLeft,     AnnotationHandle::topRight, AnnotationHandle::bottomLeft,
    AnnotationHandle::bottomRight, AnnotationHandle::left,     AnnotationHandle::right};

QPointF handlePoint(AnnotationHandle handle, const QRectF& rect);
AnnotationHandle oppositeHandle(AnnotationHandle handle);
bool isCornerHandle(AnnotationHandle handle);

// The geometry of a mark. Only the fields of its kind count; the point list
// is shared between copies until one of them changes it, so undo steps cost
// little however long the strokes.
struct AnnotationShape
{
    enum class Kind { rectangle, arrow, freehand, highlight, text };

    Kind kind = Kind::rectangle;
    QRectF rect;            // rectangle
    QPointF start, end;     // arrow; the head is at `end`
    QList<QPointF> points;  // freehand, highlight
    QString text;           // text
    QPointF origin;         // text: top-left corner of its box

    static AnnotationShape rectangle(const QRectF& rect);
    static AnnotationShape arrow(QPointF start, QPointF end);
    static AnnotationShape freehand(QList<QPointF> points);
    static AnnotationShape highlight(QList<QPointF> points);
    static AnnotationShape textAt(QString text, QPointF origin);

    bool isStroke() const { return kind == Kind::freehand || kind == Kind::highlight; }

    friend bool operator==(const AnnotationShape& a, const AnnotationShape& b);
};

struct Annotation
{
    QUuid id;
    AnnotationShape shape;
    AnnotationColor color;
    double lineWidth = 6;
    double fontSize = 36;
    std::optional<double> textWidth;
    bool isFilled = false;

    friend bool operator==(const Annotation& a, const Annotation& b)
    {
        return a.id == b.id && a.shape == b.shape && a.color == b.color && a.lineWidth == b.lineWidth
               && a.fontSize == b.fontSize && a.textWidth == b.textWidth && a.isFilled == b.isFilled;
    }

    bool isText() const { return shape.kind == AnnotationShape::Kind::text; }
    // A filled rectangle: a redaction box.
    bool isRedaction() const { return shape.kind == AnnotationShape::Kind::rectangle && isFilled; }

    // Every point moved by (dx, dy); everything else kept.
    Annotation offsetBy(double dx, double dy) const;
    // The box at the text's origin, as large as its text measures.
    QRectF textFrame() const;
    // The rectangle the selection outline goes round.
    QRectF selectionFrame() const;
    bool hitTest(QPointF point, double tolerance) const;
    // The same mark with one handle dragged to the point (Shift keeps
    // proportions or snaps arrows to 45°).
    Annotation resized(AnnotationHandle handle, bool shift, QPointF point) const;
};

double distanceToSegment(QPointF p, QPointF a, QPointF b);
// The smallest box round the points; (0, 0, 0, 0) for none.
QRectF strokePointsBounds(const QList<QPointF>& points);
// The box after one handle is dragged to the point, the far side fixed.
QRectF resizedRect(const QRectF& rect, AnnotationHandle handle, QPointF point, bool keepsAspect);
// Stroke points carried from an old bounding box onto a new one.
QList<QPointF> scaledPoints(const QList<QPointF>& points, const QRectF& from, const QRectF& to);
// An arrow end snapped to the nearest 45° round the anchor, keeping length.
QPointF snappedTo45Degrees(QPointF anchor, QPointF point);

// The size of a text mark's box: whole pixels high; as wide as its fixed
// width, or as its widest line plus 2.
QSizeF annotationTextSize(const QString& text, std::optional<double> textWidth, double fontSize);

} // namespace pindle
