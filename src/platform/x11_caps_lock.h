#pragma once

#include "platform/caps_lock_watching.h"
#include "platform/x11_event_connection.h"

#include <QByteArray>

#include <cstdint>
#include <memory>

namespace pindle {

// Whether Caps Lock is locked on, read from the X server's keyboard state
// (XKB) over the application's own X connection. False when the application
// does not run on X11 or the server has no XKB.
bool readX11CapsLock();

// Caps Lock changes from the X server's keyboard state notices (XKB), asked
// for changes of the locked modifiers only, so other keys wake nothing. The
// notices come over the listening connection the watchers share, so the
// toolkit's own keyboard notices stay as it chose them.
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
    void event(const xcb_generic_event_t& event);
    void read();
    void connectionLost();

    QByteArray displayName_;
    std::shared_ptr<X11EventConnection> connection_;
    int listener_ = 0;
    std::function<void(bool)> changed_;
    std::function<void()> lost_;
    uint8_t xkbEvent_ = 0;
    // As the last notice read tells, and as last told.
    bool locked_ = false;
    bool reported_ = false;
};

} // namespace pindle
