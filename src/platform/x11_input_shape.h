#pragma once

#include <QList>
#include <QRect>

#include <cstdint>
#include <optional>

namespace pindle {

// Makes a window of ours let every click through to the windows below it
// (an empty input shape), or take them again. False off X11 or without the
// shape extension.
bool setX11ClickThrough(uint32_t window, bool clickThrough);

// Lets a window of ours take the mouse only inside `rectangles` (window
// pixels); clicks anywhere else reach the windows below, and so do file drags
// (a drag source looks for the window whose input shape holds the pointer).
bool setX11InputRegion(uint32_t window, const QList<QRect>& rectangles);

// Shows only `rectangles` of a window of ours (window pixels); the rest of
// its area shows what lies below. No rectangles at all clears the shape, so
// the whole window shows again.
bool setX11BoundingRegion(uint32_t window, const std::optional<QList<QRect>>& rectangles);

} // namespace pindle
