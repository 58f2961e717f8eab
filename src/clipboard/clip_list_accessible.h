#pragma once

#include "paper/painted_list_accessible.h"

#include <QString>

namespace pindle {

class ClipListView;

// What screen readers (Orca through AT-SPI) see of the painted clip list: a
// list labelled "Clips" whose children are the section headers (headings
// such as "Pinned, 3") and the rows, each spoken with its clip's label,
// selectable, with the row's named actions (Paste or Copy, Copy, Pin, Add to
// Favorites, Delete).
class ClipListAccessible : public PaintedListAccessible<ClipListAccessible, ClipListView, QString>
{
public:
    explicit ClipListAccessible(ClipListView* list);

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
};

} // namespace pindle
