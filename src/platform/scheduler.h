#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace pindle {

namespace detail {
// The shared state of one wait: the scheduler keeps a weak reference, the
// handle a strong one, so a wait dies with its handle.
struct PendingWait
{
    std::shared_ptr<std::function<void()>> action;
    std::function<void()> stop; // releases the scheduler's timer, if any
    bool repeating = false;
    bool finished = false;

    void cancel();
};
} // namespace detail

// A wait that was scheduled. Cancelling it, or destroying the handle, drops the
// action before it runs; both are safe at any time, also after the wait fired,
// from inside its own action, or after the scheduler is gone.
class WaitHandle
{
public:
    WaitHandle() = default;
    explicit WaitHandle(std::shared_ptr<detail::PendingWait> wait);
    WaitHandle(WaitHandle&& other) noexcept;
    WaitHandle& operator=(WaitHandle&& other) noexcept;
    WaitHandle(const WaitHandle&) = delete;
    WaitHandle& operator=(const WaitHandle&) = delete;
    ~WaitHandle();

    void cancel();
    // True while the action may still run (a repeating wait stays pending until cancelled).
    bool isPending() const;

private:
    std::shared_ptr<detail::PendingWait> wait_;
};

// Waits an object keeps for as long as they may run, so they end with it;
// the finished ones are let go as new ones come.
class KeptTasks
{
public:
    void keep(WaitHandle task);

private:
    std::vector<WaitHandle> tasks_;
};

// Cancellable waits on the main thread, measured on a monotonic clock.
// Everything here is main-thread only.
class Scheduler
{
public:
    using Duration = std::chrono::milliseconds;
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~Scheduler() = default;

    // Monotonic time, for measuring how long something took.
    virtual TimePoint now() const = 0;

    // Runs the action once, after the delay.
    [[nodiscard]] virtual WaitHandle after(Duration delay, std::function<void()> action) = 0;

    // Runs the action every interval until the handle is cancelled. The tolerance
    // lets the system group wake-ups; it never makes a tick early.
    [[nodiscard]] virtual WaitHandle every(Duration interval, std::function<void()> action,
                                           Duration tolerance = Duration::zero()) = 0;

protected:
    // Runs a wait's action in a way that survives the action cancelling its own
    // wait. Returns false when the wait was already cancelled.
    static bool fire(const std::shared_ptr<detail::PendingWait>& wait);
};

// The real scheduler, on QTimer.
class SystemScheduler final : public Scheduler
{
public:
    SystemScheduler();
    ~SystemScheduler() override;

    TimePoint now() const override;
    WaitHandle after(Duration delay, std::function<void()> action) override;
    WaitHandle every(Duration interval, std::function<void()> action, Duration tolerance) override;

private:
    WaitHandle start(Duration interval, std::function<void()> action, bool repeating, Duration tolerance);

    struct Timers;
    std::unique_ptr<Timers> timers_;
};

} // namespace pindle
