#pragma once

#include "platform/alert_sound_playing.h"

#include <QHash>

#include <memory>

class QSoundEffect;

namespace pindle {

// The sounds shipped with Pindle (resources/sounds/NAME.wav), played with Qt
// Multimedia; the bell of the desktop where that fails.
class SystemAlertSounds final : public AlertSoundPlaying
{
public:
    SystemAlertSounds();
    ~SystemAlertSounds() override;

    void play(const QString& name) override;

    // The bundled sound of a stored name; empty when there is none.
    static QString resourcePath(const QString& name);

private:
    QHash<QString, QSoundEffect*> effects_;
};

} // namespace pindle
