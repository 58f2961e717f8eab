#pragma once

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QPointer>

class QAction;
class QMenu;

namespace pindle {

// A menu row that can be ticked, as screen readers (Orca through AT-SPI)
// must see it: a check box that says whether it is ticked, ticked or not,
// with a toggle action. Qt's own menu rows tell only of a tick that is set,
// so an unticked switch read like a plain command.
class CheckableMenuEntryAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    CheckableMenuEntryAccessible(QMenu* menu, QAction* action);

    // Gives every checkable row of every menu this interface; once is enough.
    static void installFactory();

    bool isValid() const override;
    QObject* object() const override;
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::CheckBox; }
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;

private:
    QPointer<QMenu> menu_;
    QPointer<QAction> action_;
};

} // namespace pindle
