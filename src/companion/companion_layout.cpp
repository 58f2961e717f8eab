/*
 * Works out where the mascot and its paper go, from the arguments and fixed sizes alone, keeping
 * nothing between calls. The height of the top strip feeds the resting depth, which feeds the home
 * point, which in turn decides arrivals and the restaging of a waking mascot, so a change to the
 * strip moves them together. Paper size depends on the mode and the area, and placement then picks
 * a side and shifts the paper into that area. Desktop rectangles have y growing up, so tops are
 * found by subtracting from the frame's maxY.
 */
#include "companion/companion_layout.h"

#include <algorithm>
#include <cmath>

namespace pindle::CompanionLayout {

PaperPlacement place(QPointF centre, const QRectF& area, QSizeF size)
{
    const double w = size.width();
    const double h = size.height();
    const double trailingLeft = centre.x() + paperGap;
    const double leadingLeft = centre.x() - paperGap - w;

    bool leading = false;
    // With an area from 0 to 1000, a paper 260 wide and the centre at 800, the right side would
    // need 834 + 260 = 1094, so the paper goes left, from 506 to 766.
    if (area.right() >= trailingLeft + w)
        leading = false;
    else if (area.left() <= leadingLeft)
        leading = true;
    else // neither side fits: the roomier one, ties to the right
        leading = (area.right() - centre.x()) < (centre.x() - area.left());

    const auto clampAxis = [](double origin, double low, double high, double extent) {
        // The upper bound is never below low, which std::clamp would require of its caller. A
        // paper 300 wide in an area from 0 to 250 gets max(-50, 0) = 0 and starts at the area's
        // edge.
        return std::min(std::max(origin, low), std::max(high - extent, low));
    };
    const double x = clampAxis(leading ? leadingLeft : trailingLeft, area.left(), area.right(), w);
    const double y = clampAxis(centre.y() - paperRise, area.top(), area.bottom(), h);
    return {QRectF(x, y, w, h), leading};
}

bool hitTest(QPointF point, QPointF centre)
{
    constexpr double grow = 4;
    const double radius = bodySize.width() / 2 + grow;
    const QRectF box(centre.x() - radius, centre.y() - bodySize.height() / 2 - grow, 2 * radius,
                     bodySize.height() + 2 * grow);
    // Left and top edges inside, right and bottom edges outside.
    if (point.x() < box.left() || point.x() >= box.right() || point.y() < box.top() || point.y() >= box.bottom())
        return false;
    const double upperCap = box.top() + radius;
    const double lowerCap = box.bottom() - radius;
    // Between the two cap centres the capsule has its full width, so passing the box test is
    // enough.
    if (point.y() >= upperCap && point.y() <= lowerCap)
        return true;
    const double capY = point.y() < box.center().y() ? upperCap : lowerCap;
    // Nearer the ends the distance to the cap's centre decides. For a centre of (100, 100) the
    // upper cap sits at (100, 74), so (75, 50) is inside the box but about 34.7 away, beyond the
    // radius of 28.
    return std::hypot(point.x() - box.center().x(), point.y() - capY) <= radius;
}

QSizeF expandedPaperSize(const QRectF& area)
{
    constexpr double margin = 24;
    // The lower bounds win in a small area: 200 wide still gives 260, and place() then deals with
    // the overhang. An area of 300 × 600 gives 276 × 480.
    return {std::clamp(area.width() - margin, normalPaperSize.width(), 400.0),
            std::clamp(area.height() - margin, normalPaperSize.height(), 480.0)};
}

bool usesExpandedPaper(PaperMode mode)
{
    switch (mode) {
    case PaperMode::clipboard:
    case PaperMode::fileShelf:
    case PaperMode::quickNotes:
        return true;
    case PaperMode::commands:
    case PaperMode::screenshot:
        break;
    }
    return false;
}

QSizeF paperSize(PaperMode mode, const QRectF& area)
{
    return usesExpandedPaper(mode) ? expandedPaperSize(area) : normalPaperSize;
}

QRectF paperArea(const std::optional<DisplayStage>& stage)
{
    if (!stage)
        return QRectF(0, 32, 1000, 600);
    const DesktopRect& frame = stage->frame;
    const DesktopRect& visible = stage->visibleFrame;
    // A frame ending at 1080 with a visible frame ending at 1048 gives a top of 32.
    return QRectF(visible.minX() - frame.minX(), frame.maxY() - visible.maxY(), visible.width, visible.height);
}

double topInset(const DisplayStage& stage)
{
    if (stage.isHardwareNotch)
        return stage.notchRect.height;
    return std::max(stage.frame.maxY() - stage.visibleFrame.maxY(), 0.0);
}

double restDepth(const DisplayStage& stage)
{
    // Half the body is added because the depth is that of the centre. A strip of 32 gives 90,
    // which leaves the body's top edge 8 points below the strip.
    return topInset(stage) + 8 + bodySize.height() / 2;
}

QPointF homePoint(const DisplayStage& stage)
{
    return {stage.notchRect.midX() - stage.frame.minX(), restDepth(stage)};
}

QPointF hiddenPoint(const DisplayStage& stage)
{
    // With a notch the centre waits within the notch's own height, so a height of 32 gives 12.
    const double y = stage.isHardwareNotch ? topInset(stage) * 0.5 - 4 : hiddenDepth;
    return {stage.notchRect.midX() - stage.frame.minX(), y};
}

Arrival arrival(const PlacementResolver::Resolution& resolution, bool reduceMotion, bool withPaper)
{
    const QPointF home = homePoint(resolution.stage);
    std::optional<QPointF> rest = resolution.rest;
    // The comparison is strict: a rest exactly 24 points away is kept.
    if (rest && std::hypot(rest->x() - home.x(), rest->y() - home.y()) < homeSnapDistance)
        rest.reset();
    if (reduceMotion || withPaper)
        return {rest.value_or(home), std::nullopt};
    return {home, rest};
}

ScreenChange followScreenChange(CompanionState state, const DisplayStage& stage, QPointF centre,
                                const std::optional<DisplayStage>& current)
{
    using Kind = ScreenChange::Kind;
    // This comes before the test for a missing display, so losing the display does not send
    // sleepNow to a companion that already sleeps.
    if (state == CompanionState::sleeping)
        return {};
    if (!current)
        return {Kind::sleepNow, centre};
    if (current->frame == stage.frame && current->visibleFrame == stage.visibleFrame
        && current->notchRect == stage.notchRect && current->isHardwareNotch == stage.isHardwareNotch)
        return {};

    switch (state) {
    case CompanionState::waking:
        return {Kind::restage, homePoint(*current)};
    case CompanionState::dragging:
        return {Kind::restage, centre};
    case CompanionState::returningToSleep:
        return {Kind::sleepNow, centre};
    case CompanionState::idle:
    case CompanionState::working:
    case CompanionState::notepad:
        // The old stage turns the centre into fractions and the new one turns them back into a
        // point. Using one stage for both would lose the relative place.
        return {Kind::restage, current->absolutePoint(stage.relativePosition(centre))};
    case CompanionState::sleeping:
        break;
    }
    return {};
}

std::optional<DisplayStage> stageWithID(const QList<DisplayStage>& stages, const QString& displayID)
{
    const auto found = std::find_if(stages.begin(), stages.end(),
                                    [&](const DisplayStage& stage) { return stage.displayID == displayID; });
    if (found == stages.end())
        return std::nullopt;
    return *found;
}

} // namespace pindle::CompanionLayout
