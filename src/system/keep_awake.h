#pragma once

#include "platform/power_inhibiting.h"
#include "platform/scheduler.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace pindle {

class UserDefaults;

// Keeps the computer awake while it is on, in one of two strengths: with the
// lid open it keeps the system and the display from idle sleep; with the lid
// closed it also keeps the computer awake when the lid shuts.
//
// States: off; on with the lid open; on with the lid closed. There is no
// direct change between the two "on" states: changing the strength takes
// turning it off and on again.
class KeepAwake : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isOn READ isOn NOTIFY isOnChanged)
    Q_PROPERTY(bool holdsLid READ holdsLid NOTIFY holdsLidChanged)
    Q_PROPERTY(bool hasLid READ hasLid NOTIFY hasLidChanged)
    Q_PROPERTY(QString problem READ problem NOTIFY problemChanged)
public:
    KeepAwake(std::unique_ptr<PowerInhibiting> inhibitor, UserDefaults& defaults, Scheduler& scheduler,
              QObject* parent = nullptr);
    ~KeepAwake() override;

    // The desktop's own inhibitors. Under a test runner the lid is never
    // touched.
    static std::unique_ptr<PowerInhibiting> makeSystemInhibitor();

    // On while an activity that the desktop took keeps the computer awake.
    bool isOn() const { return activity_.has_value(); }
    // True while this process holds the lid closed hold.
    bool holdsLid() const { return holdsLid_; }
    // Whether the computer has a lid, so lid choices make sense; false until
    // the system has answered.
    bool hasLid() const { return hasLid_; }
    // A sentence when the desktop took none of the last request to turn keep
    // awake on (which left it off); empty once it was taken or turned off.
    QString problem() const { return problem_; }

    // Switches keep awake; the lid is held only when both are true. Asking for
    // the state it is already in changes nothing, not even the lid hold.
    void set(bool on, bool holdLid);
    // At launch: releases a lid hold that an earlier run recorded and never
    // released.
    void releaseStaleLidHold();

    static inline const QString holdsLidKey = QStringLiteral("keepAwakeHoldsLid");
    static inline const QString reason = QStringLiteral("Keep Awake is on in Pindle");
    static constexpr Scheduler::Duration reassertInterval{30'000};

Q_SIGNALS:
    void isOnChanged();
    void holdsLidChanged();
    void hasLidChanged();
    void problemChanged();

private:
    std::unique_ptr<PowerInhibiting> inhibitor_;
    UserDefaults& defaults_;
    Scheduler& scheduler_;
    std::optional<PowerInhibiting::Token> activity_;
    bool holdsLid_ = false;
    bool hasLid_ = false;
    QString problem_;
    WaitHandle reassert_;
};

} // namespace pindle
