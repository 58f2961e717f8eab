/*
 * Turns activities, times and captures into short texts. The functions keep no state, and the
 * caller passes in the current time. The countdown and the elapsed time share one formatter, and
 * clockParts() formats a time by locale, then lets clockPartsOfText() take it apart.
 */
#include "workspace/notch_small_labels.h"

#include "screenshots/screenshot_paper_view.h"

#include <cmath>

namespace pindle {

namespace {

QString minutesAndSeconds(qint64 seconds)
{
    // Negative input counts as 0. 65 gives "1:05" and 3725 gives "62:05".
    seconds = std::max<qint64>(0, seconds);
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

QString liveActivityLabel(const NotchLiveActivity& activity)
{
    if (const auto* caps = std::get_if<NotchLiveActivity::CapsLock>(&activity.value))
        return caps->on ? QStringLiteral("ON") : QStringLiteral("OFF");
    if (const auto* dial = std::get_if<NotchLiveActivity::Dial>(&activity.value))
        return dial->minutes == 0 ? QStringLiteral("Off") : QString::number(dial->minutes) + QStringLiteral(" min");
    return {};
}

QString countdownText(const NotchLiveActivity& activity, const QDateTime& now)
{
    const auto* timer = std::get_if<NotchLiveActivity::Timer>(&activity.value);
    if (!timer)
        return {};
    if (!timer->endsAt.isValid() || !now.isValid())
        return minutesAndSeconds(0);
    // Rounding up keeps 0:00 for when the end is reached: 61.5 s left reads 1:02. A passed end
    // gives 0 or less and reads 0:00.
    const double left = std::ceil(double(now.msecsTo(timer->endsAt)) / 1000.0);
    return minutesAndSeconds(left < 1 ? 0 : qint64(left));
}

QString elapsedText(const QDateTime& start, const QDateTime& now)
{
    if (!start.isValid() || !now.isValid())
        return minutesAndSeconds(0);
    // A start later than now gives less than 1 and reads 0:00.
    const double since = std::trunc(double(start.msecsTo(now)) / 1000.0);
    return minutesAndSeconds(since < 1 ? 0 : qint64(since));
}

QString notchCaptureSummary(const NotchCapture& capture)
{
    return ScreenshotPaperView::modeTitle(capture.mode) + QStringLiteral(" · ") + QString::number(capture.pixelWidth)
           + QStringLiteral("×") + QString::number(capture.pixelHeight);
}

ClockParts clockPartsOfText(QString text)
{
    // Some locales put a narrow no-break space before the day period.
    text.replace(QChar(0x202F), QLatin1Char(' '));
    // Only the first piece is used, as the time. The day period is cut from the text itself, so
    // "9:41 p. m." keeps the space inside "p. m.".
    const QStringList halves = text.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    ClockParts parts;
    if (halves.isEmpty())
        return parts;
    const QString time = halves.first();
    // Everything after the first space is the day period ("p.m." stays whole).
    const qsizetype space = text.trimmed().indexOf(QLatin1Char(' '));
    if (space >= 0)
        parts.dayPeriod = text.trimmed().mid(space + 1).trimmed();
    const qsizetype colon = time.indexOf(QLatin1Char(':'));
    // Without a colon, as in "21.41", the whole time goes into the hour and the minute stays
    // empty.
    if (colon < 0) {
        parts.hour = time;
        return parts;
    }
    parts.hour = time.left(colon);
    parts.minute = time.mid(colon + 1);
    // For ":41" the digits move to the hour, so the hour is not left blank beside a minute.
    if (parts.hour.isEmpty()) {
        parts.hour = parts.minute;
        parts.minute.clear();
    }
    return parts;
}

ClockParts clockParts(const QDateTime& date, const QLocale& locale, const QTimeZone& zone)
{
    // An invalid zone stands for the system's local time.
    const QDateTime local = zone.isValid() ? date.toTimeZone(zone) : date.toLocalTime();
    return clockPartsOfText(locale.toString(local.time(), QLocale::ShortFormat));
}

} // namespace pindle
