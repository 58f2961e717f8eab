#include "app/menu_bar_item.h"

#include "app/app_delegate.h"
#include "platform/logging.h"

#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

namespace pindle {

MenuBarItem::MenuBarItem(AppDelegate& delegate, QObject* parent)
    : QObject(parent), delegate_(delegate), menu_(std::make_unique<QMenu>())
{
    // The titles follow live state, so the menu is built each time it opens.
    connect(menu_.get(), &QMenu::aboutToShow, this, &MenuBarItem::rebuildMenu);
    rebuildMenu();

    trayIcon_ = new QSystemTrayIcon(QIcon(QStringLiteral(":/icons/tray-paperclip.svg")), this);
    trayIcon_->setToolTip(QStringLiteral("Pindle"));
    trayIcon_->setContextMenu(menu_.get());
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        qCWarning(lcLaunch, "No system tray is available, so Pindle's menu is not shown; "
                            "Pindle keeps running.");
    }
    trayIcon_->show();
}

MenuBarItem::~MenuBarItem() = default;

void MenuBarItem::rebuildMenu()
{
    menu_->clear();
    menu_->addAction(QStringLiteral("Quit Pindle"), this,
                     [this] { delegate_.applicationShouldTerminate(); });
}

} // namespace pindle
