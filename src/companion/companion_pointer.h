#pragma once

#include "commands/paper_mode.h"
#include "companion/companion_state.h"
#include "platform/desktop_coordinates.h"
#include "system/display_stage.h"
#include "system/resting_position.h"

#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QUrl>

#include <optional>

namespace pindle {

// What the pointer does to the companion: which points take the mouse, where
// the eyes look, where a dragged mascot lands and where dragged files would
// go. Points are in stage coordinates unless they are DesktopPoints.
namespace CompanionPointer {

// Where dropped files go: the mascot catches them, or the open shelf paper
// takes them.
enum class FileDropTarget { character, shelfPaper };

// A drop within this distance of home lands exactly on home.
inline constexpr double homeSnapDistance = 36;

// A desktop point in the stage's coordinates.
QPointF toStage(const DisplayStage& stage, DesktopPoint point);

// Where the overlay takes the mouse, rather than letting clicks through to
// the window below, on a stage of `stageSize`: the mascot's capsule while it
// is awake and settled, and the open paper's frame (`paperFrame`, in
// `notepad` only), but nothing above the top panel's strip. Empty while the
// companion sleeps.
QPainterPath mouseShape(CompanionState state, double topInset, QPointF shownCentre,
                        const std::optional<QRectF>& paperFrame, QSizeF stageSize);

// Where the mascot's eyes turn for a pointer at `point`: a vector towards
// it from the eyes, full length from 200 points away.
QPointF gazeTarget(QPointF point, QPointF shownCentre);

// Where a dropped mascot comes to rest and the place remembered for its
// display: kept inside the resting area, and home when within 36 points of
// it (then not counted as the user's choice).
struct Landing
{
    QPointF point;
    RestingPosition saved;

    friend bool operator==(const Landing&, const Landing&) = default;
};
Landing landing(const DisplayStage& stage, QPointF centre);

// The last pointer position of a drag with the velocity the mascot sways by
// (points per second, y down).
struct DragSample
{
    DesktopPoint point;
    double time = 0; // seconds, monotonic
    QPointF velocity;

    friend bool operator==(const DragSample&, const DragSample&) = default;
};
// The sample after `previous` for a pointer at `point` at `time`: the
// velocity averaged with the last one. Nothing (keep the previous) for a
// report less than a millisecond after it.
std::optional<DragSample> nextDragSample(const std::optional<DragSample>& previous, DesktopPoint point, double time);

// Where files dragged to `point` would go. Only an idle companion, or one
// holding the command paper or the shelf paper, takes them; never above the
// top panel's strip. `shelfPaperFrame`: the open shelf paper's frame.
std::optional<FileDropTarget> dropTarget(CompanionState state, PaperMode paperMode, double topInset,
                                         QPointF point, QPointF shownCentre,
                                         const std::optional<QRectF>& shelfPaperFrame);

// The answer to a drag that offers `allowed`: link when it may, else copy;
// nothing for a drag that may only move (files are never taken away from
// where they are).
std::optional<Qt::DropAction> dropAction(Qt::DropActions allowed);

// The files among dropped URLs: web addresses, trash: and other remote or
// virtual locations are left out.
QList<QUrl> localFiles(const QList<QUrl>& urls);

} // namespace CompanionPointer

} // namespace pindle
