#pragma once

#include "platform/desktop_coordinates.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

class QScreen;

namespace pindle {

// The notch of a display, in desktop coordinates. Linux laptops have no
// hardware notch, so every display gets the drawn one: 185 × 32 points,
// centred on the display. It hangs from the top edge, or, where a top panel
// reserves a strip, from the panel's lower edge, so the panel's middle (often
// its clock) stays in sight.
struct NotchGeometry
{
    DesktopRect rect;
    bool isHardwareNotch = false;

    friend bool operator==(const NotchGeometry&, const NotchGeometry&) = default;

    static constexpr double virtualWidth = 185;
    static constexpr double virtualHeight = 32;

    // The drawn notch for a screen: its left edge is the centre less half the
    // width rounded to whole points (halves away from zero); its top is the
    // frame's top, or the visible frame's when that lies lower.
    static NotchGeometry drawn(const DesktopRect& frame, const DesktopRect& visibleFrame);
};

// One display as the mascot and the notch use it. Stage coordinates are
// points from the top-left corner of the display's frame, y growing down.
struct DisplayStage
{
    QString displayID;
    DesktopRect frame;
    DesktopRect visibleFrame; // the frame less the panels
    DesktopRect notchRect;
    bool isHardwareNotch = false;

    friend bool operator==(const DisplayStage&, const DisplayStage&) = default;

    static constexpr double restingInsetX = 32;
    static constexpr double restingInsetY = 58;

    // The region, in stage coordinates, in which the mascot's centre may rest:
    // the visible frame inset by 32 points left and right and 58 at the top
    // and bottom; a zero-size rectangle at the visible frame's centre when it
    // is too small for that.
    QRectF restingArea() const;
    // The point as fractions (0 to 1) of the resting area, clamped into it;
    // 0.5 on an axis where the area has no extent.
    QPointF relativePosition(const QPointF& stagePoint) const;
    // Back from fractions (each clamped to 0…1) to a point in stage coordinates.
    QPointF absolutePoint(const QPointF& fractions) const;

    // One stage per screen, in the system's screen order (the primary first).
    static QList<DisplayStage> currentStages();
    // The stage of one screen of the running application.
    static DisplayStage forScreen(const QScreen* screen);
};

} // namespace pindle
