/*
 * Fills rows from left to right and centres each row on its own item count. The arithmetic sits in
 * static functions that take plain numbers, so sizes and cells can be worked out without a layout;
 * sizeHint and setGeometry feed them the live item list. The layout owns its items until takeAt
 * hands one back.
 */
#include "paper/centered_rows_layout.h"

#include <cmath>

namespace pindle {

CenteredRowsLayout::CenteredRowsLayout(int columns, qreal rowSpacing, QWidget* parent)
    : QLayout(parent), columns_(columns), rowSpacing_(rowSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

CenteredRowsLayout::~CenteredRowsLayout()
{
    qDeleteAll(items_);
}

QSizeF CenteredRowsLayout::fittingSize(int count, const QSizeF& cell, int columns, qreal rowSpacing)
{
    // Without this exit, zero items would give zero rows and a height of minus one rowSpacing.
    if (count <= 0)
        return {0, 0};
    const int c = qMax(1, columns);
    // Rounds up: 7 items in 3 columns take (7 + 2) / 3 = 3 rows.
    const int rows = (count + c - 1) / c;
    return {cell.width() * qMin(c, count), cell.height() * rows + rowSpacing * (rows - 1)};
}

QRectF CenteredRowsLayout::cellRect(int index, int count, const QSizeF& cell, int columns, qreal rowSpacing,
                                    const QRectF& bounds)
{
    const int c = qMax(1, columns);
    const int row = index / c;
    const int column = index % c;
    const int inRow = qMin(c, count - row * c);
    // The division must stay fractional: a row of 3 starts 1.5 cells left of the centre, a last
    // row of 2 starts 1 cell left.
    const qreal x = bounds.center().x() + (column - inRow / 2.0) * cell.width();
    const qreal y = bounds.top() + row * (cell.height() + rowSpacing);
    return {QPointF(x, y), cell};
}

void CenteredRowsLayout::addItem(QLayoutItem* item)
{
    items_.append(item);
}

QLayoutItem* CenteredRowsLayout::itemAt(int index) const
{
    return index >= 0 && index < items_.size() ? items_[index] : nullptr;
}

QLayoutItem* CenteredRowsLayout::takeAt(int index)
{
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

QSizeF CenteredRowsLayout::cellSize() const
{
    return items_.isEmpty() ? QSizeF() : QSizeF(items_.first()->sizeHint());
}

QSize CenteredRowsLayout::sizeHint() const
{
    return fittingSize(int(items_.size()), cellSize(), columns_, rowSpacing_).toSize();
}

void CenteredRowsLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const QSizeF cell = cellSize();
    for (int i = 0; i < items_.size(); ++i)
        items_[i]->setGeometry(
            cellRect(i, int(items_.size()), cell, columns_, rowSpacing_, QRectF(rect)).toRect());
}

} // namespace pindle
