/*
 * Keeps a line edit free of its own box and background and paints the placeholder by hand over the
 * base widget's output. Input-method events record whether preedit text is pending. Painting needs
 * that record because text() holds committed text only and stays empty while the first word is
 * composed.
 */
#include "paper/paper_search_field.h"

#include "paper/paper_colors.h"
#include "paper/paper_fonts.h"

#include <QInputMethodEvent>
#include <QPainter>

namespace pindle {

PaperSearchField::PaperSearchField(const QString& accessibleName, const QString& placeholder, QWidget* parent)
    : QLineEdit(parent), placeholder_(placeholder)
{
    setAccessibleName(accessibleName);
    setFrame(false);
    setFont(PaperFonts::handwriting(16));
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setTextMargins(0, 0, 0, 0);
    QPalette colors = palette();
    colors.setColor(QPalette::Base, Qt::transparent);
    colors.setColor(QPalette::Text, PaperColors::ink());
    colors.setColor(QPalette::Highlight, PaperColors::highlight(0.45));
    colors.setColor(QPalette::HighlightedText, PaperColors::ink());
    setPalette(colors);
    setAutoFillBackground(false);
}

void PaperSearchField::paintEvent(QPaintEvent* event)
{
    QLineEdit::paintEvent(event);
    if (!text().isEmpty() || composing_)
        return;
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(PaperColors::ink(0.55));
    const QRect area = rect().adjusted(2, 0, 0, 0);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, placeholder_);
}

void PaperSearchField::inputMethodEvent(QInputMethodEvent* event)
{
    // Set before the base handler, so that whatever it triggers already sees the new state; a
    // commit with no preedit left clears it.
    composing_ = !event->preeditString().isEmpty();
    QLineEdit::inputMethodEvent(event);
}

void PaperSearchField::focusOutEvent(QFocusEvent* event)
{
    composing_ = false;
    QLineEdit::focusOutEvent(event);
}

} // namespace pindle
