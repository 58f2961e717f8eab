#pragma once

#include "paper/continuous_shapes.h"
#include "paper/motion_curves.h"
#include "paper/notch_palette.h"
#include "paper/paper_fonts.h"
#include "workspace/notch_workspace_action.h"
#include "workspace/notch_workspace_tab.h"

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QUuid>

#include <functional>

class QPainter;

namespace pindle {

class NotchWorkspaceModel;

// The small pieces every workspace tab is drawn with: the capsule behind a
// search field, the empty state, a tool's header line, pill buttons, the
// "Show All" button and the lift of a card that can be dragged out.
namespace NotchChrome {

constexpr qreal searchFieldHeight = 26;
constexpr qreal searchPadding = 10;
constexpr qreal searchIconSize = 11;
constexpr qreal searchSpacing = 6;
constexpr qreal pillHeight = 22;
constexpr qreal pillPadding = 9;
constexpr qreal toolHeaderHeight = 22;
constexpr qreal toolHeaderBottom = 6;

// The capsule and the magnifying glass of a search field in `rect` (26
// high); answers where its text goes.
QRectF paintSearchField(QPainter& painter, const QRectF& rect);
// Where the text of a search field in `rect` goes, without drawing.
QRectF searchTextRect(const QRectF& rect);

// A symbol over a line of text, both muted, centred in `rect`.
void paintEmptyState(QPainter& painter, const QRectF& rect, const QString& symbol, const QString& text);

// Title and detail at the start of a 22-point line at the top of `rect`;
// answers the room left at its trailing end for the caller's own things.
QRectF paintToolHeader(QPainter& painter, const QRectF& rect, const QString& title, const QString& detail,
                       const QColor& detailColor);

// A pill button's width for its title, and the pill drawn in `rect`.
qreal pillWidth(const QString& title);
void paintPillButton(QPainter& painter, const QRectF& rect, const QString& title, bool pressed);

// "Show Less" while the tab shows all its items, else "Show All"; the
// button switches that and re-fits the workspace.
QString showAllTitle(const NotchWorkspaceModel& model, NotchWorkspaceTab tab);
void toggleShowAll(NotchWorkspaceModel& model, NotchWorkspaceTab tab);

} // namespace NotchChrome

// A card that lifts while it is dragged and is dragged out of the workspace
// when let go more than 40 points away. A press that moves less than 4
// points is a click. The card then springs back to its place (jumps, under
// reduced motion). Positions in points, in any one coordinate space.
class NotchLiftable
{
public:
    static constexpr qreal startDistance = 4;
    static constexpr qreal dragOutDistance = 40;

    NotchLiftable(QUuid id, std::function<void(const NotchWorkspaceAction&)> perform) :
        id_(id), perform_(std::move(perform))
    {
        returnX_.setSpring(0.3, 0.8);
        returnY_.setSpring(0.3, 0.8);
    }

    void press(const QPointF& at, double now);
    // True while the press has become a drag.
    bool move(const QPointF& at);
    // Ends the press: answers whether it was a click (it never became a
    // drag); a drag let go far enough sends dragOut.
    bool release(const QPointF& at, bool reduceMotion, double now);
    void setHovering(bool hovering) { hovering_ = hovering; }

    bool isDragging() const { return dragging_; }
    // Where the card is drawn from its place at `now`.
    QPointF offset(double now) const;
    bool isReturning(double now) const;
    // 1.06 while dragged (1 under reduced motion); the shadow's opacity.
    qreal scale(bool reduceMotion) const { return dragging_ && !reduceMotion ? 1.06 : 1.0; }
    qreal shadowOpacity() const { return dragging_ ? 0.5 : 0; }
    bool showsBadge() const { return dragging_ || hovering_; }

private:
    QUuid id_;
    std::function<void(const NotchWorkspaceAction&)> perform_;
    std::optional<QPointF> pressedAt_;
    QPointF drag_;
    bool dragging_ = false;
    bool hovering_ = false;
    SpringValue returnX_;
    SpringValue returnY_;
};

} // namespace pindle
