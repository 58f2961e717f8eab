/*
 * Lays out and draws a command tile. paint() takes its rectangles from layout(), which counts from
 * the tile's own corner, and draws marker, icon, label and shortcut into them. Both use the same
 * font and size methods, so a size must be changed there or measured places and drawn text drift
 * apart. Text passes through fitted() first, and what is still too wide is cut.
 */
#include "workspace/command_tile.h"

#include "paper/paper_colors.h"
#include "paper/paper_fonts.h"
#include "paper/symbol_icons.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace pindle {

namespace {

constexpr qreal iconHeight = 22;
constexpr qreal iconPadding = 4;
constexpr qreal paperRowHeight = 26;
constexpr qreal minimumTextScale = 0.75;

QFont scaled(const QFont& font, qreal scale)
{
    // A font holds either a pixel or a point size. A pixel size becomes points at 0.75 a pixel,
    // which lets the result have a fraction: 15 pixels at scale 0.9 give 10.125 points.
    QFont out = font;
    if (font.pixelSize() > 0)
        out.setPointSizeF(font.pixelSize() * 0.75 * scale);
    else
        out.setPointSizeF(font.pointSizeF() * scale);
    return out;
}

void drawLine(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font, const QColor& color)
{
    // Shrinking comes first and the ellipsis last. The cut has to be measured with the shrunk
    // font, since the full-size one would cut text that now fits.
    const QFont fit = CommandTile::fitted(text, font, rect.width());
    painter.setFont(fit);
    painter.setPen(color);
    const QString shown = QFontMetricsF(fit).elidedText(text, Qt::ElideRight, rect.width());
    painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, shown);
}

} // namespace

QFont CommandTile::glyphFont() const
{
    return PaperFonts::interface(surface == Surface::paper ? 13 : 15, QFont::Bold);
}

qreal CommandTile::symbolSize() const
{
    return surface == Surface::paper ? 17 : 19;
}

QFont CommandTile::labelFont() const
{
    return surface == Surface::paper ? PaperFonts::handwriting(12) : PaperFonts::interface(11, QFont::Medium);
}

QFont CommandTile::shortcutFont() const
{
    return PaperFonts::interface(9, QFont::Medium);
}

QFont CommandTile::fitted(const QString& text, const QFont& font, qreal width)
{
    const qreal natural = QFontMetricsF(font).horizontalAdvance(text);
    // Text without width leaves here too, so the division below cannot be by zero.
    if (natural <= width || natural <= 0)
        return font;
    // Text does not shrink quite in proportion to its size: step down
    // until it fits.
    qreal scale = width / natural;
    // Ends because the scale drops 3 % a pass. Text 100 wide in a width of 80 tries 0.8, 0.776 and
    // 0.753; the next step, 0.730, is held at 0.75 and returned whether it fits or not.
    for (;;) {
        const QFont shrunk = scaled(font, std::max(scale, minimumTextScale));
        if (scale <= minimumTextScale || QFontMetricsF(shrunk).horizontalAdvance(text) <= width)
            return shrunk;
        scale *= 0.97;
    }
}

CommandTile::Layout CommandTile::layout(qreal width) const
{
    const bool onPaper = surface == Surface::paper;
    const qreal spacing = onPaper ? 0 : 3;

    qreal iconWidth = symbolSize();
    // Measured in the shrunk font. paint() takes the padding off again, so the glyph is drawn in
    // the width found here.
    if (glyph)
        iconWidth = std::min(QFontMetricsF(fitted(*glyph, glyphFont(), width)).horizontalAdvance(*glyph), width);
    iconWidth += 2 * iconPadding;

    Layout out;
    qreal y = 0;
    const qreal bandHeight = onPaper ? paperRowHeight : iconHeight;
    out.iconBand = QRectF(0, y, width, bandHeight);
    // On paper the icon sits 2 below the top of its 26 high row; in the notch the offset is 0.
    out.icon = QRectF((width - iconWidth) / 2, y + (bandHeight - iconHeight) / 2, iconWidth, iconHeight);
    if (onPaper && isOn)
        out.onMarker = out.icon;
    y += bandHeight + spacing;

    const qreal labelHeight = onPaper ? paperRowHeight : QFontMetricsF(labelFont()).height();
    out.label = QRectF(0, y, width, labelHeight);
    y += labelHeight;

    // Looks at the flag alone, so tiles side by side keep one height when some have no shortcut.
    if (showsShortcut) {
        y += spacing;
        const qreal lineHeight = QFontMetricsF(shortcutFont()).height();
        out.shortcut = QRectF(0, y, width, lineHeight);
        y += lineHeight;
    }
    out.height = y;
    return out;
}

void CommandTile::paint(QPainter& painter, const QRectF& rect, const QColor& ink) const
{
    const Layout parts = layout(rect.width());
    painter.save();
    painter.translate(rect.topLeft());
    painter.setRenderHint(QPainter::Antialiasing);

    if (parts.onMarker) {
        const QRectF capsule = *parts.onMarker;
        const qreal radius = capsule.height() / 2;
        QPainterPath path;
        path.addRoundedRect(capsule, radius, radius);
        painter.fillPath(path, PaperColors::highlight(0.3));
        QColor outline = ink;
        outline.setAlphaF(ink.alphaF() * 0.55f);
        painter.setPen(QPen(outline, 1.1));
        // drawPath() also fills with the current brush, which would cover the highlight just
        // painted.
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    }

    // In the notch, an "on" command shows in the highlight colour instead.
    const QColor iconInk = surface == Surface::notch && isOn ? PaperColors::highlight() : ink;
    if (glyph)
        drawLine(painter, parts.icon.adjusted(iconPadding, 0, -iconPadding, 0), *glyph, glyphFont(), iconInk);
    else
        SymbolIcons::paint(painter, symbol, parts.icon, symbolSize(), iconInk);

    drawLine(painter, parts.label, label, labelFont(), ink);

    if (parts.shortcut && shortcut) {
        QColor faint = ink;
        faint.setAlphaF(ink.alphaF() * 0.5f);
        // Kept off the tile's sides: side by side, two long shortcuts
        // ("Super+Shift+V") would otherwise run into one another.
        drawLine(painter, parts.shortcut->adjusted(2, 0, -2, 0), *shortcut, shortcutFont(), faint);
    }
    painter.restore();
}

} // namespace pindle
