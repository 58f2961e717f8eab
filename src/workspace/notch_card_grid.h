#pragma once

#include <QRectF>
#include <QSizeF>

#include <utility>

namespace pindle {

// Where the cards of a tool's strip or grid go inside its scrolled area, and
// which of them can be seen: a tab lays out and draws only those, however
// many items it has. Positions are the tool's; the scroll is the area's.
struct NotchCardGrid
{
    QRectF area;
    QSizeF card;
    qreal spacing = 12;
    int columns = 1;       // a grid's; a strip has one row
    bool strip = false;    // one row scrolled sideways
    bool centred = false;  // a grid's rows centred, else from the leading inset
    qreal inset = 0;       // before the first card across
    qreal top = 0;         // before the first card down
    qsizetype count = 0;
    qreal scroll = 0;

    friend bool operator==(const NotchCardGrid&, const NotchCardGrid&) = default;

    QRectF cardRect(qsizetype position) const;
    // The cards [first, end) whose places meet the area.
    std::pair<qsizetype, qsizetype> visibleRange() const;
    // How long the content is along the scroll.
    qreal extent() const;
    // Held between the first card and the last.
    void setScroll(qreal value);
    // The least movement that shows a card (with `margin` around it).
    void reveal(qsizetype position, qreal margin);
    // The card under `point`, or −1.
    qsizetype cardAt(const QPointF& point) const;
};

} // namespace pindle
