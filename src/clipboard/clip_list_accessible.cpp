/*
 * Presents the painted list to assistive technology as one child interface per header or row. A
 * child holds a key instead of an index and looks its index up again on each query, so it stays
 * with its clip when a new snapshot reorders the list, and has nothing to report once the clip is
 * gone. Actions leave through the view's own signals, as mouse clicks do.
 */
#include "clipboard/clip_list_accessible.h"

#include "clipboard/clip_list_view.h"

#include <QAccessible>

namespace pindle {

namespace {

// The prefix keeps header keys apart from clip ids. Header titles must differ from each other,
// since the lookup stops at the first match.
QString keyOf(const ClipListView::Item& item)
{
    return item.kind == ClipListView::Item::Kind::header ? QStringLiteral("h:") + item.title
                                                          : item.entry.id.toString();
}

// One header or row of the list.
class ClipListItemAccessible : public PaintedRowAccessible<ClipListView>
{
public:
    ClipListItemAccessible(ClipListView* list, QString key) : PaintedRowAccessible(list), key_(std::move(key)) {}

    QString text(QAccessible::Text t) const override
    {
        const int i = index();
        if (i < 0 || t != QAccessible::Name)
            return {};
        const ClipListView::Item& item = list_->items()[i];
        if (item.kind == ClipListView::Item::Kind::header)
            return item.title + QStringLiteral(", ") + QString::number(item.count);
        return list_->row(i).accessibilityLabel();
    }
    QRect rect() const override
    {
        const int i = index();
        if (i < 0)
            return {};
        // itemRect already takes the scroll position off, so only the corner needs mapping from
        // the viewport to the screen.
        const QRect local = list_->itemRect(i).toRect();
        return QRect(list_->viewport()->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override
    {
        const int i = index();
        if (i >= 0 && list_->items()[i].kind == ClipListView::Item::Kind::header)
            return QAccessible::Heading;
        return QAccessible::ListItem;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        const int i = index();
        if (i < 0)
            return s;
        const ClipListView::Item& item = list_->items()[i];
        if (item.kind == ClipListView::Item::Kind::row) {
            s.selectable = true;
            s.selected = list_->snapshot().selectedID == item.entry.id;
        }
        // Items scrolled away or left blank at the lower edge remain children and are only marked
        // invisible.
        s.invisible = !list_->isShown(i);
        return s;
    }

    QStringList actionNames() const override
    {
        const int i = index();
        if (i < 0 || list_->items()[i].kind != ClipListView::Item::Kind::row)
            return {};
        return list_->row(i).actionNames();
    }
    void doAction(const QString& name) override
    {
        // The position of the name in this list is what actionPart receives, so the names and the
        // parts must keep the same order for the same row state.
        const QStringList names = actionNames();
        const int action = int(names.indexOf(name));
        const int i = index();
        if (action < 0 || i < 0)
            return;
        const ClipRow::Part part = ClipRow::actionPart(action, list_->row(i).state());
        // Here the row part means the primary action, as with a double click; activate would
        // merely select the row.
        if (part == ClipRow::Part::row) {
            // A copy, because a receiver of the first signal may set a new snapshot, which
            // rebuilds the items before the second signal is sent.
            const ClipEntry entry = list_->items()[i].entry;
            Q_EMIT list_->selectRequested(entry.id);
            Q_EMIT list_->primaryRequested(entry);
            return;
        }
        list_->activate(i, part);
    }

private:
    int index() const override
    {
        // With the list gone, -1 makes the text, rectangle and actions come back empty.
        if (!list_)
            return -1;
        const auto& items = list_->items();
        for (int i = 0; i < items.size(); ++i)
            if (keyOf(items[i]) == key_)
                return i;
        return -1;
    }

    QString key_;
};

} // namespace

ClipListAccessible::ClipListAccessible(ClipListView* list) : PaintedListAccessible(list) {}

int ClipListAccessible::childCount() const
{
    return int(list()->items().size());
}

QAccessibleInterface* ClipListAccessible::child(int index) const
{
    const auto& items = list()->items();
    if (index < 0 || index >= items.size())
        return nullptr;
    // The child is asked for by key, as an index would mean another clip after the next reorder.
    const QString key = keyOf(items[index]);
    return rowFor(key, [this, key] { return new ClipListItemAccessible(list(), key); });
}

QAccessibleInterface* ClipListAccessible::childAt(int x, int y) const
{
    const QPoint local = list()->viewport()->mapFromGlobal(QPoint(x, y));
    // A place painted as blank paper is no target, which matches the view's own hit test.
    for (int i = 0; i < childCount(); ++i)
        if (list()->isShown(i) && list()->itemRect(i).contains(local))
            return child(i);
    return nullptr;
}

} // namespace pindle
