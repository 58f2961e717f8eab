/*
 * Turns a card's number into a rectangle in a sideways strip or a downward grid, and turns a
 * scroll offset or a point back into card numbers. cardRect subtracts the scroll, so its
 * rectangles are where the cards are seen, and reveal and cardAt both work from it. setScroll
 * limits the offset by extent, so the count and sizes must be set before it is called.
 */
#include "workspace/notch_card_grid.h"

#include <algorithm>
#include <cmath>

namespace pindle {

QRectF NotchCardGrid::cardRect(qsizetype position) const
{
    if (strip)
        return QRectF(area.left() + inset + position * (card.width() + spacing) - scroll, area.top() + top,
                      card.width(), card.height());
    const int across = std::max(1, columns);
    const qreal rowWidth = across * card.width() + (across - 1) * spacing;
    const qreal left = centred ? std::max(inset, (area.width() - rowWidth) / 2) : inset;
    const qsizetype row = position / across;
    const qsizetype column = position % across;
    return QRectF(area.left() + left + column * (card.width() + spacing),
                  area.top() + top + row * (card.height() + spacing) - scroll, card.width(), card.height());
}

qreal NotchCardGrid::extent() const
{
    if (count == 0)
        return 0;
    if (strip)
        return 2 * inset + count * card.width() + (count - 1) * spacing;
    const int across = std::max(1, columns);
    // Rounds up so that a part-filled last row counts: 7 cards in 3 columns give (7 + 2) / 3 = 3
    // rows.
    const qsizetype rows = (count + across - 1) / across;
    return 2 * top + rows * card.height() + (rows - 1) * spacing;
}

void NotchCardGrid::setScroll(qreal value)
{
    const qreal visible = strip ? area.width() : area.height();
    // The inner max keeps the upper bound at 0 when the content is shorter than the area, as
    // std::clamp needs ordered bounds.
    scroll = std::clamp<qreal>(value, 0, std::max<qreal>(0, extent() - visible));
}

void NotchCardGrid::reveal(qsizetype position, qreal margin)
{
    const QRectF shown = cardRect(position).adjusted(-margin, -margin, margin, margin);
    const qreal start = strip ? shown.left() - area.left() : shown.top() - area.top();
    const qreal end = strip ? shown.right() - area.right() : shown.bottom() - area.bottom();
    if (start < 0)
        setScroll(scroll + start);
    else if (end > 0)
        setScroll(scroll + end);
}

std::pair<qsizetype, qsizetype> NotchCardGrid::visibleRange() const
{
    if (count == 0)
        return {0, 0};
    if (strip) {
        const qreal step = card.width() + spacing;
        const qsizetype first = std::max<qsizetype>(0, qsizetype(std::floor((scroll - inset) / step)));
        // Errs on the long side: with a step of 162, no inset, a width of 500 and a scroll of 170,
        // the range is [1, 6), though card 5 starts at 640.
        const qsizetype last = qsizetype(std::floor((scroll + area.width()) / step)) + 1;
        return {std::min(count, first), std::min(count, last + 1)};
    }
    const int across = std::max(1, columns);
    const qreal step = card.height() + spacing;
    const qsizetype firstRow = std::max<qsizetype>(0, qsizetype(std::floor((scroll - top) / step)));
    const qsizetype lastRow = qsizetype(std::floor((scroll + area.height()) / step)) + 1;
    return {std::min(count, firstRow * across), std::min(count, (lastRow + 1) * across)};
}

qsizetype NotchCardGrid::cardAt(const QPointF& point) const
{
    if (!area.contains(point))
        return -1;
    const auto [first, end] = visibleRange();
    for (qsizetype i = first; i < end; ++i)
        if (cardRect(i).contains(point))
            return i;
    return -1;
}

} // namespace pindle
