#include "system/countdown_timer.h"

namespace pindle {

namespace {
constexpr qint64 msPerMinute = 60'000;
}

CountdownTimer::CountdownTimer(Clock now, Scheduler& scheduler, QObject* parent)
    : QObject(parent), now_(std::move(now)), scheduler_(scheduler)
{
}

CountdownTimer::~CountdownTimer() = default;

void CountdownTimer::start(int minutes)
{
    countdown_.cancel();
    const QDateTime end = now_().addSecs(qint64(minutes) * 60);
    setMinutes(minutes);
    setEndsAt(end);
    setMinutesLeft(minutes);
    Q_EMIT changed();
    // The first step runs once the caller is done, like every later one.
    countdown_ = scheduler_.after(Scheduler::Duration::zero(), [this, end] { step(end); });
}

void CountdownTimer::cancel()
{
    if (!minutesLeft_)
        return;
    countdown_.cancel();
    setEndsAt(std::nullopt);
    setMinutesLeft(std::nullopt);
    Q_EMIT changed();
}

void CountdownTimer::step(const QDateTime& end)
{
    const qint64 remaining = now_().msecsTo(end);
    if (remaining > 0) {
        const qint64 left = (remaining + msPerMinute - 1) / msPerMinute;
        if (minutesLeft_ != left) {
            setMinutesLeft(int(left));
            Q_EMIT changed();
        }
        // Wake exactly when the count would drop by one.
        const Scheduler::Duration wait(remaining - (left - 1) * msPerMinute);
        countdown_ = scheduler_.after(wait, [this, end] { step(end); });
        return;
    }

    countdown_ = WaitHandle(); // this wait has fired; nothing left to cancel
    setEndsAt(std::nullopt);
    setMinutesLeft(std::nullopt);
    Q_EMIT changed();
    Q_EMIT finished(minutes_);
}

void CountdownTimer::setMinutesLeft(std::optional<int> value)
{
    if (minutesLeft_ == value)
        return;
    minutesLeft_ = value;
    Q_EMIT minutesLeftChanged();
}

void CountdownTimer::setEndsAt(std::optional<QDateTime> value)
{
    // QDateTime compares the instants, to the millisecond.
    if (endsAt_ == value)
        return;
    endsAt_ = std::move(value);
    Q_EMIT endsAtChanged();
}

void CountdownTimer::setMinutes(int value)
{
    if (minutes_ == value)
        return;
    minutes_ = value;
    Q_EMIT minutesChanged();
}

} // namespace pindle
