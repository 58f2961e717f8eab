/*
 * Sets the input and bounding shapes of a window through the X shape extension. Each public
 * function gets its connection from shapeConnection and returns false when there is none, when the
 * extension is missing or when the window is 0. Otherwise it sends one request and flushes; true
 * means sent, not accepted by the server.
 */
#include "platform/x11_input_shape.h"

#include "platform/x11_connection.h"

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <vector>

namespace pindle {

namespace {

// Qt's own connection, so that a shape set before a window is shown reaches
// the server before the window is mapped.
xcb_connection_t* shapeConnection(uint32_t window)
{
    xcb_connection_t* c = x11::qtConnection();
    if (!c || window == 0)
        return nullptr;
    const xcb_query_extension_reply_t* shape = xcb_get_extension_data(c, &xcb_shape_id);
    if (!shape || !shape->present)
        return nullptr;
    return c;
}

void setRectangles(xcb_connection_t* c, xcb_shape_kind_t kind, uint32_t window, const QList<QRect>& rectangles)
{
    std::vector<xcb_rectangle_t> list;
    list.reserve(size_t(rectangles.size()));
    for (const QRect& r : rectangles) {
        // A rectangle of negative size would wrap in the unsigned cast, a width of -1 becoming
        // 65535. If none is left, the empty list gives the window an empty shape.
        if (r.isEmpty())
            continue;
        list.push_back({static_cast<int16_t>(r.x()), static_cast<int16_t>(r.y()), static_cast<uint16_t>(r.width()),
                        static_cast<uint16_t>(r.height())});
    }
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, kind, XCB_CLIP_ORDERING_UNSORTED, window, 0, 0,
                         static_cast<uint32_t>(list.size()), list.data());
}

} // namespace

bool setX11ClickThrough(uint32_t window, bool clickThrough)
{
    xcb_connection_t* c = shapeConnection(window);
    if (!c)
        return false;
    // Zero rectangles leave no input area, so clicks go to what lies beneath. A mask of XCB_NONE
    // instead removes the shape, and the window takes input over its default area again.
    if (clickThrough)
        xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, window, 0, 0, 0,
                             nullptr);
    else
        xcb_shape_mask(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, window, 0, 0, XCB_NONE);
    xcb_flush(c);
    return true;
}

bool setX11InputRegion(uint32_t window, const QList<QRect>& rectangles)
{
    xcb_connection_t* c = shapeConnection(window);
    if (!c)
        return false;
    setRectangles(c, XCB_SHAPE_SK_INPUT, window, rectangles);
    xcb_flush(c);
    return true;
}

bool setX11BoundingRegion(uint32_t window, const std::optional<QList<QRect>>& rectangles)
{
    xcb_connection_t* c = shapeConnection(window);
    if (!c)
        return false;
    // No value removes the bounding shape and restores the full window, while an empty list leaves
    // nothing of it visible.
    if (rectangles)
        setRectangles(c, XCB_SHAPE_SK_BOUNDING, window, *rectangles);
    else
        xcb_shape_mask(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, window, 0, 0, XCB_NONE);
    xcb_flush(c);
    return true;
}

} // namespace pindle
