#pragma once

#include "platform/x11_connection.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QRegion>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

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
    // Whether shared memory is kept: for the next read, or under pictures
    // read in place that are still held.
    bool holdsSharedMemory() const;
    // Gives back the shared memory kept for the next read, and each piece a
    // picture read in place still holds as soon as that picture goes,
    // until the next read.
    void releaseSharedMemory();

    // The pixels of a root rectangle (clipped to the root), as the screen
    // shows them; null on failure.
    QImage grabRoot(const QRect& rect);
    // The same into `image`, whose memory is used again when it has the
    // size and no other copy shares it. False on failure.
    bool grabRoot(const QRect& rect, QImage& image);
    // The same read in place: the picture shows the shared memory the
    // server wrote into, nothing copied, and holds that memory until its
    // last copy goes (the next read uses it again then). The fourth byte of
    // each pixel is as the server gives it (zero on a 24-bit screen), which
    // an opaque window ignores; a picture that leaves for elsewhere is
    // taken with `opaqueCopy`. Without shared memory, grabRoot's picture.
    QImage grabRootInPlace(const QRect& rect);
    // The part `rect` of a picture of the screen, copied, every pixel opaque.
    static QImage opaqueCopy(const QImage& image, const QRect& rect);

    // What of the screen under these top-level windows, just unmapped,
    // others must still draw: the part other windows that show anything
    // cover, or all of it when a compositing manager draws the screen.
    // Empty where only the root lay under them and nothing composites: the
    // server painted the root's background there itself as it unmapped
    // them. Nothing when it cannot be told.
    std::optional<QRegion> areaLeftToRedraw(const QList<uint32_t>& windows);

    // Waiting for the screen under our windows to be redrawn once they are
    // taken away. takeAway() unmaps them from this connection (their owners
    // hide them afterwards as usual, which then changes nothing on screen)
    // and starts watching what is drawn: whatever the server painted itself
    // as it unmapped them is passed over, since the program whose window
    // lies there draws what it shows only after that. waitUntilRedrawn()
    // then ends as soon as everything under them has been drawn afresh (by
    // the programs whose windows lie there, or by the compositing manager),
    // or at `limit`; true when it was redrawn. Where it cannot be watched,
    // the wait lasts until `limit`.
    void takeAway(const QList<uint32_t>& windows);
    bool waitUntilRedrawn(const QList<uint32_t>& windows, std::chrono::milliseconds limit);
    // Ends a watch without waiting (nothing of ours was on screen).
    void stopWatchingRedraws();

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
    struct Segment;
    struct Segments;
    bool readableRect(const QRect& wanted, QRect& rect) const;
    bool grabWithSharedMemory(const QRect& rect, QImage& image);
    bool readIntoSegment(const QRect& rect, Segment& segment);
    bool grabPlain(uint32_t drawable, const QRect& rect, QImage& image);
    QRegion takeDamage(std::optional<uint16_t> from = {});

    x11::Connection connection_;
    bool shmAvailable_ = false;
    bool shmAllowed_ = true;
    bool compositeAvailable_ = false;
    bool damageAvailable_ = false;
    uint8_t damageEvent_ = 0;
    uint32_t damage_ = 0; // watching redraws while set
    QRegion fresh_;       // drawn by others already as the watch began
    // Shared with the pictures read in place, which give their memory back
    // when they go, also after the grabber.
    std::shared_ptr<Segments> segments_;
};

} // namespace pindle
