/*
 * Plays bundled sounds by name through one QSoundEffect per name, made on first use and kept for
 * repeats. Loading can end after play() returns, so a property on the effect remembers whether a
 * request still awaits its outcome.
 */
#include "platform/system_alert_sounds.h"

#include <QApplication>
#include <QFile>
#include <QSoundEffect>
#include <QUrl>

namespace pindle {

SystemAlertSounds::SystemAlertSounds() = default;

SystemAlertSounds::~SystemAlertSounds()
{
    // The effects have no parent; the hash owns them.
    qDeleteAll(effects_);
}

QString SystemAlertSounds::resourcePath(const QString& name)
{
    // A slash could lead to resources outside the sounds folder.
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return {};
    const QString path = QStringLiteral(":/sounds/") + name + QStringLiteral(".wav");
    return QFile::exists(path) ? path : QString();
}

void SystemAlertSounds::play(const QString& name)
{
    const QString path = resourcePath(name);
    if (path.isEmpty()) {
        QApplication::beep();
        return;
    }
    // A reference into the hash, so the assignment below also stores the new effect.
    QSoundEffect*& effect = effects_[name];
    if (!effect) {
        effect = new QSoundEffect;
        // A sound that turns out not to load rings the bell, once per request.
        QObject::connect(effect, &QSoundEffect::statusChanged, effect, [effect] {
            if (effect->status() == QSoundEffect::Error && effect->property("pindleWanted").toBool()) {
                effect->setProperty("pindleWanted", false);
                QApplication::beep();
            }
        });
        effect->setSource(QUrl(QStringLiteral("qrc") + path));
    }
    // After an earlier failure no further status change is due, so the bell rings here.
    if (effect->status() == QSoundEffect::Error) {
        QApplication::beep();
        return;
    }
    effect->setProperty("pindleWanted", effect->status() != QSoundEffect::Ready);
    effect->play();
}

} // namespace pindle
