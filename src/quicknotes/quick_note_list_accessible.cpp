#include "quicknotes/quick_note_list_accessible.h"

#include "quicknotes/quick_note_list_view.h"

#include <QAccessible>
#include <QHash>
#include <QPointer>

namespace pindle {

namespace {

// One row, known by its note's id so that it stays the same row while the
// list changes around it.
class QuickNoteRowAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    QuickNoteRowAccessible(QuickNoteListView* list, QUuid id) : list_(list), id_(id) {}

    bool isValid() const override { return list_ && index() >= 0; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return list_ ? list_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(list_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override
    {
        const int i = index();
        if (i < 0 || t != QAccessible::Name)
            return {};
        const QuickNote& note = list_->snapshot().notes.at(i);
        return note.displayTitle() + (note.isPinned ? QStringLiteral(", pinned") : QString());
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        const int i = index();
        if (i < 0)
            return {};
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
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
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
        if (name == pressAction())
            Q_EMIT list_->selectRequested(id_);
        else if (name == QLatin1String("Pin") || name == QLatin1String("Unpin"))
            Q_EMIT list_->pinRequested(id_);
        else if (name == QLatin1String("Delete"))
            Q_EMIT list_->deleteRequested(id_);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    int index() const
    {
        if (!list_)
            return -1;
        const QList<QuickNote>& notes = list_->snapshot().notes;
        for (int i = 0; i < notes.size(); ++i)
            if (notes.at(i).id == id_)
                return i;
        return -1;
    }

    QPointer<QuickNoteListView> list_;
    QUuid id_;
};

QAccessibleInterface* factory(const QString& className, QObject* object)
{
    if (className == QLatin1String("pindle::QuickNoteListView") && object && object->isWidgetType())
        return new QuickNoteListAccessible(static_cast<QuickNoteListView*>(object));
    return nullptr;
}

} // namespace

QuickNoteListAccessible::QuickNoteListAccessible(QuickNoteListView* list) : QAccessibleWidget(list, QAccessible::List)
{
}

QuickNoteListAccessible::~QuickNoteListAccessible()
{
    for (QAccessible::Id id : std::as_const(children_))
        QAccessible::deleteAccessibleInterface(id);
}

void QuickNoteListAccessible::installFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed)
}

QuickNoteListView* QuickNoteListAccessible::list() const
{
    return static_cast<QuickNoteListView*>(widget());
}

int QuickNoteListAccessible::childCount() const
{
    return int(list()->snapshot().notes.size());
}

QAccessibleInterface* QuickNoteListAccessible::child(int index) const
{
    const QList<QuickNote>& notes = list()->snapshot().notes;
    if (index < 0 || index >= notes.size())
        return nullptr;
    const QUuid id = notes.at(index).id;
    if (const auto found = children_.constFind(id); found != children_.cend())
        if (QAccessibleInterface* existing = QAccessible::accessibleInterface(*found))
            return existing;
    auto* created = new QuickNoteRowAccessible(list(), id);
    children_.insert(id, QAccessible::registerAccessibleInterface(created));
    return created;
}

int QuickNoteListAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    for (int i = 0; i < childCount(); ++i)
        if (this->child(i) == child)
            return i;
    return -1;
}

QAccessibleInterface* QuickNoteListAccessible::childAt(int x, int y) const
{
    const int row = list()->rowAt(list()->mapFromGlobal(QPoint(x, y)).y());
    return row >= 0 ? child(row) : nullptr;
}

} // namespace pindle
