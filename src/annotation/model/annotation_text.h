#pragma once

#include <QFont>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>

class QPainter;
class QTextLayout;

// Text marks are measured and drawn by one layout, so a box is exactly as
// large as the text drawn in it. Sizes are image pixels: the font's size is
// its pixel size, independent of any screen's resolution.
namespace pindle {

// The interface face (the bundled Inter) at `fontSize` pixels, unhinted.
QFont annotationFont(double fontSize);

// The text laid out in lines no wider than `lineWidth` (nothing for no
// limit); line breaks in the text start new lines.
std::unique_ptr<QTextLayout> annotationTextLayout(const QString& text, std::optional<double> lineWidth, double fontSize);

// The same layout, kept for the few texts drawn over and over (every
// frame of the canvas draws every text mark). Valid until the next call.
const QTextLayout& cachedAnnotationTextLayout(const QString& text, std::optional<double> lineWidth, double fontSize);

// Whether the text holds a word of more than 32 characters; such words are
// broken anywhere when they do not fit.
bool hasLongWord(const QString& text);

// The size of the laid-out lines: the widest line and the sum of heights.
QSizeF annotationLayoutSize(const QTextLayout& layout);

} // namespace pindle
