/*
 * Offers an unmodified Enter to the focused widget first; the caller should act on the key only
 * when this returns false.
 */
#include "paper/focused_control.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>

namespace pindle {

bool focusedControlTakesEnter(QWidget* window, QKeyEvent* event)
{
    if (!window || (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    QWidget* focus = QApplication::focusWidget();
    if (!focus || focus->window() != window->window() || !focus->isEnabled())
        return false;
    if (auto* button = qobject_cast<QAbstractButton*>(focus)) {
        // Holding Enter clicks once, but its repeats still count as taken, so the window does not
        // act on them.
        if (!event->isAutoRepeat())
            button->click();
        return true;
    }
    if (focus->testAttribute(Qt::WA_InputMethodEnabled))
        return false;
    QKeyEvent probe(QEvent::ShortcutOverride, event->key(), event->modifiers(), event->text(), event->isAutoRepeat());
    // Key events start out accepted, so without this a widget that ignores the probe could seem to
    // want the key.
    probe.ignore();
    QCoreApplication::sendEvent(focus, &probe);
    if (!probe.isAccepted())
        return false;
    QCoreApplication::sendEvent(focus, event);
    return true;
}

} // namespace pindle
