/*
 * Presents the painted rows of the notes list, which are not widgets, as accessible children,
 * followed by the real buttons that are showing. A row object keeps a note's id and looks up its
 * place in the list's current snapshot whenever it is asked, so it stays with its note when the
 * order changes. Actions don't alter notes; they emit the list's own request signals.
 */
#include "quicknotes/quick_note_list_accessible.h"

#include "paper/paper_symbol_button.h"
#include "quicknotes/quick_note_list_view.h"

#include <QAccessible>

namespace pindle {

namespace {

// One row, known by its note's id.
class QuickNoteRowAccessible : public PaintedRowAccessible<QuickNoteListView>
{
public:
    QuickNoteRowAccessible(QuickNoteListView* list, QUuid id) : PaintedRowAccessible(list), id_(id) {}

    QString text(QAccessible::Text t) const override
    {
        // A note that has left the snapshot gives index -1, and the row then answers with an empty
        // text.
        const int i = index();
        if (i < 0 || t != QAccessible::Name)
            return {};
        const QuickNote& note = list_->snapshot().notes.at(i);
        return note.displayTitle() + (note.isPinned ? QStringLiteral(", pinned") : QString());
    }
    QRect rect() const override
    {
        const int i = index();
        if (i < 0)
            return {};
        // This is the row's resting place, without the offset that painting adds while rows slide.
        const QRect local(0, i * QuickNoteListView::rowHeight, list_->width(), QuickNoteListView::rowHeight);
        return QRect(list_->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.selectable = true;
        s.selected = index() >= 0 && list_->snapshot().selectedID == id_;
        return s;
    }

    QStringList actionNames() const override
    {
        const int i = index();
        if (i < 0)
            return {};
        return {pressAction(), list_->snapshot().notes.at(i).isPinned ? QStringLiteral("Unpin") : QStringLiteral("Pin"),
                QStringLiteral("Delete")};
    }
    void doAction(const QString& name) override
    {
        if (index() < 0)
            return;
        // Pin and Unpin send the same signal, which carries the id and not the wanted state.
        if (name == pressAction())
            Q_EMIT list_->selectRequested(id_);
        else if (name == QLatin1String("Pin") || name == QLatin1String("Unpin"))
            Q_EMIT list_->pinRequested(id_);
        else if (name == QLatin1String("Delete"))
            Q_EMIT list_->deleteRequested(id_);
    }

private:
    int index() const override
    {
        if (!list_)
            return -1;
        const QList<QuickNote>& notes = list_->snapshot().notes;
        for (int i = 0; i < notes.size(); ++i)
            if (notes.at(i).id == id_)
                return i;
        return -1;
    }

    QUuid id_;
};

} // namespace

QuickNoteListAccessible::QuickNoteListAccessible(QuickNoteListView* list) : PaintedListAccessible(list) {}

QList<QWidget*> QuickNoteListAccessible::buttons() const
{
    QList<QWidget*> shown;
    // Asks whether a button is shown relative to the list, so the answer doesn't depend on the
    // list itself being on screen. The order, pin before delete, is also their order as children.
    for (QWidget* button : {static_cast<QWidget*>(list()->pinButton()), static_cast<QWidget*>(list()->deleteButton())})
        if (button->isVisibleTo(list()))
            shown << button;
    return shown;
}

int QuickNoteListAccessible::childCount() const
{
    // Must count the same rows and buttons that child() hands out.
    return int(list()->snapshot().notes.size() + buttons().size());
}

QAccessibleInterface* QuickNoteListAccessible::child(int index) const
{
    const QList<QuickNote>& notes = list()->snapshot().notes;
    if (index < 0)
        return nullptr;
    // After the rows, the selected row's buttons, which Tab reaches.
    if (index >= notes.size()) {
        const QList<QWidget*> shown = buttons();
        // With 5 notes and both buttons showing, index 5 is the pin button, 6 is the delete button
        // and 7 gives null.
        const qsizetype button = index - notes.size();
        return button < shown.size() ? QAccessible::queryAccessibleInterface(shown.at(button)) : nullptr;
    }
    const QUuid id = notes.at(index).id;
    return rowFor(id, [this, id] { return new QuickNoteRowAccessible(list(), id); });
}

QAccessibleInterface* QuickNoteListAccessible::childAt(int x, int y) const
{
    const QPoint local = list()->mapFromGlobal(QPoint(x, y));
    // The buttons lie on top of the selected row, so they are tried first; otherwise the row would
    // answer for them.
    for (QWidget* button : buttons())
        if (button->geometry().contains(local))
            return QAccessible::queryAccessibleInterface(button);
    const int row = list()->rowAt(local.y());
    return row >= 0 ? child(row) : nullptr;
}

} // namespace pindle
