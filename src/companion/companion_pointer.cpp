/*
 * Turns pointer positions into answers for the companion: where it takes the mouse, where the eyes
 * look, where a drag lands and who receives files. The functions keep no state; a drag's history
 * is carried by the caller, who passes the previous sample back in. Desktop points must go through
 * the stage conversion before they are used with the stage-based functions, while drag samples
 * stay in desktop points and flip only their velocity.
 */
#include "companion/companion_pointer.h"

#include "companion/companion_layout.h"
#include "fileshelf/file_shelf_bookmarking.h"

#include <algorithm>
#include <cmath>

namespace pindle::CompanionPointer {

QPointF toStage(const DisplayStage& stage, DesktopPoint point)
{
    return {point.x - stage.frame.minX(), stage.frame.maxY() - point.y};
}

QPainterPath mouseShape(CompanionState state, double topInset, QPointF shownCentre,
                        const std::optional<QRectF>& paperFrame, QSizeF stageSize)
{
    QPainterPath shape;
    const bool settled = state == CompanionState::idle || state == CompanionState::working
                         || state == CompanionState::notepad || state == CompanionState::dragging;
    if (settled) {
        // The capsule `CompanionLayout::hitTest` tells presses on.
        const double radius = CompanionLayout::bodySize.width() / 2 + 4;
        // These numbers must stay in step with hitTest: a smaller shape would let presses on the
        // mascot's edge through to the window below, a larger one would take clicks that hit
        // nothing.
        const QRectF capsule(shownCentre.x() - radius, shownCentre.y() - CompanionLayout::bodySize.height() / 2 - 4, 2 * radius,
                             CompanionLayout::bodySize.height() + 8);
        shape.addRoundedRect(capsule, radius, radius);
    }
    if (state == CompanionState::notepad && paperFrame)
        shape.addRect(*paperFrame);
    // The top panel and the notch band stay the desktop's.
    if (topInset > 0 && !shape.isEmpty()) {
        QPainterPath below;
        // A strip taller than the stage gives a height of 0 rather than a negative one.
        below.addRect(QRectF(0, topInset, stageSize.width(), std::max(0.0, stageSize.height() - topInset)));
        shape = shape.intersected(below);
    }
    shape.setFillRule(Qt::WindingFill);
    return shape;
}

QPointF gazeTarget(QPointF point, QPointF shownCentre)
{
    const QPointF eyes = shownCentre + QPointF(-1.9, -18.8);
    const QPointF v = point - eyes;
    const double d = std::hypot(v.x(), v.y());
    // Both branches make the result d / 200 long, capped at 1: 100 points away gives 0.5, and 400
    // gives 1. The fixed factor for tiny distances avoids dividing by zero when the pointer is on
    // the eyes.
    const double scale = d <= 1 ? 0.005 : std::min(1.0, d / 200);
    return v / std::max(d, 1.0) * scale;
}

Landing landing(const DisplayStage& stage, QPointF centre)
{
    const QRectF area = stage.restingArea();
    const QPointF clamped(std::clamp(centre.x(), area.left(), area.right()),
                          std::clamp(centre.y(), area.top(), area.bottom()));
    const QPointF home = CompanionLayout::homePoint(stage);
    // The distance is measured after clamping, so a drop far outside the area can still snap home.
    // The limit is this namespace's 36, not the 24 that CompanionLayout uses for saved points.
    const bool snapped = std::hypot(clamped.x() - home.x(), clamped.y() - home.y()) < homeSnapDistance;
    const QPointF point = snapped ? home : clamped;
    // The fractions come from the final point, so a snapped drop saves home's place and not the
    // place of the drop.
    const QPointF fractions = stage.relativePosition(point);
    return {point, RestingPosition{stage.displayID, fractions.x(), fractions.y(), !snapped}};
}

std::optional<DragSample> nextDragSample(const std::optional<DragSample>& previous, DesktopPoint point, double time)
{
    if (!previous)
        return DragSample{point, time, QPointF(0, 0)};
    const double elapsed = time - previous->time;
    // This also catches a time that runs backwards, and keeps the divisions below from blowing up.
    // As the caller keeps the older sample, the movement is counted in the next report.
    if (elapsed < 0.001)
        return std::nullopt;
    const double vx = (point.x - previous->point.x) / elapsed;
    const double vy = (point.y - previous->point.y) / elapsed;
    // Desktop y grows upward, the mascot's downward.
    return DragSample{point, time,
                      QPointF((previous->velocity.x() + vx) / 2, (previous->velocity.y() - vy) / 2)};
}

std::optional<FileDropTarget> dropTarget(CompanionState state, PaperMode paperMode, double topInset,
                                         QPointF point, QPointF shownCentre,
                                         const std::optional<QRectF>& shelfPaperFrame)
{
    if (point.y() < topInset)
        return std::nullopt;
    const bool holdsDropPaper = state == CompanionState::notepad
                                && (paperMode == PaperMode::commands || paperMode == PaperMode::fileShelf);
    if (state != CompanionState::idle && !holdsDropPaper)
        return std::nullopt;
    // The mascot is tested before the paper, so it wins where the two overlap. With the command
    // paper open, it is the only target.
    if (CompanionLayout::hitTest(point, shownCentre))
        return FileDropTarget::character;
    if (state == CompanionState::notepad && paperMode == PaperMode::fileShelf && shelfPaperFrame
        && shelfPaperFrame->contains(point))
        return FileDropTarget::shelfPaper;
    return std::nullopt;
}

std::optional<Qt::DropAction> dropAction(Qt::DropActions allowed)
{
    return fileDropAction(allowed);
}

QList<QUrl> localFiles(const QList<QUrl>& urls)
{
    QList<QUrl> files;
    files.reserve(urls.size());
    for (const QUrl& url : urls) {
        // A file URL with an empty path is dropped too. Order and duplicates are kept.
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            files.append(url);
    }
    return files;
}

} // namespace pindle::CompanionPointer
