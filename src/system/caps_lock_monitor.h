#pragma once

#include "platform/caps_lock_watching.h"
#include "platform/scheduler.h"

#include <QObject>

#include <functional>
#include <memory>

namespace pindle {

// Reports the keyboard's Caps Lock state and its changes. Given a way to hear
// of the switch (`watching`), it reads the state once at the start and then
// only listens, so a keyboard left alone costs nothing. Without one, or when
// it cannot watch or breaks off, it polls four times a second.
class CapsLockMonitor : public QObject
{
    Q_OBJECT
public:
    using Read = std::function<bool()>;

    // `read` gives the current Caps Lock state; by default the X server's.
    explicit CapsLockMonitor(Scheduler& scheduler, Read read = systemReading(),
                             std::unique_ptr<CapsLockWatching> watching = nullptr, QObject* parent = nullptr);
    ~CapsLockMonitor() override;

    static Read systemReading();
    // How this display tells of the switch; null where it cannot.
    static std::unique_ptr<CapsLockWatching> systemWatching();

    // The last state seen; false before the first reading.
    bool isOn() const { return isOn_; }

    // Reads the state at once and then follows it for the life of this
    // object; nothing when already started.
    void start();
    bool isStarted() const { return started_; }
    // Whether changes are heard of rather than polled for.
    bool isWatching() const { return watching_ && watchingStarted_; }

    static constexpr Scheduler::Duration interval{250};
    static constexpr Scheduler::Duration tolerance{100};

Q_SIGNALS:
    // The new state, on every change.
    void changed(bool on);

private:
    void poll();
    void report(bool on);
    void startPolling();

    Scheduler& scheduler_;
    Read read_;
    std::unique_ptr<CapsLockWatching> watching_;
    bool started_ = false;
    bool watchingStarted_ = false;
    bool isOn_ = false;
    WaitHandle timer_;
};

} // namespace pindle
