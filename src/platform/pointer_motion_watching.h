#pragma once

#include <QtGlobal>

#include <functional>

namespace pindle {

// A mouse button pressed somewhere on screen.
struct PointerPress
{
    Qt::MouseButton button = Qt::NoButton;
    // Whether it landed in one of this program's own windows, which hear of
    // it themselves.
    bool inOwnWindow = false;
};

// Tells that the pointer moved, without looking where it is, so that a
// pointer left alone costs nothing to follow; and, asked, that a mouse
// button went down anywhere. Main thread only.
class PointerMotionWatching
{
public:
    virtual ~PointerMotionWatching() = default;

    // Starts calling `moved` after the pointer moved, anywhere on screen and
    // whichever window holds it (a burst of moves may come as one call).
    // `lost` is called once if watching breaks off later; nothing follows it.
    // Returns false, and calls nothing, when moves cannot be watched here.
    virtual bool start(std::function<void()> moved, std::function<void()> lost) = 0;
    // Stops the calls and lets go of what watching held; safe at any time,
    // also from inside a call. Presses watched go on.
    virtual void stop() = 0;

    // Lets the display send no moves, nor call `moved`, until `resume`: for
    // an owner that, having heard of a move, looks for itself once a frame
    // while the pointer keeps moving, so a fast mouse's stream of moves
    // wakes nobody. Presses watched go on. Both are safe at any time.
    virtual void pause() {}
    // Moves are told of again, from every move the display sees after it
    // sees this; the owner looks once more after it to close the gap.
    virtual void resume() {}

    // Starts calling `pressed` after each mouse button press anywhere on
    // screen, apart from watching moves. The press still goes to the window
    // it was meant for: hearing of it takes nothing away. Returns false, and
    // calls nothing, when presses cannot be watched here; if watching breaks
    // off later, the calls just end.
    virtual bool watchPresses(std::function<void(const PointerPress&)> pressed)
    {
        Q_UNUSED(pressed);
        return false;
    }
    // Stops those calls; safe at any time, also from inside one.
    virtual void stopWatchingPresses() {}
};

} // namespace pindle
