#pragma once

#include "workspace/notch_workspace_tab.h"

#include <QList>
#include <QString>

class QPainter;
class QRectF;

namespace pindle {

// One keyboard hint at the foot of the expanded workspace: the key and what
// it does ("Enter", "run").
struct NotchKeyHint
{
    QString key;
    QString action;

    friend bool operator==(const NotchKeyHint&, const NotchKeyHint&) = default;
};

// The hints of a tab, its own first, then switching tabs and closing.
// `returnPastes`: Enter pastes the clip instead of copying it.
QList<NotchKeyHint> keyHints(NotchWorkspaceTab tab, bool returnPastes);

// What a screen reader says of the hint line: "Keyboard: Enter run, Esc close".
QString keyHintsAccessibleText(const QList<NotchKeyHint>& hints);

// The hints that fit on one line `width` wide once shrunk as far as 75 %:
// those at the front go whole rather than show cut in half (the last one
// always stays).
QList<NotchKeyHint> fittingKeyHints(const QList<NotchKeyHint>& hints, qreal width);

// Draws the fitting hints on one line at the trailing edge of `rect`,
// shrinking the line as far as 75 % when it does not fit.
void paintKeyHints(QPainter& painter, const QRectF& rect, const QList<NotchKeyHint>& hints);

} // namespace pindle
