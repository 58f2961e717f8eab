#pragma once

#include "paper/paper_colors.h"

#include <QColor>
#include <QLinearGradient>
#include <QRectF>

// The notch workspace draws on black in the shape that grows out of the
// notch; its views share this small palette. sRGB; the opacities are the
// colours' own, before any opacity a view applies on top.
namespace pindle::NotchPalette {

inline QColor black() { return QColor(0, 0, 0); }
// Primary text.
inline QColor ink() { return QColor::fromRgbF(1, 1, 1, 0.92f); }
// Secondary text and quiet symbols.
inline QColor muted() { return QColor::fromRgbF(1, 1, 1, 0.55f); }
// Faint fills.
inline QColor well() { return QColor::fromRgbF(1, 1, 1, 0.06f); }
// The metal rim light.
inline QColor rim() { return QColor::fromRgbF(0.74f, 0.74f, 0.86f); }
inline QColor amber() { return QColor::fromRgbF(1.0f, 0.72f, 0.3f); }
inline QColor red() { return QColor::fromRgbF(0.95f, 0.42f, 0.38f); }
inline QColor green() { return QColor::fromRgbF(0.36f, 0.82f, 0.48f); }
// The papers' highlight, so a change there changes the workspace's accent.
inline QColor accent() { return PaperColors::highlight(); }

// A colour at `opacity` times its own alpha.
inline QColor withOpacity(QColor color, qreal opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

// The metal gradient across `rect`, from its top-left to its bottom-right
// corner, stops evenly at 0, 0.5 and 1.
inline QLinearGradient metal(const QRectF& rect)
{
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    gradient.setColorAt(0, QColor::fromRgbF(0.91f, 0.91f, 0.98f));
    gradient.setColorAt(0.5, QColor::fromRgbF(0.74f, 0.74f, 0.86f));
    gradient.setColorAt(1, QColor::fromRgbF(0.55f, 0.55f, 0.70f));
    return gradient;
}

} // namespace pindle::NotchPalette
