#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

// Wordings for sizes and ages, as file managers and lists show them. Qt has
// no relative-date formatter, and its data-size format shows more digits than
// a list needs, so these are written out here. The words are English; the
// numbers follow the locale.
namespace pindle::Formatters {

// A file size in decimal units with the precision lists use: "0 bytes",
// "1 byte", "532 bytes", "12 KB", "3.4 MB", "1.25 GB", "2.5 TB".
QString byteCount(qint64 bytes, const QLocale& locale = QLocale());

// The age of `date` seen from `now` in abbreviated units, whole units rounded
// down to the largest that fits: "12 sec. ago", "1 min. ago", "3 hr. ago",
// "2 days ago", "1 wk. ago", "5 mo. ago", "2 yr. ago"; dates after `now`
// read "in 3 min.". Months and years are counted on the calendar, in local time.
QString relativeAge(const QDateTime& date, const QDateTime& now, const QLocale& locale = QLocale());
// The first moment after `now` at which the age of `date` may read
// otherwise: when its count goes up (or, for a date to come, down) or its
// unit changes. A list that shows ages redraws then, not on a ticking timer.
QDateTime relativeAgeChanges(const QDateTime& date, const QDateTime& now);

} // namespace pindle::Formatters
