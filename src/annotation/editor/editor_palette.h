#pragma once

#include "paper/paper_colors.h"

#include <QColor>

// The colours of the editor's chrome: dark greys, translucent whites and one
// warm accent. The marks' own colours are the user's.
namespace pindle::EditorPalette {

inline QColor greyColor(double white)
{
    return QColor::fromRgbF(float(white), float(white), float(white));
}

inline QColor whiteWithOpacity(double opacity)
{
    return QColor::fromRgbF(1, 1, 1, float(opacity));
}

inline QColor background() { return greyColor(0.11); }
inline QColor panel() { return greyColor(0.145); }
inline QColor canvas() { return greyColor(0.23); }
inline QColor accent() { return QColor::fromRgbF(1.0f, 0.82f, 0.3f); }
// Dark ink on accent fills: the papers' ink.
inline QColor accentInk() { return PaperColors::text(); }
inline QColor text() { return whiteWithOpacity(0.88); }
inline QColor secondaryText() { return whiteWithOpacity(0.55); }
inline QColor fill() { return whiteWithOpacity(0.09); }
inline QColor hairline() { return whiteWithOpacity(0.10); }

inline QColor withAlpha(QColor color, double factor)
{
    color.setAlphaF(float(color.alphaF() * factor));
    return color;
}

} // namespace pindle::EditorPalette
