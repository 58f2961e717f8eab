#pragma once

#include <QColor>

// The colours of the hand-made paper look, shared by every paper the mascot
// holds and by the notch workspace's cards. sRGB, opaque unless stated.
namespace pindle::PaperColors {

// The yellow legal-pad sheet.
inline QColor sheet() { return QColor::fromRgbF(1.0f, 0.965f, 0.7f); }
// Ink: text and outlines on paper.
inline QColor text() { return QColor::fromRgbF(0.16f, 0.15f, 0.22f); }
// The same ink under the name the paper views use for it.
inline QColor ink() { return text(); }
// Ink at a reduced opacity.
inline QColor ink(qreal opacity)
{
    QColor c = text();
    c.setAlphaF(float(opacity));
    return c;
}
// Marker highlight: paper button fill, selection marks.
inline QColor highlight() { return QColor::fromRgbF(1.0f, 0.62f, 0.2f); }
inline QColor highlight(qreal opacity)
{
    QColor c = highlight();
    c.setAlphaF(float(opacity));
    return c;
}
// Red ink: delete and clear confirmations.
inline QColor red() { return QColor::fromRgbF(0.75f, 0.15f, 0.15f); }
// The blue ruled lines and the red margin line.
inline QColor rule() { return QColor::fromRgbF(0.45f, 0.62f, 0.85f, 0.45f); }
inline QColor margin() { return QColor::fromRgbF(0.88f, 0.35f, 0.35f, 0.5f); }
// The back of a folded corner.
inline QColor foldBack() { return QColor::fromRgbF(0.93f, 0.86f, 0.52f); }

} // namespace pindle::PaperColors
