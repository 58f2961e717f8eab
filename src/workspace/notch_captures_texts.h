#pragma once

#include "workspace/notch_workspace_data.h"
#include "workspace/notch_workspace_layout.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QUuid>

#include <optional>

// What the captures tab shows, worked out from one snapshot and the time.
namespace pindle::NotchCapturesTexts {

constexpr double cardWidth = NotchWorkspaceLayout::capturesItemWidth;
constexpr double cardHeight = 122;
constexpr double photoWidth = 144;
constexpr double photoHeight = 84;
constexpr double spacing = 12;
constexpr double padding = 4;

// "just now" for a capture less than 5 seconds old (or one from a clock
// that ran ahead), else its age in abbreviated units ("12 sec. ago").
QString age(const QDateTime& capturedAt, const QDateTime& now, const QLocale& locale = QLocale());
// The empty tab's text, naming the Screenshot shortcut as it is bound now.
QString emptyText(const std::optional<QString>& shortcut);
// The header's detail: the tab's note, else the number of captures.
QString headerDetail(const NotchWorkspaceData& data);
// Show All is offered only when the captures don't fit one row of the grid.
bool offersShowAll(qsizetype captures, int gridColumns);
// The photo's own small tilt in degrees, fixed by the id's first byte
// (−1.2 … +1.2); none under reduced motion.
double tilt(const QUuid& id, bool reduceMotion);
// The arriving card's scale, vertical offset and opacity for an arrival
// progress `a` (1 when settled).
struct Arrival
{
    double scale = 1;
    double offset = 0;
    double opacity = 1;

    friend bool operator==(const Arrival&, const Arrival&) = default;
};
Arrival arrival(double a, bool reduceMotion);
// The mode badge's symbol.
QString modeSymbol(CaptureMode mode);
// "Window · 1440×900, just now": the card as screen readers say it.
QString accessibleName(const NotchCapture& capture, const QDateTime& now);

} // namespace pindle::NotchCapturesTexts
