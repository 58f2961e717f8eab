#pragma once

#include <QString>

#include <functional>

namespace pindle {

// Keeps the computer from sleeping: from idle sleep and screen blanking while
// an activity runs, and from suspending when the lid closes while the lid hold
// is taken. Main thread only.
class PowerInhibiting
{
public:
    using Token = quint64;

    struct Activity
    {
        Token token = 0;
        // Whether any part of the system took the request; when none did,
        // the token still ends the activity.
        bool held = false;
    };

    virtual ~PowerInhibiting() = default;

    // Starts keeping the system and the display awake. The reason is shown
    // wherever the desktop lists who keeps it awake.
    virtual Activity beginKeepAwake(const QString& reason) = 0;
    // Ends an activity begun above; unknown tokens are ignored.
    virtual void endKeepAwake(Token token) = 0;

    // Takes (true) or releases (false) the hold that keeps the computer awake
    // with its lid closed. Returns whether the system accepted the call;
    // taking a hold that is already held is accepted.
    virtual bool setLidHold(bool hold) = 0;

    // Asks whether the computer has a lid. The answer comes on the main
    // thread, possibly before this returns.
    virtual void queryLidPresence(std::function<void(bool present)> answer) = 0;
};

} // namespace pindle
