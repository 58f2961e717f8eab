#pragma once

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>

#include <optional>

namespace pindle {

// Whether the desktop asks for reduced motion: the one place every animation
// asks. The desktop portal's "org.gnome.desktop.interface" "enable-animations"
// setting is read over D-Bus and then followed through the portal's change
// signal; until a portal answers (or where none runs) Qt's effects switch
// decides on Plasma, whose theme hands Qt its animation setting, and motion
// is full elsewhere. Read it each time an animation is built.
//
// Only a portal that already runs is asked (or one that starts later): a
// call to a portal that does not run would have the bus start it, and with
// it a string of helper services, just to learn a preference.
class ReduceMotion : public QObject
{
    Q_OBJECT
public:
    // The process's source, on the session bus. The first call asks the
    // portal (without waiting).
    static ReduceMotion& shared();
    // A source that follows the portal on this bus at once.
    explicit ReduceMotion(const QDBusConnection& bus);

    bool isOn() const;

    // Whether Qt's effects switch carries the desktop's animation setting.
    static bool desktopThemeReportsEffects();

    // An explicit answer (tests, the developer tool); none gives the desktop's
    // answer back.
    void setOverride(std::optional<bool> reduceMotion);
    // The portal's answer, as its reply or change signal gives it: animations
    // enabled or not. Public so that tests can play the portal.
    void setPortalAnimationsEnabled(std::optional<bool> enabled);

Q_SIGNALS:
    void changed();

private:
    ReduceMotion();
    void followPortal(const QDBusConnection& bus);
    void readPortal(const QDBusConnection& bus);
    bool currentValue() const;

    std::optional<bool> override_;
    std::optional<bool> portalAnimationsEnabled_;

private Q_SLOTS:
    void portalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);
};

} // namespace pindle
