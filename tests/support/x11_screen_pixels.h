#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>

namespace pindle::testing {

// What the screen shows in a rectangle of root pixels. An image request on
// the root leaves undefined what lies under a window of another depth (every
// translucent window), and the X server then answers with that window's own
// pixels, the parts its shape cuts away included: a black box no monitor
// shows. So where the test runner names its virtual server's framebuffer
// file (PINDLE_TEST_FRAMEBUFFER, for the display PINDLE_TEST_FRAMEBUFFER_DISPLAY)
// the pixels come from there; elsewhere from the root. Null on failure.
QImage screenImage(const QRect& rect);
QColor screenPixel(QPoint point);

} // namespace pindle::testing
