/*
 * Converts ids and dates to and from their stored forms.
 */
#include "platform/stored_values.h"

#include <cmath>

namespace pindle::StoredValues {

namespace {
constexpr qint64 referenceDateMSecs = 978307200000;
}

QString uuidText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> uuidFromText(const QString& text)
{
    const QUuid id = QUuid::fromString(text);
    // A failed parse gives the null id, so a stored all-zero id reads as none too.
    if (id.isNull())
        return std::nullopt;
    return id;
}

double referenceSeconds(const QDateTime& date)
{
    return static_cast<double>(date.toMSecsSinceEpoch() - referenceDateMSecs) / 1000.0;
}

QDateTime dateFromReferenceSeconds(double seconds)
{
    // NaN and infinities cannot be rounded to an integer, so they become the reference date
    // itself.
    if (!std::isfinite(seconds))
        seconds = 0;
    return QDateTime::fromMSecsSinceEpoch(qRound64(seconds * 1000.0) + referenceDateMSecs, Qt::UTC);
}

} // namespace pindle::StoredValues
