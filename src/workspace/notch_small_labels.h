#pragma once

#include "workspace/notch_live_activity.h"
#include "workspace/notch_workspace_data.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

// The short texts beside the notch and in the alarm: the live activity's
// label, a countdown, an elapsed time, a capture's summary and the parts of
// the clock.
namespace pindle {

// Caps lock answers in capitals ("ON", "OFF"), the dial in title case ("Off",
// "25 min"); a timer and an agent have no label.
QString liveActivityLabel(const NotchLiveActivity& activity);

// "m:ss" of the time left until a timer's end, rounded up to a whole second
// (0.2 s left reads 0:01) and never negative; minutes are not split into
// hours. Empty for every other activity.
QString countdownText(const NotchLiveActivity& activity, const QDateTime& now);
// "m:ss" of the whole seconds since `start` (59.9 s reads 0:59), never negative.
QString elapsedText(const QDateTime& start, const QDateTime& now);

// "Window · 1440×900": the mode's name and the pixel size.
QString notchCaptureSummary(const NotchCapture& capture);

struct ClockParts
{
    QString hour;
    QString minute;
    QString dayPeriod; // "PM", or empty where the clock has 24 hours

    friend bool operator==(const ClockParts&, const ClockParts&) = default;
};
// The parts of the locale's short time of `date` in `zone`.
ClockParts clockParts(const QDateTime& date, const QLocale& locale, const QTimeZone& zone);
// The parts of an already formatted short time ("9:41 PM", "21:41",
// "9:41\u202FPM").
ClockParts clockPartsOfText(QString text);

} // namespace pindle
