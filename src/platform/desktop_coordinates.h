#pragma once

#include <QPointF>
#include <QRectF>

namespace pindle {

// Global desktop coordinates as the models use them: points, origin at the
// bottom-left corner of the primary screen, y growing upward. Qt's own global
// coordinates (y down, origin at the top-left of the virtual desktop) are met
// only where a window is placed or the pointer is read, through
// DesktopCoordinates below.
struct DesktopPoint
{
    double x = 0;
    double y = 0;

    friend bool operator==(const DesktopPoint&, const DesktopPoint&) = default;
};

// A rectangle in desktop coordinates: (x, y) is its bottom-left corner.
struct DesktopRect
{
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double minX() const { return x; }
    double maxX() const { return x + width; }
    double minY() const { return y; } // the bottom edge
    double maxY() const { return y + height; } // the top edge
    double midX() const { return x + width / 2; }
    double midY() const { return y + height / 2; }

    // The pointer test: the left and top edges are inside, the right and
    // bottom edges are not, so a pointer on a screen's top row (where the
    // notch is) belongs to that screen.
    bool containsPointer(DesktopPoint point) const
    {
        return point.x >= minX() && point.x < maxX() && point.y > minY() && point.y <= maxY();
    }

    friend bool operator==(const DesktopRect&, const DesktopRect&) = default;
};

// The one conversion between desktop coordinates and Qt's global ones. It
// depends only on the primary screen's geometry in Qt's coordinates.
class DesktopCoordinates
{
public:
    explicit DesktopCoordinates(const QRectF& primaryScreenGeometry) : primary_(primaryScreenGeometry) {}

    // From the primary screen of the running application; an empty geometry
    // when there is no screen.
    static DesktopCoordinates current();

    DesktopPoint fromQt(const QPointF& point) const;
    QPointF toQt(const DesktopPoint& point) const;
    DesktopRect fromQt(const QRectF& rect) const;
    QRectF toQt(const DesktopRect& rect) const;

private:
    double originY() const { return primary_.y() + primary_.height(); }

    QRectF primary_;
};

} // namespace pindle
