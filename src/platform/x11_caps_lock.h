#pragma once

#include "platform/caps_lock_watching.h"

#include <QByteArray>

#include <cstdint>
#include <memory>

class QSocketNotifier;

namespace pindle {

namespace x11 {
class Connection;
}

// Whether Caps Lock is locked on, read from the X server's keyboard state
// (XKB) over the application's own X connection. False when the application
// does not run on X11 or the server has no XKB.
bool readX11CapsLock();

// Caps Lock changes from the X server's keyboard state notices (XKB), asked
// for changes of the locked modifiers only, so other keys wake nothing. The
// notices come over a connection of its own, so the toolkit's own keyboard
// notices stay as it chose them.
class X11CapsLockWatcher final : public CapsLockWatching
{
public:
    // The display named, or $DISPLAY.
    explicit X11CapsLockWatcher(QByteArray displayName = {});
    ~X11CapsLockWatcher() override;

    bool start(std::function<void(bool on)> changed, std::function<void()> lost) override;
    bool isWatching() const { return connection_ != nullptr; }

private:
    void stop();
    void readEvents();

    QByteArray displayName_;
    std::unique_ptr<x11::Connection> connection_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void(bool)> changed_;
    std::function<void()> lost_;
    uint8_t xkbEvent_ = 0;
    bool locked_ = false;
};

} // namespace pindle
