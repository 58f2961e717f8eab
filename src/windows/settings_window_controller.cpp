#include "windows/settings_window_controller.h"

namespace pindle {

SettingsWindowController::SettingsWindowController(RootViewMaker makeRootView, QObject* parent)
    : QObject(parent), makeRootView_(std::move(makeRootView))
{
}

SettingsWindowController::~SettingsWindowController() = default;

QWidget* SettingsWindowController::window()
{
    if (!window_) {
        window_ = makeRootView_ ? makeRootView_() : std::make_unique<QWidget>();
        window_->setObjectName(identifier);
        window_->setWindowTitle(QStringLiteral("Pindle Settings"));
    }
    return window_.get();
}

void presentWindow(QWidget* window)
{
    if (!window)
        return;
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace pindle
