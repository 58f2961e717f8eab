/*
 * Places the drawn notch on a display and converts the mascot's position between stage points and
 * fractions of its resting area. Desktop rectangles have y growing up, so maxY() is a top edge,
 * while stage coordinates grow down from the frame's top-left corner. relativePosition() and
 * absolutePoint() both go through restingArea(), which lets a stored fraction fit a display of
 * another size.
 */
#include "system/display_stage.h"

#include "system/display_layout.h"

#include <QGuiApplication>

#include <algorithm>
#include <cmath>

namespace pindle {

NotchGeometry NotchGeometry::drawn(const DesktopRect& frame, const DesktopRect& visibleFrame)
{
    // With y up, the smaller maxY is the lower edge: a 1080-point frame at y 0 with a 30-point top
    // panel gives 1050, and the notch spans 1018 to 1050.
    const double top = std::min(frame.maxY(), visibleFrame.maxY());
    const double left = std::round(frame.midX() - virtualWidth / 2);
    return {DesktopRect{left, top - virtualHeight, virtualWidth, virtualHeight}, false};
}

QRectF DisplayStage::restingArea() const
{
    // Flips into stage coordinates: the gap between the two top edges becomes the y offset, 30 in
    // that case.
    const QRectF visible(visibleFrame.minX() - frame.minX(), frame.maxY() - visibleFrame.maxY(), visibleFrame.width,
                         visibleFrame.height);
    const double width = visible.width() - 2 * restingInsetX;
    const double height = visible.height() - 2 * restingInsetY;
    // One axis that is too small collapses both, so every fraction then maps to the visible
    // centre.
    if (width < 0 || height < 0)
        return QRectF(visible.center(), QSizeF(0, 0));
    return QRectF(visible.x() + restingInsetX, visible.y() + restingInsetY, width, height);
}

QPointF DisplayStage::relativePosition(const QPointF& stagePoint) const
{
    const QRectF area = restingArea();
    const auto fraction = [](double value, double low, double extent) {
        // Avoids dividing by zero when the area is a line or a point.
        if (!(extent > 0))
            return 0.5;
        return (std::clamp(value, low, low + extent) - low) / extent;
    };
    return {fraction(stagePoint.x(), area.left(), area.width()), fraction(stagePoint.y(), area.top(), area.height())};
}

QPointF DisplayStage::absolutePoint(const QPointF& fractions) const
{
    const QRectF area = restingArea();
    const auto clampFraction = [](double value) { return value <= 0 ? 0.0 : (value > 1 ? 1.0 : value); };
    return {area.left() + area.width() * clampFraction(fractions.x()),
            area.top() + area.height() * clampFraction(fractions.y())};
}

QList<DisplayStage> DisplayStage::currentStages()
{
    return DisplayLayout::current().stages();
}

DisplayStage DisplayStage::forScreen(const QScreen* screen)
{
    const DisplayLayout layout = DisplayLayout::current();
    // The layout was built from this same list, so the position serves as its index; an unknown or
    // null screen gives a default stage.
    const qsizetype index = QGuiApplication::screens().indexOf(const_cast<QScreen*>(screen));
    if (index < 0 || index >= layout.screens().size())
        return {};
    return layout.stage(index);
}

} // namespace pindle
