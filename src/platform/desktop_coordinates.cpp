/*
 * Converts points and rectangles between Qt's global coordinates and the models' y-up ones, by
 * shifting x and mirroring y about the primary screen's bottom edge.
 */
#include "platform/desktop_coordinates.h"

#include <QGuiApplication>
#include <QScreen>

namespace pindle {

DesktopCoordinates DesktopCoordinates::current()
{
    const QScreen* primary = QGuiApplication::primaryScreen();
    return DesktopCoordinates(primary ? QRectF(primary->geometry()) : QRectF());
}

DesktopPoint DesktopCoordinates::fromQt(const QPointF& point) const
{
    return {point.x() - primary_.x(), originY() - point.y()};
}

QPointF DesktopCoordinates::toQt(const DesktopPoint& point) const
{
    return {point.x + primary_.x(), originY() - point.y};
}

DesktopRect DesktopCoordinates::fromQt(const QRectF& rect) const
{
    // The bottom edge becomes y: on a 1080-high primary screen at 0,0, y 100 with height 200
    // becomes 780, and toQt gives 100 back.
    return {rect.x() - primary_.x(), originY() - (rect.y() + rect.height()), rect.width(), rect.height()};
}

QRectF DesktopCoordinates::toQt(const DesktopRect& rect) const
{
    return {rect.x + primary_.x(), originY() - rect.maxY(), rect.width, rect.height};
}

} // namespace pindle
