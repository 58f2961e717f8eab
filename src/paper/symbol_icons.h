#pragma once

#include <QColor>
#include <QPixmap>
#include <QRectF>
#include <QString>

class QPainter;

// The symbols the papers name ("paperclip", "pin.fill", "star", "trash", …),
// drawn from the bundled Phosphor icons in a colour of the caller's choice.
// One table maps each name to its icon file, so every view that names a
// symbol draws the same picture.
namespace pindle::SymbolIcons {

// The resource path of a symbol's icon; empty for a name the table lacks.
QString resourcePath(const QString& symbol);

// The symbol drawn at `size` points (the height of its square), tinted.
// Cached per symbol, size, colour and pixel ratio. Null for unknown names.
QPixmap pixmap(const QString& symbol, qreal size, const QColor& color, qreal devicePixelRatio = 1.0);

// Draws the symbol centred in `rect`, `size` points tall, in the painter's
// device pixel ratio.
void paint(QPainter& painter, const QString& symbol, const QRectF& rect, qreal size, const QColor& color);

} // namespace pindle::SymbolIcons
