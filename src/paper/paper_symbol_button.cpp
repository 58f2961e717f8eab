/*
 * Paints one symbol in a fixed area and leaves press and click handling to QAbstractButton. Hover
 * is tracked by the enter and leave events, and a change of symbol, colour or hover asks for a
 * repaint, where the final ink is worked out.
 */
#include "paper/paper_symbol_button.h"

#include "paper/paper_colors.h"
#include "paper/symbol_icons.h"

#include <QPainter>

namespace pindle {

PaperSymbolButton::PaperSymbolButton(const QString& symbol, qreal symbolSize, const QSizeF& area,
                                     qreal inkOpacity, QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol), symbolSize_(symbolSize), area_(area),
      color_(PaperColors::ink(inkOpacity))
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(area.toSize());
}

void PaperSymbolButton::setSymbol(const QString& symbol)
{
    if (symbol == symbol_)
        return;
    symbol_ = symbol;
    update();
}

void PaperSymbolButton::setColor(const QColor& color)
{
    color_ = color;
    update();
}

void PaperSymbolButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // A copy, so the stronger ink of hovering or pressing does not stick: alpha 0.55 becomes 0.75,
    // and 0.9 stops at 1.
    QColor color = color_;
    if (hovering_ || isDown())
        color.setAlphaF(qMin(1.0f, color.alphaF() + 0.2f));
    SymbolIcons::paint(painter, symbol_, QRectF(rect()), symbolSize_, color);
    // Reached by Tab where a paper lets it: the ring shows where the keyboard is.
    if (hasFocus()) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(PaperColors::ink(0.7), 1.2));
        painter.setBrush(Qt::NoBrush);
        // Inset by half the pen's 1.2 width, which keeps the whole stroke inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.6, 0.6, -0.6, -0.6), 4, 4);
    }
}

void PaperSymbolButton::enterEvent(QEnterEvent* event)
{
    hovering_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void PaperSymbolButton::leaveEvent(QEvent* event)
{
    hovering_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace pindle
