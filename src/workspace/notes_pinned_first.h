#pragma once

#include "quicknotes/quick_note.h"

#include <QList>
#include <QString>

namespace pindle {

// The notes matching the search (all of them for a blank one), the pinned
// ones first; each group keeps the order it had.
QList<QuickNote> notesPinnedFirst(const QList<QuickNote>& notes, const QString& query);
// The same ordering of a list already searched.
QList<QuickNote> pinnedFirst(QList<QuickNote> notes);

} // namespace pindle
