#pragma once

#include <QString>

namespace pindle {

// Plays the short alert sounds that timers and agent notices ask for.
class AlertSoundPlaying
{
public:
    virtual ~AlertSoundPlaying() = default;

    // Plays the sound with that stored name ("Glass", "Ping", …). The empty
    // name, a name without a sound, and a sound that cannot play ring the
    // system bell instead.
    virtual void play(const QString& name) = 0;
};

} // namespace pindle
