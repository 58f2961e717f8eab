#pragma once

#include "platform/pointer_motion_watching.h"

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace pindle {

namespace x11 {
class Connection;
}

// Pointer moves and button presses on X11, from the input extension's raw
// events selected on the root window. The server sends raw events to every
// client that asks, whichever window has the pointer and whether or not
// another client grabbed it, and they take nothing from the window the
// press was meant for. The selection is made on a connection of its own, so
// the toolkit's selections on the root stay as they are; it asks for what is
// watched at the time, and ends with that connection when nothing is watched
// or it breaks off.
//
// A pointer moved by a program warping it makes no raw motion; only devices
// (and devices faked through XTEST) do.
//
// A raw press tells no window, so the window under the pointer is asked for
// as the server finds it for a press (input shapes let presses through where
// they take no mouse); a press counts as in our own windows when that window
// or one it lies in is one of the toolkit's windows of this program.
class X11PointerMotionWatcher final : public PointerMotionWatching
{
public:
    // The windows (X ids) of this program whose presses the toolkit hears of.
    using OwnWindows = std::function<QList<uint32_t>()>;

    // The display named, or $DISPLAY.
    explicit X11PointerMotionWatcher(QByteArray displayName = {}, OwnWindows ownWindows = toolkitWindows);
    ~X11PointerMotionWatcher() override;

    bool start(std::function<void()> moved, std::function<void()> lost) override;
    void stop() override;
    bool watchPresses(std::function<void(const PointerPress&)> pressed) override;
    void stopWatchingPresses() override;
    bool isWatching() const { return bool(moved_); }
    bool isWatchingPresses() const { return bool(pressed_); }

    static QList<uint32_t> toolkitWindows();

private:
    // Selects what is watched now, opening the connection first if needed
    // and closing it when nothing is; false when that failed.
    bool select();
    void close();
    void readEvents();
    bool inOwnWindow();

    QByteArray displayName_;
    OwnWindows ownWindows_;
    std::unique_ptr<x11::Connection> connection_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void()> moved_;
    std::function<void()> lost_;
    std::function<void(const PointerPress&)> pressed_;
    uint8_t inputOpcode_ = 0;
};

} // namespace pindle
