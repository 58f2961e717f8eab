/*
 * Draws the small shared parts of workspace tabs straight onto a caller's painter, and turns
 * presses on a card into a click, a drag out or a spring back. The drawing functions keep no
 * state: each measures its text, places it in the given rectangle and, for the search field and
 * the header, answers the room left over. The card part does keep state between calls, so a press
 * must come first; moves and the release do nothing without one.
 */
#include "workspace/notch_chrome.h"

#include "paper/symbol_icons.h"
#include "workspace/notch_workspace_model.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace pindle {

namespace {

// Shared by measuring and drawing, so a pill sized by pillWidth() fits the title painted in it.
QFont pillFont() { return PaperFonts::interface(11, QFont::Medium); }

} // namespace

namespace NotchChrome {

QRectF searchTextRect(const QRectF& rect)
{
    // For a field from x = 0 to 200 the text starts at 10 + 11 + 6 = 27 and is 200 − 10 − 27 = 163
    // wide. A field too narrow for its paddings gives width 0, not a negative one.
    const qreal left = rect.left() + searchPadding + searchIconSize + searchSpacing;
    return QRectF(left, rect.top(), std::max<qreal>(0, rect.right() - searchPadding - left), rect.height());
}

QRectF paintSearchField(QPainter& painter, const QRectF& rect)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(ContinuousShapes::capsule(rect), NotchPalette::well());
    SymbolIcons::paint(painter, QStringLiteral("magnifyingglass"),
                       QRectF(rect.left() + searchPadding, rect.top(), searchIconSize, rect.height()), searchIconSize,
                       NotchPalette::muted());
    painter.restore();
    return searchTextRect(rect);
}

void paintEmptyState(QPainter& painter, const QRectF& rect, const QString& symbol, const QString& text)
{
    const QFont font = PaperFonts::interface(11);
    const QFontMetricsF metrics(font);
    constexpr qreal iconSize = 20;
    constexpr qreal spacing = 6;
    // The huge height lets the text wrap to the width of `rect` and report the height it needs.
    // With 14 points of text in a rectangle 100 high, the block is 20 + 6 + 14 = 40, so the symbol
    // starts 30 down and the text 56 down.
    const QRectF textBounds =
        metrics.boundingRect(QRectF(0, 0, rect.width(), 1e6), Qt::AlignHCenter | Qt::TextWordWrap, text);
    const qreal total = iconSize + spacing + textBounds.height();
    const qreal top = rect.top() + (rect.height() - total) / 2;
    SymbolIcons::paint(painter, symbol, QRectF(rect.left(), top, rect.width(), iconSize), iconSize, NotchPalette::muted());
    painter.setFont(font);
    painter.setPen(NotchPalette::muted());
    painter.drawText(QRectF(rect.left(), top + iconSize + spacing, rect.width(), textBounds.height()),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text);
}

QRectF paintToolHeader(QPainter& painter, const QRectF& rect, const QString& title, const QString& detail,
                       const QColor& detailColor)
{
    const QFont titleFont = PaperFonts::rounded(12, QFont::DemiBold);
    const QFont detailFont = PaperFonts::interface(11);
    const QRectF line(rect.left(), rect.top(), rect.width(), toolHeaderHeight);
    const qreal titleWidth = QFontMetricsF(titleFont).horizontalAdvance(title);
    const qreal detailWidth = QFontMetricsF(detailFont).horizontalAdvance(detail);
    painter.setFont(titleFont);
    painter.setPen(NotchPalette::ink());
    painter.drawText(QRectF(line.left(), line.top(), titleWidth + 1, line.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     title);
    // The painter is not saved here, so the detail's font and pen stay set for whatever the caller
    // draws next.
    const qreal detailLeft = line.left() + titleWidth + 8;
    painter.setFont(detailFont);
    painter.setPen(detailColor);
    painter.drawText(QRectF(detailLeft, line.top(), std::min(detailWidth + 1, line.right() - detailLeft), line.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, detail);
    // Measured from the detail's full width even when its drawing was cut short, so a long detail
    // leaves the caller an empty rectangle.
    const qreal trailingLeft = detailLeft + detailWidth + 8;
    return QRectF(trailingLeft, line.top(), std::max<qreal>(0, line.right() - trailingLeft), line.height());
}

qreal pillWidth(const QString& title)
{
    return QFontMetricsF(pillFont()).horizontalAdvance(title) + 2 * pillPadding;
}

void paintPillButton(QPainter& painter, const QRectF& rect, const QString& title, bool pressed)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(ContinuousShapes::capsule(rect), NotchPalette::withOpacity(Qt::white, pressed ? 0.16 : 0.09));
    painter.setFont(pillFont());
    painter.setPen(NotchPalette::ink());
    painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, title);
    painter.restore();
}

QString showAllTitle(const NotchWorkspaceModel& model, NotchWorkspaceTab tab)
{
    return model.showsAll().contains(tab) ? QStringLiteral("Show Less") : QStringLiteral("Show All");
}

void toggleShowAll(NotchWorkspaceModel& model, NotchWorkspaceTab tab)
{
    // Changes a copy of the set, so other tabs keep their choice, and stores it before the re-fit.
    QSet<NotchWorkspaceTab> tabs = model.showsAll();
    if (tabs.contains(tab))
        tabs.remove(tab);
    else
        tabs.insert(tab);
    model.setShowsAll(tabs);
    model.refit();
}

} // namespace NotchChrome

void NotchLiftable::press(const QPointF& at, double now)
{
    pressedAt_ = at;
    drag_ = offset(now);
    returnX_.jumpTo(0);
    returnY_.jumpTo(0);
    dragging_ = false;
}

bool NotchLiftable::move(const QPointF& at)
{
    if (!pressedAt_)
        return false;
    const QPointF translation = at - *pressedAt_;
    // The distance counts only until the drag starts: (3, 2) is about 3.6 points and still a
    // click, but a drag brought back that close stays a drag.
    if (!dragging_ && std::hypot(translation.x(), translation.y()) < startDistance)
        return false;
    dragging_ = true;
    drag_ = translation;
    return true;
}

bool NotchLiftable::release(const QPointF& at, bool reduceMotion, double now)
{
    if (!pressedAt_)
        return false;
    // Takes in the release point, so a press let go far away without a move in between still
    // counts as a drag.
    move(at);
    pressedAt_.reset();
    if (!dragging_)
        return true;
    dragging_ = false;
    // Exactly 40 points is not enough. The card returns to its place whether or not the action was
    // sent.
    if (std::hypot(drag_.x(), drag_.y()) > dragOutDistance && perform_)
        perform_(NotchWorkspaceAction::about(NotchWorkspaceAction::Kind::dragOut, id_));
    if (reduceMotion) {
        returnX_.jumpTo(0);
        returnY_.jumpTo(0);
    } else {
        // The springs start where the card was let go, so it doesn't jump when offset() switches
        // from `drag_` to them.
        returnX_.jumpTo(drag_.x());
        returnY_.jumpTo(drag_.y());
        returnX_.setTarget(0, now);
        returnY_.setTarget(0, now);
    }
    drag_ = {};
    return false;
}

QPointF NotchLiftable::offset(double now) const
{
    if (dragging_)
        return drag_;
    if (!isReturning(now))
        return {};
    return QPointF(returnX_.value(now), returnY_.value(now));
}

bool NotchLiftable::isReturning(double now) const
{
    // Each axis has its own spring, so the card is returning until both have settled.
    return !returnX_.isSettled(now) || !returnY_.isSettled(now);
}

} // namespace pindle
