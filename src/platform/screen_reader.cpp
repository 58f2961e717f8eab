#include "platform/screen_reader.h"

namespace pindle {

namespace {

ScreenReader::Listener& listener()
{
    static ScreenReader::Listener instance;
    return instance;
}

} // namespace

bool ScreenReader::isHeard()
{
    return listener() || QAccessible::isActive();
}

void ScreenReader::notify(QAccessibleEvent& event)
{
    if (const Listener& heard = listener()) {
        heard(event);
        return;
    }
    if (QAccessible::isActive())
        QAccessible::updateAccessibility(&event);
}

void ScreenReader::selectionMovedTo(QAccessibleInterface* target)
{
    if (!target || !isHeard())
        return;
    // A focus event makes Orca speak the thing; the selection event tells
    // it the thing is the one chosen among its neighbours.
    focusMovedTo(target);
    QAccessibleEvent selection(target, QAccessible::Selection);
    notify(selection);
}

void ScreenReader::focusMovedTo(QAccessibleInterface* target)
{
    if (!target || !isHeard())
        return;
    QAccessibleEvent focus(target, QAccessible::Focus);
    notify(focus);
}

void ScreenReader::textChanged(QAccessibleInterface* target)
{
    if (!target || !isHeard())
        return;
    QAccessibleEvent event(target, QAccessible::NameChanged);
    notify(event);
}

void ScreenReader::setListener(Listener heard)
{
    listener() = std::move(heard);
}

} // namespace pindle
