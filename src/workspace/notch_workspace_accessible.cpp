/*
 * Presents the painted parts of the workspace view to screen readers beside its real child
 * widgets. The list interface numbers the widgets first and the painted elements after them, and
 * hands out an ElementAccessible for each element asked for. Such an object holds only the
 * element's key and looks the element up in the view's current list on every call, so it follows
 * its element when the view lays out anew, and answers with empty values once the key is gone.
 */
#include "workspace/notch_workspace_accessible.h"

#include "workspace/notch_workspace_view.h"

namespace pindle {

namespace {

class ElementAccessible : public PaintedRowAccessible<NotchWorkspaceView>
{
public:
    ElementAccessible(NotchWorkspaceView* view, QString key) : PaintedRowAccessible(view), key_(std::move(key)) {}

    QString text(QAccessible::Text t) const override
    {
        const NotchAccessibleElement* shown = element();
        if (!shown)
            return {};
        if (t == QAccessible::Name)
            return shown->name;
        if (t == QAccessible::Description)
            return shown->description;
        return {};
    }
    QRect rect() const override
    {
        const NotchAccessibleElement* shown = element();
        if (!shown)
            return {};
        const QRect local = shown->rect.toAlignedRect();
        // Only the corner is mapped to the screen; the size is carried over as it is.
        // toAlignedRect() has rounded outwards, so the whole element is covered.
        return QRect(list_->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override
    {
        const NotchAccessibleElement* shown = element();
        return shown ? shown->role : QAccessible::NoRole;
    }
    // For an element that is gone this is a default state with none of the four flags set.
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (const NotchAccessibleElement* shown = element()) {
            s.selectable = shown->selectable;
            s.selected = shown->selected;
            s.focusable = shown->tabStop;
            s.focused = shown->focused;
        }
        return s;
    }
    QStringList actionNames() const override
    {
        const NotchAccessibleElement* shown = element();
        QStringList names;
        if (!shown)
            return names;
        if (shown->press)
            names << pressAction();
        for (const auto& action : shown->actions)
            names << action.first;
        return names;
    }
    void doAction(const QString& name) override
    {
        const NotchAccessibleElement* shown = element();
        if (!shown)
            return;
        // The press comes first, so an entry in `actions` with the same name is reached only when
        // the element has no press.
        if (shown->press && name == pressAction()) {
            // Copied: the press may lay the view out again.
            const std::function<void()> press = shown->press;
            press();
            return;
        }
        for (const auto& action : shown->actions) {
            if (action.first == name) {
                // Copied for the same reason as the press: running it may replace the list this
                // entry lives in.
                const std::function<void()> run = action.second;
                run();
                return;
            }
        }
    }

private:
    // The pointer leads into the view's own list, so it must not be kept past anything that may
    // rebuild that list.
    const NotchAccessibleElement* element() const
    {
        const int i = index();
        return i < 0 ? nullptr : &list_->accessibleElements()[i];
    }
    // A missing view and a missing key both give -1, which element() turns into null. With
    // duplicate keys the first one wins.
    int index() const override
    {
        if (!list_)
            return -1;
        const QList<NotchAccessibleElement>& elements = list_->accessibleElements();
        for (int i = 0; i < elements.size(); ++i)
            if (elements[i].key == key_)
                return i;
        return -1;
    }

    QString key_;
};

} // namespace

NotchWorkspaceAccessible::NotchWorkspaceAccessible(NotchWorkspaceView* view) : PaintedListAccessible(view) {}

int NotchWorkspaceAccessible::childCount() const
{
    return QAccessibleWidget::childCount() + int(list()->accessibleElements().size());
}

QAccessibleInterface* NotchWorkspaceAccessible::child(int index) const
{
    const int widgets = QAccessibleWidget::childCount();
    // With 2 widgets, index 1 is the second widget and index 5 is painted element 3. childCount()
    // and childAt() rely on the same numbering.
    if (index < widgets)
        return QAccessibleWidget::child(index);
    const QList<NotchAccessibleElement>& elements = list()->accessibleElements();
    if (index - widgets >= elements.size())
        return nullptr;
    const QString key = elements[index - widgets].key;
    return rowFor(key, [this, key] { return new ElementAccessible(list(), key); });
}

// Widgets are asked first, so a field lying over a painted element gets the hit. Their rectangles
// are in screen coordinates while the elements' are in the view's, hence the two forms of the
// point. Among overlapping elements the earliest in the list answers.
QAccessibleInterface* NotchWorkspaceAccessible::childAt(int x, int y) const
{
    const QPoint local = list()->mapFromGlobal(QPoint(x, y));
    const int widgets = QAccessibleWidget::childCount();
    for (int i = 0; i < widgets; ++i) {
        QAccessibleInterface* widget = QAccessibleWidget::child(i);
        if (widget && widget->rect().contains(x, y))
            return widget;
    }
    const QList<NotchAccessibleElement>& elements = list()->accessibleElements();
    for (int i = 0; i < elements.size(); ++i)
        if (elements[i].rect.contains(local))
            return child(widgets + i);
    return nullptr;
}

QString NotchWorkspaceAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Name)
        return QStringLiteral("Notch workspace");
    return QAccessibleWidget::text(t);
}

} // namespace pindle
