/*
 * Runs actions later through QTimer, once or repeatedly. The handle owns the state of its wait,
 * while the timer's callback refers to it weakly, so dropping the handle ends the wait. Timeouts
 * pass through fire(), and both it and cancel() release the timer through the wait's stop
 * function.
 */
#include "platform/scheduler.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

namespace pindle {

void detail::PendingWait::cancel()
{
    // Marked finished first, and stop is emptied before it is called, so a repeated cancel finds
    // nothing left to release.
    finished = true;
    action.reset();
    if (stop) {
        auto release = std::move(stop);
        stop = nullptr;
        release();
    }
}

WaitHandle::WaitHandle(std::shared_ptr<detail::PendingWait> wait) : wait_(std::move(wait)) {}

WaitHandle::WaitHandle(WaitHandle&& other) noexcept : wait_(std::move(other.wait_)) {}

WaitHandle& WaitHandle::operator=(WaitHandle&& other) noexcept
{
    if (this != &other) {
        // The wait held so far is cancelled, not left running, before the other is taken over.
        cancel();
        wait_ = std::move(other.wait_);
    }
    return *this;
}

WaitHandle::~WaitHandle()
{
    cancel();
}

void WaitHandle::cancel()
{
    if (wait_) {
        // The local pointer keeps the state alive and leaves the handle empty, should releasing
        // the action lead back here.
        auto wait = std::move(wait_);
        wait_.reset();
        wait->cancel();
    }
}

bool WaitHandle::isPending() const
{
    return wait_ && !wait_->finished;
}

bool Scheduler::fire(const std::shared_ptr<detail::PendingWait>& wait)
{
    if (!wait || wait->finished || !wait->action)
        return false;
    // Keep the action alive while it runs, even if it cancels its own wait.
    auto action = wait->action;
    // A one-shot wait is over before its action runs, so isPending() is already false inside it.
    if (!wait->repeating) {
        wait->finished = true;
        wait->action.reset();
        if (wait->stop) {
            auto release = std::move(wait->stop);
            wait->stop = nullptr;
            release();
        }
    }
    (*action)();
    return true;
}

struct SystemScheduler::Timers
{
    QObject owner; // parent of every timer; destroying it stops them all
};

SystemScheduler::SystemScheduler() : timers_(std::make_unique<Timers>()) {}

SystemScheduler::~SystemScheduler() = default;

Scheduler::TimePoint SystemScheduler::now() const
{
    return std::chrono::steady_clock::now();
}

WaitHandle SystemScheduler::after(Duration delay, std::function<void()> action)
{
    return start(delay, std::move(action), false, Duration::zero());
}

WaitHandle SystemScheduler::every(Duration interval, std::function<void()> action, Duration tolerance)
{
    return start(interval, std::move(action), true, tolerance);
}

WaitHandle SystemScheduler::start(Duration interval, std::function<void()> action, bool repeating,
                                  Duration tolerance)
{
    auto wait = std::make_shared<detail::PendingWait>();
    wait->action = std::make_shared<std::function<void()>>(std::move(action));
    wait->repeating = repeating;

    auto* timer = new QTimer(&timers_->owner);
    timer->setSingleShot(!repeating);
    // Short waits (frame-ish, focus retries) need precision; long ones may be
    // grouped with other wake-ups, which is what a tolerance asks for.
    const bool coarse = tolerance > Duration::zero() && tolerance * 20 >= interval;
    // Coarse from a tolerance of 5% up: for 1000 ms, 50 ms is enough and 49 ms is not. after()
    // passes zero and so stays precise.
    timer->setTimerType(coarse ? Qt::CoarseTimer : Qt::PreciseTimer);
    timer->setInterval(std::chrono::duration_cast<std::chrono::milliseconds>(interval));

    // The guard turns null once the scheduler has destroyed its timers, so a handle that outlives
    // it stops nothing. deleteLater() matters because stop can run inside this timer's own
    // timeout.
    QPointer<QTimer> guard(timer);
    wait->stop = [guard] {
        if (guard) {
            guard->stop();
            guard->deleteLater();
        }
    };
    std::weak_ptr<detail::PendingWait> weak = wait;
    QObject::connect(timer, &QTimer::timeout, timer, [weak] {
        if (auto strong = weak.lock())
            fire(strong);
    });
    timer->start();
    return WaitHandle(std::move(wait));
}

void KeptTasks::keep(WaitHandle task)
{
    // Finished handles go only when another task comes; repeating ones stay until cancelled.
    std::erase_if(tasks_, [](const WaitHandle& kept) { return !kept.isPending(); });
    tasks_.push_back(std::move(task));
}

} // namespace pindle
