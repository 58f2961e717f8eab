#pragma once

#include "platform/clock.h"
#include "platform/scheduler.h"

#include <QDateTime>
#include <QObject>

#include <optional>

namespace pindle {

// Counts whole minutes down to an end time and says when it runs out. One
// timer runs at a time: starting a new one replaces the old one.
//
// The minutes left are read from the wall clock at every step, while the waits
// between steps run on the scheduler's monotonic clock: a wait that ends late
// is corrected at the next step, and a timer whose end passed while the wall
// clock jumped finishes at the first step after that.
class CountdownTimer : public QObject
{
    Q_OBJECT
public:
    CountdownTimer(Clock now, Scheduler& scheduler, QObject* parent = nullptr);
    ~CountdownTimer() override;

    // Whole minutes left (seconds left divided by 60, rounded up); empty while
    // no timer runs.
    std::optional<int> minutesLeft() const { return minutesLeft_; }
    // When the running timer ends (wall clock); empty while none runs.
    std::optional<QDateTime> endsAt() const { return endsAt_; }
    // The length of the timer started last; 0 before the first start. It
    // keeps its value after the timer ends.
    int minutes() const { return minutes_; }
    bool isRunning() const { return minutesLeft_.has_value(); }

    // Starts a timer of that many minutes, replacing any running one without
    // finishing it. Zero or fewer minutes finish at the first step.
    void start(int minutes);
    // Stops the running timer without finishing it; nothing when none runs.
    void cancel();

Q_SIGNALS:
    // After the minutes left were set: on every start (even when the count
    // shown stays the same), on each new count, on cancel and at the end.
    void changed();
    // A timer ran out; carries its length.
    void finished(int minutes);

    void minutesLeftChanged();
    void endsAtChanged();
    void minutesChanged();

private:
    void step(const QDateTime& end);
    void setMinutesLeft(std::optional<int> value);
    void setEndsAt(std::optional<QDateTime> value);
    void setMinutes(int value);

    Clock now_;
    Scheduler& scheduler_;
    std::optional<int> minutesLeft_;
    std::optional<QDateTime> endsAt_;
    int minutes_ = 0;
    WaitHandle countdown_;
};

} // namespace pindle
