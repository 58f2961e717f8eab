#pragma once

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QUuid>

namespace pindle {

class ClipListView;

// What screen readers (Orca through AT-SPI) see of the painted clip list: a
// list labelled "Clips" whose children are the section headers (headings
// such as "Pinned, 3") and the rows, each spoken with its clip's label,
// selectable, with the row's named actions (Paste or Copy, Copy, Pin, Add to
// Favorites, Delete).
class ClipListAccessible : public QAccessibleWidget
{
public:
    explicit ClipListAccessible(ClipListView* list);
    ~ClipListAccessible() override;

    // Registers the factory that gives every ClipListView this interface.
    static void installFactory();

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

    ClipListView* list() const;

private:
    // Child interfaces by item key; forgotten when the list changes.
    mutable QHash<QString, QAccessible::Id> children_;
    void forgetChildren() const;
};

} // namespace pindle
