#pragma once

#include "platform/pointer_motion_watching.h"
#include "platform/x11_event_connection.h"

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <functional>
#include <memory>

namespace pindle {

// Pointer moves and button presses on X11, from the input extension's raw
// events selected on the root window. The server sends raw events to every
// client that asks, whichever window has the pointer and whether or not
// another client grabbed it, and they take nothing from the window the
// press was meant for. The selection is made on the listening connection
// the watchers share, so the toolkit's selections on the root stay as they
// are; it asks for what is watched at the time, and is taken back when
// nothing is.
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
    // Takes back, and asks again for, the raw motion selection: requests
    // that wait for no answer.
    void pause() override;
    void resume() override;
    bool watchPresses(std::function<void(const PointerPress&)> pressed) override;
    void stopWatchingPresses() override;
    bool isWatching() const { return bool(moved_); }
    bool isPaused() const { return paused_; }
    bool isWatchingPresses() const { return bool(pressed_); }

    static QList<uint32_t> toolkitWindows();

private:
    // Selects what is watched now, joining the connection first if needed
    // and leaving it when nothing is; false when that failed.
    bool select();
    void leave();
    void event(const xcb_generic_event_t& event);
    void read();
    void lost();
    bool inOwnWindow();

    QByteArray displayName_;
    OwnWindows ownWindows_;
    std::shared_ptr<X11EventConnection> connection_;
    int listener_ = 0;
    bool selected_ = false;
    bool paused_ = false;
    std::function<void()> moved_;
    std::function<void()> lost_;
    std::function<void(const PointerPress&)> pressed_;
    uint8_t inputOpcode_ = 0;
    bool movedSinceRead_ = false;
    QList<PointerPress> pressesSinceRead_;
};

} // namespace pindle
