/*
 * Describes checkable menu rows to assistive technology by reading the live menu and action on
 * each query, with no copy of their state. installFactory registers a factory that Qt asks for an
 * interface to an object; the factory chooses which actions qualify and ties each to a menu. Both
 * are held through guarded pointers, because either can be destroyed while the interface still
 * exists.
 */
#include "paper/checkable_menu_accessible.h"

#include <QAction>
#include <QMenu>

namespace pindle {

namespace {

QAccessibleInterface* checkableMenuEntryFactory(const QString&, QObject* object)
{
    auto* action = qobject_cast<QAction*>(object);
    // Null lets Qt go on to its other factories, so plain commands, separators and submenu rows
    // keep their usual interface.
    if (!action || !action->isCheckable() || action->isSeparator() || action->menu())
        return nullptr;
    // An action can be attached to several widgets. The first menu found becomes the parent and
    // the source of the row's position; an action in no menu is left to Qt.
    for (QObject* holder : action->associatedObjects()) {
        if (auto* menu = qobject_cast<QMenu*>(holder))
            return new CheckableMenuEntryAccessible(menu, action);
    }
    return nullptr;
}

// The row's words without the marks of its keyboard mnemonic.
QString withoutMnemonic(const QString& text)
{
    QString plain;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Skips the mark and takes the next character as it is: "&Save" gives "Save", "A && B"
        // gives "A & B", and a lone & at the end stays.
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        plain += text[i];
    }
    return plain;
}

} // namespace

CheckableMenuEntryAccessible::CheckableMenuEntryAccessible(QMenu* menu, QAction* action)
    : menu_(menu), action_(action)
{
}

void CheckableMenuEntryAccessible::installFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(&checkableMenuEntryFactory);
        return true;
    }();
    Q_UNUSED(installed)
}

bool CheckableMenuEntryAccessible::isValid() const
{
    return menu_ && action_;
}

QObject* CheckableMenuEntryAccessible::object() const
{
    return action_;
}

QWindow* CheckableMenuEntryAccessible::window() const
{
    return menu_ ? menu_->windowHandle() : nullptr;
}

QAccessibleInterface* CheckableMenuEntryAccessible::parent() const
{
    return menu_ ? QAccessible::queryAccessibleInterface(menu_.data()) : nullptr;
}

QString CheckableMenuEntryAccessible::text(QAccessible::Text t) const
{
    if (!action_)
        return {};
    // A menu row's text holds its title, then after a tab the keys that
    // choose it.
    const QString shown = action_->text();
    const qsizetype tab = shown.indexOf(QLatin1Char('\t'));
    switch (t) {
    case QAccessible::Name:
        return withoutMnemonic(tab < 0 ? shown : shown.left(tab));
    case QAccessible::Accelerator:
        // Keys written in the row's text win over the action's own shortcut, so what is read out
        // matches what is shown.
        return tab < 0 ? action_->shortcut().toString(QKeySequence::NativeText) : shown.mid(tab + 1);
    case QAccessible::Description:
        return action_->statusTip();
    default:
        return {};
    }
}

QRect CheckableMenuEntryAccessible::rect() const
{
    if (!menu_ || !action_)
        return {};
    // actionGeometry answers in the menu's coordinates, while accessibility rectangles are in
    // screen coordinates.
    const QRect inMenu = menu_->actionGeometry(action_);
    return QRect(menu_->mapToGlobal(inMenu.topLeft()), inMenu.size());
}

QAccessible::State CheckableMenuEntryAccessible::state() const
{
    QAccessible::State state;
    if (!menu_ || !action_) {
        state.invalid = true;
        return state;
    }
    state.invisible = !menu_->isVisible() || !action_->isVisible();
    state.disabled = !action_->isEnabled();
    state.focusable = action_->isEnabled();
    state.focused = menu_->activeAction() == action_.data();
    state.checkable = true;
    state.checked = action_->isChecked();
    return state;
}

void* CheckableMenuEntryAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The cast is needed: with two base classes the action part has its own address, and the
    // caller turns this void pointer straight back into that type.
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
}

QStringList CheckableMenuEntryAccessible::actionNames() const
{
    if (!action_ || !action_->isEnabled())
        return {};
    return {toggleAction(), pressAction()};
}

void CheckableMenuEntryAccessible::doAction(const QString& actionName)
{
    if (!action_ || !action_->isEnabled() || (actionName != toggleAction() && actionName != pressAction()))
        return;
    // As a click does: the menu closes and the row acts.
    const QPointer<QAction> action = action_;
    // Closing can run code that deletes the row and this interface with it, so after this only the
    // local guarded pointer is used.
    if (menu_ && menu_->isVisible())
        menu_->close();
    if (action)
        action->trigger();
}

QStringList CheckableMenuEntryAccessible::keyBindingsForAction(const QString&) const
{
    return {};
}

} // namespace pindle
