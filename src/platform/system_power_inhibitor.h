#pragma once

#include "platform/power_inhibiting.h"

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>

#include <map>
#include <optional>

namespace pindle {

// Keep-awake through the desktop's D-Bus services:
// - systemd-logind on the system bus: an "idle:sleep" block inhibitor for each
//   activity and a "handle-lid-switch" one for the lid hold. logind keeps an
//   inhibitor while its file descriptor is open, so each is held as the
//   returned descriptor and ends when that is closed, or with the process.
// - the session's idle inhibitor, which keeps the screen from blanking until
//   its cookie is handed back: org.freedesktop.ScreenSaver where the desktop
//   offers it (KDE, Xfce, …), else GNOME's session manager.
// Whether there is a lid comes from UPower's LidIsPresent, else from the
// kernel's ACPI lid button.
class SystemPowerInhibitor final : public PowerInhibiting
{
public:
    enum class LidAccess {
        allowed,
        never, // the lid is never touched and every lid call reports false
    };

    explicit SystemPowerInhibitor(LidAccess lidAccess = LidAccess::allowed);
    SystemPowerInhibitor(QDBusConnection systemBus, QDBusConnection sessionBus, LidAccess lidAccess);
    ~SystemPowerInhibitor() override;

    Activity beginKeepAwake(const QString& reason) override;
    void endKeepAwake(Token token) override;
    bool setLidHold(bool hold) override;
    void queryLidPresence(std::function<void(bool present)> answer) override;

    static inline const QString who = QStringLiteral("Pindle");

private:
    struct Held
    {
        QDBusUnixFileDescriptor sleepInhibitor;
        std::optional<uint> sessionCookie;
        int sessionInhibitor = -1; // which of the session's inhibitors gave the cookie
    };

    QDBusUnixFileDescriptor logindInhibit(const QString& what, const QString& why);
    void release(Held& held);

    QDBusConnection systemBus_;
    QDBusConnection sessionBus_;
    LidAccess lidAccess_;
    std::map<Token, Held> activities_;
    Token nextToken_ = 1;
    QDBusUnixFileDescriptor lidInhibitor_;
    QObject context_; // owns pending D-Bus calls, so none answers after we are gone
};

} // namespace pindle
