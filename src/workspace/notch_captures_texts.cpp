/*
 * Works out the wording and the small motion values of the capture cards in free functions that
 * keep no state. The current time and the locale come in as arguments, so a caller passing one
 * moment for a whole pass gets ages that agree.
 */
#include "workspace/notch_captures_texts.h"

#include "platform/formatters.h"
#include "workspace/notch_small_labels.h"

#include <algorithm>

namespace pindle::NotchCapturesTexts {

QString age(const QDateTime& capturedAt, const QDateTime& now, const QLocale& locale)
{
    // Strictly later: a capture exactly 5 seconds old already goes to the formatter.
    if (capturedAt > now.addSecs(-5))
        return QStringLiteral("just now");
    return Formatters::relativeAge(capturedAt, now, locale);
}

QString emptyText(const std::optional<QString>& shortcut)
{
    const QString with = shortcut && !shortcut->isEmpty() ? *shortcut : QStringLiteral("the Screenshot shortcut");
    return QStringLiteral("No captures yet. Take a screenshot with ") + with
           + QStringLiteral(". They're kept until you quit.");
}

QString headerDetail(const NotchWorkspaceData& data)
{
    const auto note = data.toolNotes.constFind(NotchWorkspaceTab::captures);
    if (note != data.toolNotes.cend())
        return *note;
    return QString::number(data.captures.size());
}

bool offersShowAll(qsizetype captures, int gridColumns)
{
    return gridColumns < captures;
}

double tilt(const QUuid& id, bool reduceMotion)
{
    if (reduceMotion)
        return 0;
    const int first = static_cast<unsigned char>(id.toRfc4122().at(0));
    // Maps 0…255 to −1…1 before scaling: a first byte of 64 gives 64 / 255 * 2 - 1 = -0.498, so
    // about -0.6 degrees.
    return (first / 255.0 * 2 - 1) * 1.2;
}

Arrival arrival(double a, bool reduceMotion)
{
    const double opacity = std::clamp(a, 0.0, 1.0);
    if (reduceMotion)
        return {1, 0, opacity};
    // Only the opacity is clamped, so a progress past 1 overshoots in scale and offset. At 0.5
    // this is 0.9, -7 and 0.5; at 1 the scale and offset are exactly 1 and 0, which paintCard()
    // compares with ==.
    return {0.8 + 0.2 * a, -14 * (1 - a), opacity};
}

QString modeSymbol(CaptureMode mode)
{
    switch (mode) {
    case CaptureMode::area: return QStringLiteral("rectangle.dashed");
    case CaptureMode::window: return QStringLiteral("macwindow");
    case CaptureMode::display: return QStringLiteral("display");
    case CaptureMode::text: return QStringLiteral("text.viewfinder");
    }
    return {};
}

QString accessibleName(const NotchCapture& capture, const QDateTime& now)
{
    return notchCaptureSummary(capture) + QStringLiteral(", ") + age(capture.capturedAt, now);
}

} // namespace pindle::NotchCapturesTexts
