/*
 * Takes the registered windows off the screen for a grab and puts the same ones back: hide()
 * records what it hid, and hiddenWindows() and restore() work from that record. Windows are held
 * by QPointer, so one deleted in between is skipped.
 */
#include "screenshots/own_windows.h"

#include <algorithm>

namespace pindle {

void OwnWindows::add(QWidget* window, std::function<bool()> showsSomething)
{
    windows_.removeIf([](const Own& own) { return !own.window; });
    if (window && std::none_of(windows_.begin(), windows_.end(), [&](const Own& own) { return own.window == window; }))
        windows_.append({window, std::move(showsSomething)});
}

void OwnWindows::noteHidden()
{
    lastHidden_.start();
}

bool OwnWindows::shown(const Own& own)
{
    return own.window && own.window->isVisible() && (!own.showsSomething || own.showsSomething());
}

QList<uint32_t> OwnWindows::shownWindows() const
{
    QList<uint32_t> windows;
    for (const Own& own : windows_) {
        // internalWinId() is 0 for a widget without a native window and, unlike winId(), does not
        // create one.
        if (shown(own) && own.window->internalWinId())
            windows << uint32_t(own.window->internalWinId());
    }
    return windows;
}

bool OwnWindows::hide()
{
    // The record starts afresh, so restore() has to come before the next hide().
    hidden_.clear();
    for (const Own& own : std::as_const(windows_)) {
        if (shown(own)) {
            own.window->hide();
            hidden_ << own.window;
        }
    }
    // An owner's hide 100 ms ago makes hide() answer true even when it hid nothing itself; from
    // 250 ms on it no longer counts.
    putAwayLately_ = lastHidden_.isValid() && lastHidden_.elapsed() < 250;
    return !hidden_.isEmpty() || putAwayLately_;
}

QList<uint32_t> OwnWindows::hiddenWindows() const
{
    QList<uint32_t> windows;
    for (const QPointer<QWidget>& window : hidden_) {
        if (window && window->internalWinId())
            windows << uint32_t(window->internalWinId());
    }
    return windows;
}

void OwnWindows::restore()
{
    for (const QPointer<QWidget>& window : std::as_const(hidden_)) {
        if (window)
            window->show();
    }
    hidden_.clear();
}

} // namespace pindle
