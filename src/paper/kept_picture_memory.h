#pragma once

#include <QImage>
#include <QSize>

namespace pindle {

// A transparent-capable picture of `pixels` (premultiplied ARGB) drawn in
// `memory`, which the caller keeps from frame to frame. The system hands
// fresh memory over page by page as it is first written, which at 2× costs
// about as much as the drawing; a picture drawn every frame in the same
// memory pays that once. `memory` is made anew only when it is too small,
// then at least `grownTo` (by default, what it held and `pixels`). Null
// when the memory cannot be had.
QImage pictureInKeptMemory(QImage& memory, QSize pixels, QSize grownTo = {});

} // namespace pindle
