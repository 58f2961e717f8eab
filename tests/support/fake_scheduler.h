#pragma once

#include "platform/clock.h"
#include "platform/scheduler.h"

#include <QDateTime>

#include <vector>

namespace pindle::testing {

// Virtual time. Nothing runs until the test advances the clock; then every
// wait that falls due runs in order of its due time (ties in order of
// scheduling), with now() set to that due time.
class FakeScheduler final : public Scheduler
{
public:
    explicit FakeScheduler(QDateTime wallStart = QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC));

    TimePoint now() const override { return now_; }
    WaitHandle after(Duration delay, std::function<void()> action) override;
    WaitHandle every(Duration interval, std::function<void()> action, Duration tolerance) override;

    void advance(Duration by);
    // Runs what is due now without moving the clock.
    void runDue() { advance(Duration::zero()); }

    // Waits that are scheduled and not cancelled.
    int pendingCount() const;
    // The wall clock that moves with virtual time.
    Clock wallClock() const;
    QDateTime wallNow() const;
    // Moves only the wall clock, as when the user changes the system time.
    void shiftWallClock(std::chrono::milliseconds by) { wallShift_ += by; }

private:
    struct Entry
    {
        TimePoint due;
        quint64 sequence;
        Duration interval;
        std::weak_ptr<detail::PendingWait> wait;
    };
    WaitHandle add(Duration delay, std::function<void()> action, bool repeating);

    TimePoint start_;
    TimePoint now_;
    QDateTime wallStart_;
    std::chrono::milliseconds wallShift_{0};
    quint64 nextSequence_ = 0;
    std::vector<Entry> entries_;
};

} // namespace pindle::testing
