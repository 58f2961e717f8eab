/*
 * Plays the platform scheduler on virtual time, so actions run only inside advance(). One-shot and
 * repeating waits both become entries through add(), each with a due time and a sequence number
 * for ties. An entry refers to its wait weakly, and one whose wait is gone or finished is dropped.
 * The wall clock is derived from the same virtual time plus a separate shift, so the two can be
 * moved apart.
 */
#include "support/fake_scheduler.h"

#include <algorithm>

namespace pindle::testing {

FakeScheduler::FakeScheduler(QDateTime wallStart)
    : start_(TimePoint{} + std::chrono::hours(1)), now_(start_), wallStart_(std::move(wallStart))
{
}

WaitHandle FakeScheduler::after(Duration delay, std::function<void()> action)
{
    return add(delay, std::move(action), false);
}

WaitHandle FakeScheduler::every(Duration interval, std::function<void()> action, Duration)
{
    // With an interval of zero a repeating wait would stay due at the same instant and advance()
    // would never return, so it is at least one tick.
    return add(std::max(interval, Duration(1)), std::move(action), true);
}

WaitHandle FakeScheduler::add(Duration delay, std::function<void()> action, bool repeating)
{
    auto wait = std::make_shared<detail::PendingWait>();
    wait->action = std::make_shared<std::function<void()>>(std::move(action));
    wait->repeating = repeating;
    // A negative delay counts as due now. A repeating wait first fires after one whole interval,
    // not at once.
    entries_.push_back(Entry{now_ + std::max(delay, Duration::zero()), nextSequence_++,
                             repeating ? delay : Duration::zero(), wait});
    return WaitHandle(std::move(wait));
}

void FakeScheduler::advance(Duration by)
{
    const TimePoint target = now_ + by;
    for (;;) {
        std::erase_if(entries_, [](const Entry& entry) {
            auto wait = entry.wait.lock();
            return !wait || wait->finished;
        });
        auto next = std::min_element(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
            return a.due != b.due ? a.due < b.due : a.sequence < b.sequence;
        });
        if (next == entries_.end() || next->due > target)
            break;
        now_ = next->due;
        auto wait = next->wait.lock();
        // Moved on before firing, because the action may add entries and invalidate `next`. With
        // an interval of 10 ms, advance(25 ms) fires at 10 and 20 and leaves the entry due at 30.
        if (wait->repeating) {
            next->due += next->interval;
            next->sequence = nextSequence_++;
        }
        fire(wait); // may add or cancel entries; the loop looks again
    }
    now_ = target;
}

int FakeScheduler::pendingCount() const
{
    return static_cast<int>(std::count_if(entries_.begin(), entries_.end(), [](const Entry& entry) {
        auto wait = entry.wait.lock();
        return wait && !wait->finished;
    }));
}

QDateTime FakeScheduler::wallNow() const
{
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now_ - start_) + wallShift_;
    return wallStart_.addMSecs(elapsed.count());
}

Clock FakeScheduler::wallClock() const
{
    // Reads this scheduler at each call, so the clock must not outlive it.
    return [this] { return wallNow(); };
}

} // namespace pindle::testing
