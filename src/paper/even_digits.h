#pragma once

#include <QPointF>
#include <QString>

class QFontMetricsF;
class QPainter;

// Text whose digits each take the width of the widest digit, so a number that
// changes (a countdown, a speed, a clock) keeps itself and the words around
// it in place. The bundled faces have such figures only as an OpenType
// feature, which this Qt cannot switch on.
namespace pindle::EvenDigits {

// The width of one digit's cell: the widest of 0 to 9.
qreal digitCell(const QFontMetricsF& metrics);
// The width of `text` with every digit in a cell.
qreal width(const QString& text, const QFontMetricsF& metrics);
// Draws `text` from `baselineStart` with the painter's font and pen; each
// digit sits in the middle of its cell. `metrics` must be those of the
// painter's font.
void draw(QPainter& painter, const QPointF& baselineStart, const QString& text, const QFontMetricsF& metrics);

} // namespace pindle::EvenDigits
