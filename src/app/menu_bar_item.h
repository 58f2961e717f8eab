#pragma once

#include <QObject>

#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace pindle {

class AppDelegate;

// The tray icon (a paperclip) and its menu: Pindle's one permanent presence
// on the desktop.
class MenuBarItem : public QObject
{
    Q_OBJECT
public:
    explicit MenuBarItem(AppDelegate& delegate, QObject* parent = nullptr);
    ~MenuBarItem() override;

    QMenu* menu() const { return menu_.get(); }

private:
    void rebuildMenu();

    AppDelegate& delegate_;
    std::unique_ptr<QMenu> menu_;
    QSystemTrayIcon* trayIcon_ = nullptr;
};

} // namespace pindle
