#pragma once

#include <QColor>
#include <QRect>

#include <atomic>
#include <optional>
#include <thread>

#include <xcb/xcb.h>

namespace pindle::testing {

// A top-level window of another client, served on a thread of its own as
// another program's would be while ours is busy: it fills what the server
// asks it to draw (Expose) with one colour, or never draws when told not
// to. Without a background, what lay under it stays until it draws (as
// with most toolkits' windows); with one, the server paints that colour
// itself first.
class ForeignWindow
{
public:
    ForeignWindow(const QRect& geometry, const QColor& content, std::optional<QColor> background = {},
                  bool draws = true);
    ~ForeignWindow();
    ForeignWindow(const ForeignWindow&) = delete;
    ForeignWindow& operator=(const ForeignWindow&) = delete;

    // Maps it and waits until it has drawn itself, or (one that never
    // draws) until the server has mapped it.
    bool showDrawn();

private:
    void serve();

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t window_ = 0;
    xcb_gcontext_t gc_ = 0;
    bool draws_ = true;
    int wake_[2] = {-1, -1};
    std::atomic<int> drawn_{0};
    std::atomic<bool> mapped_{false};
    std::thread thread_;
};

} // namespace pindle::testing
