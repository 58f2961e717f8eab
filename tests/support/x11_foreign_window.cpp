/*
 * Plays a second X client inside the test process: a window on its own connection, whose events a
 * thread answers. The constructor creates the window and starts the thread, showDrawn() maps it
 * from the test's thread, and serve() fills each exposed rectangle. The two threads share the
 * connection and the atomics mapped_ and drawn_. The destructor wakes the thread through a pipe
 * and joins it before it closes anything the thread uses.
 */
#include "support/x11_foreign_window.h"

#include <QtTest>

#include <poll.h>
#include <unistd.h>

#include <cstdlib>

namespace pindle::testing {

namespace {

// Drops the alpha byte and keeps 0xRRGGBB: opaque orange 0xffff8000 becomes 0xff8000.
uint32_t pixel(const QColor& colour)
{
    return colour.rgb() & 0xffffffu;
}

} // namespace

ForeignWindow::ForeignWindow(const QRect& geometry, const QColor& content, std::optional<QColor> background,
                             bool draws)
    : connection_(xcb_connect(nullptr, nullptr)), draws_(draws)
{
    // Returning here leaves thread_ not joinable, which is how showDrawn() and the destructor know
    // that there is no window.
    if (xcb_connection_has_error(connection_) || pipe(wake_) != 0)
        return;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    window_ = xcb_generate_id(connection_);
    // Override-redirect: placed where asked, window manager or not.
    const uint32_t mask = XCB_CW_BACK_PIXMAP | (background ? uint32_t(XCB_CW_BACK_PIXEL) : 0u)
                          | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK;
    // The values must follow the order of the mask's bits, lowest first: pixmap, pixel,
    // override-redirect, events. The optional pixel therefore goes second, and where present it
    // overrides the pixmap of none.
    std::vector<uint32_t> values{XCB_BACK_PIXMAP_NONE};
    if (background)
        values.push_back(pixel(*background));
    values.push_back(1);
    values.push_back(XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, int16_t(geometry.x()),
                      int16_t(geometry.y()), uint16_t(geometry.width()), uint16_t(geometry.height()), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, mask, values.data());
    gc_ = xcb_generate_id(connection_);
    const uint32_t foreground = pixel(content);
    xcb_create_gc(connection_, gc_, window_, XCB_GC_FOREGROUND, &foreground);
    xcb_flush(connection_);
    // Started last, since serve() reads window_ and gc_ without a lock.
    thread_ = std::thread([this] { serve(); });
}

ForeignWindow::~ForeignWindow()
{
    if (thread_.joinable()) {
        const char stop = 0;
        // serve() sleeps without a timeout, so this byte is what ends it. The join must come
        // before the closing below, as the thread still uses the pipe and the connection.
        [[maybe_unused]] const ssize_t written = write(wake_[1], &stop, 1);
        thread_.join();
    }
    for (int fd : wake_) {
        if (fd >= 0)
            close(fd);
    }
    xcb_disconnect(connection_);
}

bool ForeignWindow::showDrawn()
{
    if (!thread_.joinable())
        return false;
    xcb_map_window(connection_, window_);
    xcb_flush(connection_);
    // Being mapped is not enough for a window that draws: at least one Expose must have been
    // answered too.
    if (!QTest::qWaitFor([this] { return mapped_ && (!draws_ || drawn_ > 0); }, 10000))
        return false;
    // xcb connections may be shared between threads: this round trip comes
    // back once the server has drawn what the thread sent.
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    return true;
}

void ForeignWindow::serve()
{
    pollfd fds[2] = {{xcb_get_file_descriptor(connection_), POLLIN, 0}, {wake_[0], POLLIN, 0}};
    for (;;) {
        // Events that xcb has already read from the socket no longer make it readable, so the
        // queue is emptied before poll() sleeps.
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            // The top bit only marks events sent by another client.
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_MAP_NOTIFY) {
                mapped_ = true;
            } else if (type == XCB_EXPOSE && draws_) {
                const auto* expose = reinterpret_cast<const xcb_expose_event_t*>(event);
                const xcb_rectangle_t rect{int16_t(expose->x), int16_t(expose->y), expose->width, expose->height};
                xcb_poly_fill_rectangle(connection_, window_, gc_, 1, &rect);
                xcb_flush(connection_);
                // Counted after the flush, so once showDrawn() sees it the fill has been sent, and
                // its round trip comes after the fill.
                ++drawn_;
            }
            std::free(event);
        }
        if (xcb_connection_has_error(connection_))
            return;
        poll(fds, 2, -1);
        if (fds[1].revents)
            return;
    }
}

} // namespace pindle::testing
