/*
 * Builds the papers' labels: the ink colour goes in through the palette's WindowText role, and a
 * non-null parent owns the label.
 */
#include "paper/paper_label.h"

#include <QLabel>
#include <QPalette>

namespace pindle {

QLabel* makePaperLabel(const QFont& font, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette colors = label->palette();
    colors.setColor(QPalette::WindowText, color);
    label->setPalette(colors);
    return label;
}

} // namespace pindle
