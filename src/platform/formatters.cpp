/*
 * Puts file sizes and ages into short words for lists. byteCount() picks a decimal unit, rounds,
 * and drops decimals that are all zero. relativeAge() words the span between two moments, and
 * relativeAgeChanges() computes when that wording may next differ. Those two must keep the same
 * unit limits and both count months through wholeMonths(), or a list would redraw at the wrong
 * moment.
 */
#include "platform/formatters.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>

namespace pindle::Formatters {

namespace {

// Whole calendar months from `from` to `to` (from <= to), in local time.
int wholeMonths(const QDateTime& from, const QDateTime& to)
{
    const QDateTime a = from.toLocalTime();
    const QDateTime b = to.toLocalTime();
    // The month numbers alone may count one too many: January 20 to March 10 gives 2, but two
    // months after January 20 is March 20, so the answer is 1.
    int months = (b.date().year() - a.date().year()) * 12 + (b.date().month() - a.date().month());
    if (months > 0 && a.addMonths(months) > b)
        --months;
    return months;
}

QString unitText(qint64 count, const char* singular, const char* plural, const QLocale& locale)
{
    return locale.toString(count) + QLatin1Char(' ') + QLatin1String(count == 1 ? singular : plural);
}

} // namespace

QString byteCount(qint64 bytes, const QLocale& locale)
{
    if (bytes == 0)
        return QStringLiteral("0 bytes");
    if (bytes == 1)
        return QStringLiteral("1 byte");
    const double value = static_cast<double>(bytes);
    if (std::llabs(bytes) < 1000)
        return locale.toString(bytes) + QStringLiteral(" bytes");
    struct Unit
    {
        double size;
        const char* name;
        int decimals;
    };
    static const Unit units[] = {
        {1e3, "KB", 0}, {1e6, "MB", 1}, {1e9, "GB", 2}, {1e12, "TB", 2}, {1e15, "PB", 2},
    };
    const Unit* unit = &units[0];
    // The table runs from small to large, so the last unit that fits wins. Its order also lets the
    // step to the next unit below be a plain increment.
    for (const Unit& candidate : units) {
        if (std::fabs(value) >= candidate.size)
            unit = &candidate;
    }
    double scaled = value / unit->size;
    // 999,999 bytes round to "1,000 KB"; show the next unit instead.
    const double factor = std::pow(10.0, unit->decimals);
    // For 999,999 bytes, 999.999 KB rounds to 1000, so the unit becomes MB and the text "1 MB".
    // The last unit has no next one and stays.
    if (std::round(std::fabs(scaled) * factor) / factor >= 1000.0 && unit != &units[std::size(units) - 1]) {
        ++unit;
        scaled = value / unit->size;
    }
    QString number = locale.toString(scaled, 'f', unit->decimals);
    // "3.0 MB" reads better as "3 MB".
    if (unit->decimals > 0) {
        // Built from the locale's own decimal point and zero digit, since the number was written
        // with them.
        const QString zero = QString(locale.decimalPoint()) + QString(unit->decimals, locale.zeroDigit().at(0));
        if (number.endsWith(zero))
            number.chop(zero.size());
    }
    return number + QLatin1Char(' ') + QLatin1String(unit->name);
}

QDateTime relativeAgeChanges(const QDateTime& date, const QDateTime& now)
{
    constexpr qint64 second = 1000, minute = 60 * second, hour = 60 * minute, day = 24 * hour;
    auto unitFor = [](qint64 span) { return span < minute ? second : span < hour ? minute : span < day ? hour : day; };
    if (date > now) {
        // "in 3 min." reads "in 2 min." once less than three minutes are left.
        const qint64 left = now.msecsTo(date);
        const qint64 unit = unitFor(left);
        // With 150 seconds left the count is 2, and it drops 1 ms after the moment when exactly
        // two minutes are left. Without that millisecond the text would still read "in 2 min.".
        return date.addMSecs(-(left / unit) * unit + 1);
    }
    const qint64 past = date.msecsTo(now);
    const qint64 unit = unitFor(past);
    // An age of 150 seconds holds 2 whole minutes, so the next change comes at 180 seconds after
    // the date.
    QDateTime next = date.addMSecs((past / unit + 1) * unit);
    // Weeks also turn on whole days, so the day step covers them. A calendar month can be
    // completed between two day steps, for instance when the clocks change, hence the earlier of
    // the two.
    if (unit == day) // months are counted on the calendar
        next = std::min(next, date.toLocalTime().addMonths(wholeMonths(date, now) + 1));
    return next;
}

QString relativeAge(const QDateTime& date, const QDateTime& now, const QLocale& locale)
{
    const bool future = date > now;
    // The two moments are put in order first, so the span is never negative and past and future
    // share the same units.
    const QDateTime earlier = future ? now : date;
    const QDateTime later = future ? date : now;
    const qint64 seconds = earlier.secsTo(later);

    QString amount;
    if (seconds < 60) {
        amount = unitText(seconds, "sec.", "sec.", locale);
    } else if (seconds < 3600) {
        amount = unitText(seconds / 60, "min.", "min.", locale);
    } else if (seconds < 86400) {
        amount = unitText(seconds / 3600, "hr.", "hr.", locale);
    } else if (const int months = wholeMonths(earlier, later); months >= 12) {
        amount = unitText(months / 12, "yr.", "yr.", locale);
    } else if (months >= 1) {
        // Months are tried before weeks: January 1 to January 31 is 30 days but no whole month, so
        // it falls through to "4 wk.".
        amount = unitText(months, "mo.", "mo.", locale);
    } else if (seconds >= 7 * 86400) {
        amount = unitText(seconds / (7 * 86400), "wk.", "wk.", locale);
    } else {
        amount = unitText(seconds / 86400, "day", "days", locale);
    }
    return future ? QStringLiteral("in ") + amount : amount + QStringLiteral(" ago");
}

} // namespace pindle::Formatters
