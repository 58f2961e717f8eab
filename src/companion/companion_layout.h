#pragma once

#include "commands/paper_mode.h"
#include "companion/companion_state.h"
#include "system/display_stage.h"
#include "system/placement_resolver.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

namespace pindle {

// Where the mascot and its paper go on a display. Every point and rectangle
// here is in stage coordinates: points from the top-left corner of the
// display's frame, y growing down (see DisplayStage).
namespace CompanionLayout {

// The mascot's body is a 48 × 100 box centred on its centre point.
inline constexpr QSizeF bodySize{48, 100};
// The gap between the mascot's centre and the near edge of its paper.
inline constexpr double paperGap = 34;
// How far the paper's top edge sits above the mascot's centre.
inline constexpr double paperRise = 46;
// The command paper and the screenshot paper.
inline constexpr QSizeF normalPaperSize{260, 232};
// A saved resting point nearer than this to home counts as home.
inline constexpr double homeSnapDistance = 24;
// Where the hidden mascot waits above a display's top edge.
inline constexpr double hiddenDepth = -60;
// The mascot's scale while it is tucked away at the top.
inline constexpr double sleepScale = 0.7;

struct PaperPlacement
{
    QRectF frame;
    bool opensToLeading = false; // the paper lies left of the mascot

    friend bool operator==(const PaperPlacement&, const PaperPlacement&) = default;
};

// Beside the mascot at `centre`: to the right when it fits, else to the left
// when that fits, else on the side with more room; then kept inside `area`
// (a paper larger than the area sits on the area's top-left corner).
PaperPlacement place(QPointF centre, const QRectF& area, QSizeF size);

// Whether a point lies on the mascot drawn at `centre`: a vertical capsule
// 56 × 108, the body grown by 4 points on every side.
bool hitTest(QPointF point, QPointF centre);

// The clipboard, shelf and notes papers: the area less 24 points each way,
// between 260 × 232 and 400 × 480.
QSizeF expandedPaperSize(const QRectF& area);

// The clipboard, shelf and notes papers open to the expanded size; the
// command paper and the screenshot paper keep the normal one.
bool usesExpandedPaper(PaperMode mode);
QSizeF paperSize(PaperMode mode, const QRectF& area);

// Where papers may go: the display's visible frame (the frame less its
// panels); a 1000 × 600 stand-in below a 32-point band when there is no display.
QRectF paperArea(const std::optional<DisplayStage>& stage);

// The height of the strip that a panel at the top of the display reserves;
// 0 without one. (A stage with a hardware notch would use the notch's
// height; Linux displays report none.)
double topInset(const DisplayStage& stage);
// How far below the display's top edge the mascot first stands.
double restDepth(const DisplayStage& stage);
// Home: where a mascot that rises from the top of the display first stands,
// under the middle of its notch.
QPointF homePoint(const DisplayStage& stage);
// The centre of the mascot while it is hidden: above the display's top
// edge, over the notch's middle.
QPointF hiddenPoint(const DisplayStage& stage);

// Where a mascot that comes into view starts, and where it travels to once
// it is awake.
struct Arrival
{
    QPointF centre;
    std::optional<QPointF> pendingRest;

    friend bool operator==(const Arrival&, const Arrival&) = default;
};

// A resting point within 24 points of home counts as none. With reduced
// motion, or when a paper is to open at once, the mascot appears where it
// rests; otherwise it rises at home and travels to its resting point after
// waking.
Arrival arrival(const PlacementResolver::Resolution& resolution, bool reduceMotion, bool withPaper);

// What the companion does when the displays change under it.
struct ScreenChange
{
    enum class Kind {
        none,     // nothing changed that matters here
        sleepNow, // its display is gone (or it was falling asleep): asleep at once
        restage,  // take the new stage and put the mascot at `centre`
    };
    Kind kind = Kind::none;
    QPointF centre;

    friend bool operator==(const ScreenChange&, const ScreenChange&) = default;
};

// From the companion's state, its stage and centre, and the stage the
// system now reports for that display (nothing when it is gone). Waking, it
// goes to the new home; dragged, it stays under the pointer; otherwise it
// keeps its relative place in the resting area.
ScreenChange followScreenChange(CompanionState state, const DisplayStage& stage, QPointF centre,
                                const std::optional<DisplayStage>& current);

// The stage with that display identifier, if any.
std::optional<DisplayStage> stageWithID(const QList<DisplayStage>& stages, const QString& displayID);

} // namespace CompanionLayout

} // namespace pindle
