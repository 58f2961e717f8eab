#pragma once

#include <QAccessibleWidget>
#include <QHash>
#include <QUuid>

namespace pindle {

class QuickNoteListView;

// What screen readers see of the painted notes list: a list labelled "Notes"
// whose children are the rows, each spoken as the note's title (", pinned"
// after it when pinned), selectable, with the named actions "Pin" or "Unpin"
// and "Delete".
class QuickNoteListAccessible : public QAccessibleWidget
{
public:
    explicit QuickNoteListAccessible(QuickNoteListView* list);
    ~QuickNoteListAccessible() override;

    // Registers the factory that gives every QuickNoteListView this interface.
    static void installFactory();

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

    QuickNoteListView* list() const;

private:
    // The rows' interfaces by note.
    mutable QHash<QUuid, QAccessible::Id> children_;
};

} // namespace pindle
