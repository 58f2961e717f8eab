#pragma once

#include "platform/x11_connection.h"

#include <QImage>
#include <QList>
#include <QRect>

#include <cstdint>

namespace pindle {

// A top-level window as the user sees it, in root (device) pixels.
struct X11WindowInfo
{
    uint32_t window = 0;       // the client window
    uint32_t frameWindow = 0;  // the root child that holds it (itself without a window manager)
    QRect bounds;              // with the window manager's frame, without client-drawn shadows
    QRect frameGeometry;       // of frameWindow
};

// Reads pixels from the X display on a connection of its own: the root
// window over shared memory when the server offers it (a few milliseconds
// for a full screen), else with plain image requests. Main thread only.
class X11ScreenGrabber
{
public:
    X11ScreenGrabber();
    ~X11ScreenGrabber();
    X11ScreenGrabber(const X11ScreenGrabber&) = delete;
    X11ScreenGrabber& operator=(const X11ScreenGrabber&) = delete;

    bool isConnected() const { return connection_.isOpen(); }
    bool usesSharedMemory() const { return shmAvailable_; }
    // Turns shared memory off (the benchmark compares both ways).
    void setSharedMemoryAllowed(bool allowed);
    // The shared memory kept between reads, given back until the next one.
    bool holdsSharedMemory() const { return shmAddress_ != nullptr; }
    void releaseSharedMemory() { releaseSegment(); }

    // The pixels of a root rectangle (clipped to the root), as the screen
    // shows them; null on failure.
    QImage grabRoot(const QRect& rect);
    // The same into `image`, whose memory is used again when it has the
    // size and no other copy shares it. False on failure.
    bool grabRoot(const QRect& rect, QImage& image);

    // Top-level windows from the bottom of the stack to the top: the window
    // manager's stacking list, or the mapped root children without one.
    QList<X11WindowInfo> stackedWindows();
    // Whether a compositing manager runs on this screen.
    bool hasCompositor();
    // The window's own pixels, also where others cover it, when a
    // compositor keeps them; null otherwise.
    QImage grabComposited(const X11WindowInfo& window);
    // Brings the window to the front (through the window manager when there
    // is one).
    void raise(const X11WindowInfo& window);
    bool windowExists(uint32_t window);

private:
    bool grabWithSharedMemory(const QRect& rect, QImage& image);
    bool grabPlain(uint32_t drawable, const QRect& rect, QImage& image);
    bool ensureSegment(size_t bytes);
    void releaseSegment();

    x11::Connection connection_;
    bool shmAvailable_ = false;
    bool shmAllowed_ = true;
    bool compositeAvailable_ = false;
    uint32_t segment_ = 0;
    int shmId_ = -1;
    void* shmAddress_ = nullptr;
    size_t shmSize_ = 0;
};

} // namespace pindle
