#include "app/menu_bar_item.h"

#include "app/app_coordinator.h"
#include "app/app_delegate.h"
#include "app/menu_bar_menu.h"
#include "companion/companion_controller.h"
#include "platform/logging.h"
#include "settings/hot_key_registering.h"

#include <QCursor>
#include <QIcon>
#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolTip>

namespace pindle {

MenuBarItem::MenuBarItem(AppDelegate& delegate, QObject* parent)
    : QObject(parent), delegate_(delegate), menuModel_(std::make_unique<MenuBarMenu>(delegate)),
      menu_(std::make_unique<QMenu>())
{
    // The titles follow live state, so the menu is built each time it opens.
    connect(menu_.get(), &QMenu::aboutToShow, this, &MenuBarItem::rebuildMenu);
    rebuildMenu();

    trayIcon_ = new QSystemTrayIcon(QIcon(QStringLiteral(":/icons/tray-paperclip.svg")), this);
    trayIcon_->setToolTip(QStringLiteral("Pindle"));
    trayIcon_->setContextMenu(menu_.get());
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        qCWarning(lcLaunch, "No system tray is available, so Pindle's menu is not shown; "
                            "Pindle keeps running, and the summon shortcut opens its menu.");
    }
    trayIcon_->show();
    // A left click opens the menu too, as on other Linux trays; the right
    // click's menu is the tray's own.
    connect(trayIcon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            popUp(QCursor::pos());
    });
    connect(menuModel_.get(), &MenuBarMenu::problemOccurred, this, [this](const QString& problem) {
        // Said where the menu was: on the tray, or at the pointer where the
        // menu popped up without one.
        if (!showMessage(QStringLiteral("Pindle"), problem))
            QToolTip::showText(QCursor::pos(), problem);
    });

    CompanionController& companion = delegate_.coordinator().companion();
    connect(&companion, &CompanionController::summoned, this, [this] {
        // The menu is reached through the summon shortcut, with or without a
        // tray (a tray icon cannot be reached by keys): it opens when the
        // summon leaves the mascot away (put to sleep, or no window to show
        // it in), so a summon that wakes the mascot leaves the pointer free
        // to click it. Summoned by its hot key, the menu opens once the keys
        // are let go: only then can it take the keyboard, for Esc and for
        // choosing an item by keys.
        delegate_.coordinator().hotKeys().afterRelease([self = QPointer<MenuBarItem>(this)] {
            if (!self)
                return;
            const CompanionController& companion = self->delegate_.coordinator().companion();
            if (!companion.isAwake() || !companion.panel())
                self->popUp(QCursor::pos());
        });
    });
    connect(&companion, &CompanionController::noticePresented, this, [this](const NotchWorkspaceNotice& notice) {
        // The notch shows its notices itself.
        if (delegate_.coordinator().companion().isLivingNotchActive())
            return;
        if (const auto message = trayMessage(notice))
            showMessage(message->first, message->second);
    });
    // Once, as soon as the tray has placed the icon.
    const QString problem = delegate_.coordinator().startupProblem();
    if (!problem.isEmpty())
        QTimer::singleShot(0, this, [this, problem] { showMessage(QStringLiteral("Pindle"), problem); });
}

MenuBarItem::~MenuBarItem() = default;

void MenuBarItem::rebuildMenu()
{
    menuModel_->fill(*menu_);
}

void MenuBarItem::popUp(const QPoint& at)
{
    rebuildMenu();
    menu_->popup(at);
}

bool MenuBarItem::showMessage(const QString& title, const QString& text)
{
    if (text.isEmpty() || !trayIcon_->isVisible() || !QSystemTrayIcon::isSystemTrayAvailable()
        || !QSystemTrayIcon::supportsMessages())
        return false;
    trayIcon_->showMessage(title, text, QSystemTrayIcon::Information, 8000);
    return true;
}

std::optional<std::pair<QString, QString>> trayMessage(const NotchWorkspaceNotice& notice)
{
    using Kind = NotchWorkspaceNotice::Kind;
    switch (notice.kind()) {
    case Kind::alarm:
        return std::pair{QStringLiteral("Time's up"),
                         QStringLiteral("Your %1-minute timer has ended.").arg(notice.alarmMinutes().value_or(0))};
    case Kind::agentAsks:
    case Kind::agentDone:
        if (const NotchAgentNotice* agent = notice.agentNotice())
            return std::pair{agent->title, agent->detail};
        break;
    case Kind::network:
        if (const NetworkNotice* network = notice.networkNotice()) {
            switch (network->kind()) {
            case NetworkNotice::Kind::speed:
                return std::pair{QStringLiteral("Internet speed"), NetworkNotice::resultText(*network->result())};
            case NetworkNotice::Kind::speedFailed:
                return std::pair{QStringLiteral("Internet speed"), QStringLiteral("The speed test didn't finish.")};
            case NetworkNotice::Kind::offline:
                return std::pair{QStringLiteral("Offline"), QStringLiteral("Your computer lost its connection.")};
            case NetworkNotice::Kind::online:
                return std::pair{QStringLiteral("Online"), QStringLiteral("Your computer is connected again.")};
            }
        }
        break;
    case Kind::keepAwakeOff:
        return std::pair{QStringLiteral("Keep awake is off"), QStringLiteral("Your computer can sleep again.")};
    default:
        break;
    }
    return std::nullopt;
}

} // namespace pindle
