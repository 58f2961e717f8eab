#pragma once

#include <cstdint>

namespace pindle {

// Makes a window of ours let every click through to the windows below it
// (an empty input shape), or take them again. False off X11 or without the
// shape extension.
bool setX11ClickThrough(uint32_t window, bool clickThrough);

} // namespace pindle
