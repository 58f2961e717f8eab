#pragma once

#include "paper/painted_list_accessible.h"

#include <QUuid>

namespace pindle {

class QuickNoteListView;

// What screen readers see of the painted notes list: a list labelled "Notes"
// whose children are the rows, each spoken as the note's title (", pinned"
// after it when pinned), selectable, with the named actions "Pin" or "Unpin"
// and "Delete", then the selected row's pin and delete buttons.
class QuickNoteListAccessible : public PaintedListAccessible<QuickNoteListAccessible, QuickNoteListView, QUuid>
{
public:
    explicit QuickNoteListAccessible(QuickNoteListView* list);

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

private:
    QList<QWidget*> buttons() const;
};

} // namespace pindle
