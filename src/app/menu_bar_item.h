#pragma once

#include <QObject>
#include <QPoint>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

class QMenu;
class QSystemTrayIcon;

namespace pindle {

class AppDelegate;
class MenuBarMenu;
class NotchWorkspaceNotice;

// The tray icon (a paperclip) and its menu. The summon shortcut pops the same
// menu up at the pointer whenever it leaves the mascot away, so the menu is
// reached by keys too, with a tray or where the desktop has none.
class MenuBarItem : public QObject
{
    Q_OBJECT
public:
    explicit MenuBarItem(AppDelegate& delegate, QObject* parent = nullptr);
    ~MenuBarItem() override;

    QMenu* menu() const { return menu_.get(); }
    QSystemTrayIcon* trayIcon() const { return trayIcon_; }
    MenuBarMenu& menuModel() const { return *menuModel_; }

    // Shows the menu at a point of the screen.
    void popUp(const QPoint& at);

private:
    void rebuildMenu();
    // False when there is no tray to show it on.
    bool showMessage(const QString& title, const QString& text);

    AppDelegate& delegate_;
    std::unique_ptr<MenuBarMenu> menuModel_;
    std::unique_ptr<QMenu> menu_;
    QSystemTrayIcon* trayIcon_ = nullptr;
};

// Until the notch shows notices, the tray says the ones that matter: a title
// and a sentence, or nothing for notices that need no word.
std::optional<std::pair<QString, QString>> trayMessage(const NotchWorkspaceNotice& notice);

} // namespace pindle
