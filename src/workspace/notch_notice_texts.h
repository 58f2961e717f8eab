#pragma once

#include "workspace/notch_workspace_notice.h"

#include <QFont>
#include <QString>

#include <optional>

// What every notice under the notch says, and how wide its row must open so
// that it fits. The notice row, the expanded workspace's status line and the
// model's compact sizing all read these, and measure with the very fonts the
// row draws with, so a measured row never comes out cut.
namespace pindle::NoticeTexts {

// The title; empty for the hover bump.
QString title(const NotchWorkspaceNotice& notice);
// The line under the title, or none. `burst` counts the captures in a row.
std::optional<QString> detail(int burst, const NotchWorkspaceNotice& notice);

// The faces the row draws with: the title at 13 points, rounded, semibold;
// the detail at 11 regular; the agent buttons at 11 semibold.
QFont font(qreal size, bool rounded, QFont::Weight weight);
QFont titleFont();
QFont detailFont();
QFont buttonFont();

// The width `text` takes on one line at `font`, rounded up to a point.
qreal measuredTextWidth(const QString& text, const QFont& font);
// The same by size, design and weight.
qreal measuredTextWidth(const QString& text, qreal size, bool rounded, QFont::Weight weight);

// The labels of an agent question's buttons: "Deny" and "Allow" when it can
// be decided, else its options (maybe none).
QStringList agentButtonLabels(const NotchAgentNotice& notice);

// The width in points the notice row needs, or none for the alarm, the
// welcome and the hover bump (their sizes are fixed).
std::optional<double> contentWidth(const NotchWorkspaceNotice& notice, int burst);

} // namespace pindle::NoticeTexts
