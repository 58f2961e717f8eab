#pragma once

#include <QColor>
#include <QFont>

class QLabel;
class QWidget;

namespace pindle {

// A label of the papers in the given font and ink. It shows its text as plain
// text: what it shows often comes from outside (file names, note titles).
QLabel* makePaperLabel(const QFont& font, const QColor& color, QWidget* parent);

} // namespace pindle
