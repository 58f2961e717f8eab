/*
 * Uploads an image in horizontal bands to a pixmap on the X server, makes that pixmap the root
 * window's background and clears the root so that the server paints it.
 */
#pragma once

// Puts a picture on the root window, as a desktop's wallpaper shows, for the
// benchmarks that capture or read the screen.

#include "platform/x11_connection.h"

#include <QImage>

#include <xcb/xcb.h>

#include <algorithm>

namespace pindle::bench {

inline void showOnRoot(const x11::Connection& connection, const QImage& picture)
{
    xcb_connection_t* c = connection.get();
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    const uint32_t pixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, connection.screen()->root_depth, pixmap, connection.root(), uint16_t(image.width()),
                      uint16_t(image.height()));
    const uint32_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, pixmap, 0, nullptr);
    const int band = 64;
    // Bands keep each request small: at 3840 × 2160, 64 rows are 983,040 bytes, while the whole
    // picture could exceed the server's longest request. The last band there has 48 rows.
    for (int top = 0; top < image.height(); top += band) {
        const int h = std::min(band, image.height() - top);
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, uint16_t(image.width()), uint16_t(h), 0,
                      int16_t(top), 0, connection.screen()->root_depth, uint32_t(image.bytesPerLine() * h),
                      image.constScanLine(top));
    }
    xcb_change_window_attributes(c, connection.root(), XCB_CW_BACK_PIXMAP, &pixmap);
    // Zero width and height reach to the window's far edges.
    xcb_clear_area(c, 0, connection.root(), 0, 0, 0, 0);
    xcb_free_gc(c, gc);
    xcb_free_pixmap(c, pixmap);
    x11::sync(c);
}

} // namespace pindle::bench
