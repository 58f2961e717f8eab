#include "platform/x11_input_catcher.h"

#include <QSocketNotifier>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <vector>

namespace pindle {

X11InputCatcher::X11InputCatcher(QObject* parent) : QObject(parent)
{
    if (!connection_.isOpen())
        return;
    xcb_connection_t* c = connection_.get();
    const xcb_query_extension_reply_t* shape = xcb_get_extension_data(c, &xcb_shape_id);
    if (!shape || !shape->present)
        return;
    window_ = xcb_generate_id(c);
    const uint32_t mask = XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK;
    const uint32_t values[] = {1, XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE
                                      | XCB_EVENT_MASK_POINTER_MOTION};
    xcb_create_window(c, 0, window_, connection_.root(), 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, mask, values);
    const char name[] = "Pindle input";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, sizeof name - 1, name);
    xcb_flush(c);
    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &X11InputCatcher::readEvents);
}

X11InputCatcher::~X11InputCatcher()
{
    notifier_.reset();
    if (window_ && connection_.isOpen()) {
        xcb_destroy_window(connection_.get(), window_);
        xcb_flush(connection_.get());
    }
}

void X11InputCatcher::show(uint32_t sibling, const QRect& geometry, const QList<QRect>& region)
{
    if (!window_)
        return;
    if (region.isEmpty()) {
        hide();
        return;
    }
    xcb_connection_t* c = connection_.get();
    std::vector<xcb_rectangle_t> rects;
    for (const QRect& r : region)
        rects.push_back({int16_t(r.x()), int16_t(r.y()), uint16_t(r.width()), uint16_t(r.height())});
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, window_, 0, 0,
                         uint32_t(rects.size()), rects.data());
    geometry_ = geometry;
    const uint32_t values[] = {uint32_t(geometry.x()), uint32_t(geometry.y()), uint32_t(std::max(1, geometry.width())),
                               uint32_t(std::max(1, geometry.height())), sibling, XCB_STACK_MODE_ABOVE};
    if (!shown_) {
        xcb_map_window(c, window_);
        shown_ = true;
    }
    xcb_configure_window(c, window_,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT
                             | XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE,
                         values);
    xcb_flush(c);
}

void X11InputCatcher::hide()
{
    if (!window_ || !shown_)
        return;
    shown_ = false;
    xcb_unmap_window(connection_.get(), window_);
    xcb_flush(connection_.get());
}

void X11InputCatcher::readEvents()
{
    xcb_connection_t* c = connection_.get();
    while (x11::Reply<xcb_generic_event_t> event{xcb_poll_for_event(c)}) {
        switch (event->response_type & 0x7f) {
        case XCB_BUTTON_PRESS: {
            const auto* e = reinterpret_cast<const xcb_button_press_event_t*>(event.get());
            Q_EMIT pressed(QPoint(e->root_x, e->root_y), e->detail);
            break;
        }
        case XCB_BUTTON_RELEASE: {
            const auto* e = reinterpret_cast<const xcb_button_release_event_t*>(event.get());
            Q_EMIT released(QPoint(e->root_x, e->root_y), e->detail);
            break;
        }
        case XCB_MOTION_NOTIFY: {
            const auto* e = reinterpret_cast<const xcb_motion_notify_event_t*>(event.get());
            Q_EMIT moved(QPoint(e->root_x, e->root_y));
            break;
        }
        default:
            break;
        }
    }
    if (xcb_connection_has_error(c))
        notifier_.reset();
}

} // namespace pindle
