#include "paper/paper_button.h"

#include "paper/paper_colors.h"
#include "paper/paper_fonts.h"
#include "paper/paper_painter.h"

#include <QPainter>
#include <QPainterPath>

namespace pindle {

PaperButton::PaperButton(const QString& title, QWidget* parent) : QAbstractButton(parent)
{
    setText(title);
    setFont(PaperFonts::handwriting(15, QFont::Bold));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

void PaperButton::setShortcutHint(const QString& key)
{
    setAccessibleDescription(QStringLiteral("Shortcut ") + key);
    if (toolTip().isEmpty())
        setToolTip(key.toHtmlEscaped());
}

QSize PaperButton::sizeHint() const
{
    const QFontMetricsF metrics(font());
    return QSizeF(metrics.horizontalAdvance(text()) + 24 + 2, metrics.height() + 6 + 2).toSize();
}

void PaperButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Dimmed by the painter, not by an opacity effect: an effect inside the
    // paper's own swing effect would not be drawn while the paper moves.
    if (!isEnabled())
        painter.setOpacity(0.5);
    const bool pressed = isDown();
    const QRectF capsule = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal radius = capsule.height() / 2;
    QPainterPath path;
    path.addRoundedRect(capsule, radius, radius);
    painter.fillPath(path, PaperColors::highlight(pressed ? 0.35 : 0.18));
    // With the keyboard (where a paper lets Tab reach it) the outline is drawn firmly.
    const bool focused = hasFocus();
    QPen outline(PaperColors::ink(pressed || focused ? 0.9 : 0.55), focused ? 2.0 : 1.2, Qt::SolidLine, Qt::FlatCap,
                 Qt::MiterJoin);
    outline.setMiterLimit(10);
    painter.strokePath(path, outline);
    painter.setPen(PaperColors::text());
    painter.setFont(font());
    painter.drawText(capsule, Qt::AlignCenter, text());
    if (hasFocus())
        PaperPainter::paintFocusRing(painter, rect());
}

} // namespace pindle
