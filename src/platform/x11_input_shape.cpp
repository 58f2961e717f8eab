#include "platform/x11_input_shape.h"

#include "platform/x11_connection.h"

#include <xcb/shape.h>
#include <xcb/xcb.h>

namespace pindle {

bool setX11ClickThrough(uint32_t window, bool clickThrough)
{
    xcb_connection_t* c = x11::qtConnection();
    if (!c || window == 0)
        return false;
    const xcb_query_extension_reply_t* shape = xcb_get_extension_data(c, &xcb_shape_id);
    if (!shape || !shape->present)
        return false;
    if (clickThrough)
        xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, window, 0, 0, 0,
                             nullptr);
    else
        xcb_shape_mask(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, window, 0, 0, XCB_NONE);
    xcb_flush(c);
    return true;
}

} // namespace pindle
