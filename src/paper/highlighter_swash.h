#pragma once

#include <QPainterPath>
#include <QRectF>

namespace pindle {

// The marker stroke behind a selected row or cell: a slightly uneven
// rounded band, as if drawn with a highlighter (y grows downward).
QPainterPath highlighterSwash(const QRectF& r);

} // namespace pindle
