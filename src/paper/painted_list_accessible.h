#pragma once

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <functional>

// What screen readers (Orca through AT-SPI) see of a list the papers paint
// themselves: the list widget's interface, whose children are its rows.
namespace pindle {

// One row of a painted list. It has no widget and no children of its own;
// it knows its list and finds its place there each time it is asked, so it
// keeps telling of the same row while the list changes around it, and is no
// longer valid once that row is gone. Subclasses say where the row is, what
// it says and what its named actions do.
template <typename List>
class PaintedRowAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    explicit PaintedRowAccessible(List* list) : list_(list) {}

    bool isValid() const override { return list_ && index() >= 0; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return list_ ? list_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(list_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override {}
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

protected:
    // The row's place in the list now; -1 when it is gone (or the list is).
    virtual int index() const = 0;

    QPointer<List> list_;
};

// The list's own interface (`Self`, made from a `List`). Its rows'
// interfaces are made once per row (by a key that names the row across
// changes of the list) and registered, so a screen reader asking twice gets
// the same one.
template <typename Self, typename List, typename Key>
class PaintedListAccessible : public QAccessibleWidget
{
public:
    explicit PaintedListAccessible(List* list) : QAccessibleWidget(list, QAccessible::List) {}
    ~PaintedListAccessible() override
    {
        for (QAccessible::Id id : std::as_const(children_))
            QAccessible::deleteAccessibleInterface(id);
    }

    // Registers the factory that gives every `List` this interface.
    static void installFactory()
    {
        static const bool installed = [] {
            QAccessible::installFactory(&factory);
            return true;
        }();
        Q_UNUSED(installed)
    }

    List* list() const { return static_cast<List*>(widget()); }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (int i = 0; i < childCount(); ++i)
            if (this->child(i) == child)
                return i;
        return -1;
    }

protected:
    // The interface of the row known by `key`: the one made for it before,
    // while it lives, else a new one from `make`.
    QAccessibleInterface* rowFor(const Key& key, const std::function<QAccessibleInterface*()>& make) const
    {
        if (const auto found = children_.constFind(key); found != children_.cend())
            if (QAccessibleInterface* existing = QAccessible::accessibleInterface(*found))
                return existing;
        QAccessibleInterface* created = make();
        children_.insert(key, QAccessible::registerAccessibleInterface(created));
        return created;
    }

private:
    static QAccessibleInterface* factory(const QString& className, QObject* object)
    {
        if (className == QLatin1String(List::staticMetaObject.className()) && object && object->isWidgetType())
            return new Self(static_cast<List*>(object));
        return nullptr;
    }

    mutable QHash<Key, QAccessible::Id> children_;
};

} // namespace pindle
