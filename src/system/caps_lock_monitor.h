#pragma once

#include "platform/scheduler.h"

#include <QObject>

#include <functional>

namespace pindle {

// Polls the keyboard's Caps Lock state four times a second and reports
// changes.
class CapsLockMonitor : public QObject
{
    Q_OBJECT
public:
    using Read = std::function<bool()>;

    // `read` gives the current Caps Lock state; by default the X server's.
    explicit CapsLockMonitor(Scheduler& scheduler, Read read = systemReading(), QObject* parent = nullptr);
    ~CapsLockMonitor() override;

    static Read systemReading();

    // The last state seen; false before the first reading.
    bool isOn() const { return isOn_; }

    // Reads the state at once and then polls for the life of this object;
    // nothing when already started.
    void start();
    bool isStarted() const { return timer_.isPending(); }

    static constexpr Scheduler::Duration interval{250};
    static constexpr Scheduler::Duration tolerance{100};

Q_SIGNALS:
    // The new state, on every change.
    void changed(bool on);

private:
    void poll();

    Scheduler& scheduler_;
    Read read_;
    bool isOn_ = false;
    WaitHandle timer_;
};

} // namespace pindle
