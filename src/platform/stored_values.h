#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

// How Pindle's own files write ids and dates, shared by every store so that
// they agree: ids as upper-case hyphenated text, dates as seconds since
// 2001-01-01 00:00:00 UTC (Unix time minus 978307200), with fractions.
namespace pindle::StoredValues {

// "E621E1F8-C36C-495A-93FC-0C247A3E6E5F".
QString uuidText(const QUuid& id);
// Either letter case, with or without braces; none for anything else.
std::optional<QUuid> uuidFromText(const QString& text);

double referenceSeconds(const QDateTime& date);
// Kept to the millisecond, in UTC.
QDateTime dateFromReferenceSeconds(double seconds);

} // namespace pindle::StoredValues
