#pragma once

#include "platform/pointer_motion_watching.h"

#include <QByteArray>

#include <cstdint>
#include <memory>

class QSocketNotifier;

namespace pindle {

namespace x11 {
class Connection;
}

// Pointer moves on X11, from the input extension's raw motion selected on
// the root window. The server sends raw motion to every client that asks,
// whichever window has the pointer and whether or not another client grabbed
// it. The selection is made on a connection of its own, so the toolkit's
// selections on the root stay as they are, and it ends with that connection
// when watching stops or breaks off.
//
// A pointer moved by a program warping it makes no raw motion; only devices
// (and devices faked through XTEST) do.
class X11PointerMotionWatcher final : public PointerMotionWatching
{
public:
    // The display named, or $DISPLAY.
    explicit X11PointerMotionWatcher(QByteArray displayName = {});
    ~X11PointerMotionWatcher() override;

    bool start(std::function<void()> moved, std::function<void()> lost) override;
    void stop() override;
    bool isWatching() const { return connection_ != nullptr; }

private:
    void readEvents();

    QByteArray displayName_;
    std::unique_ptr<x11::Connection> connection_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void()> moved_;
    std::function<void()> lost_;
    uint8_t inputOpcode_ = 0;
};

} // namespace pindle
