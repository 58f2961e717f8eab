#include "screenshots/own_windows.h"

namespace pindle {

void OwnWindows::add(QWidget* window)
{
    windows_.removeAll(nullptr);
    if (window && !windows_.contains(window))
        windows_ << window;
}

void OwnWindows::noteHidden()
{
    lastHidden_.start();
}

bool OwnWindows::hide()
{
    hidden_.clear();
    for (const QPointer<QWidget>& window : std::as_const(windows_)) {
        if (window && window->isVisible()) {
            window->hide();
            hidden_ << window;
        }
    }
    const bool recent = lastHidden_.isValid() && lastHidden_.elapsed() < 250;
    return !hidden_.isEmpty() || recent;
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
