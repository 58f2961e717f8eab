/*
 * Measures and draws text with its digits in equal cells. Both width and draw split the text
 * through forEachRun, so a measured width matches where drawing ends. Other text stays in whole
 * runs, which keeps its kerning and shaping.
 */
#include "paper/even_digits.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace pindle::EvenDigits {

namespace {

bool isDigit(QChar c)
{
    // QChar::isDigit would also accept digits of other scripts, which digitCell does not measure.
    return c >= u'0' && c <= u'9';
}

// Calls action with each digit on its own and each run of other text.
template <typename Action>
void forEachRun(const QString& text, Action action)
{
    for (qsizetype start = 0; start < text.size();) {
        const bool digit = isDigit(text[start]);
        qsizetype end = start + 1;
        // A digit never extends its run: "12 km" gives "1", "2" and " km".
        while (!digit && end < text.size() && !isDigit(text[end]))
            ++end;
        action(text.mid(start, end - start), digit);
        start = end;
    }
}

} // namespace

qreal digitCell(const QFontMetricsF& metrics)
{
    qreal widest = 0;
    for (char16_t digit = u'0'; digit <= u'9'; ++digit)
        widest = std::max(widest, metrics.horizontalAdvance(QChar(digit)));
    return widest;
}

qreal width(const QString& text, const QFontMetricsF& metrics)
{
    const qreal cell = digitCell(metrics);
    qreal total = 0;
    forEachRun(text, [&](const QString& run, bool digit) { total += digit ? cell : metrics.horizontalAdvance(run); });
    return total;
}

void draw(QPainter& painter, const QPointF& baselineStart, const QString& text, const QFontMetricsF& metrics)
{
    const qreal cell = digitCell(metrics);
    qreal x = baselineStart.x();
    forEachRun(text, [&](const QString& run, bool digit) {
        const qreal advance = metrics.horizontalAdvance(run);
        // In a cell of 10, a digit 6 wide starts 2 further right, yet x moves on by 10.
        painter.drawText(QPointF(x + (digit ? (cell - advance) / 2 : 0), baselineStart.y()), run);
        x += digit ? cell : advance;
    });
}

} // namespace pindle::EvenDigits
