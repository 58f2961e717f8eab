#include "app/pindle_app.h"

#include "app/app_delegate.h"
#include "app/instance_lock.h"
#include "app/menu_bar_item.h"
#include "app/test_run_guard.h"
#include "platform/logging.h"
#include "platform/unix_signal_watcher.h"

#include <QApplication>
#include <QTimer>

#include <memory>
#include <variant>

namespace pindle::PindleApp {

LockDecision takeSingleInstanceLock(const QString& lockFilePath)
{
    auto acquisition = InstanceLock::acquire(lockFilePath);
    if (auto* acquired = std::get_if<InstanceLock::Acquired>(&acquisition)) {
        holdInstanceLock(std::move(acquired->lock));
        return LockDecision::launch;
    }
    if (std::holds_alternative<InstanceLock::AlreadyRunning>(acquisition)) {
        qCInfo(lcLaunch, "Pindle is already running; this copy quits.");
        return LockDecision::quit;
    }
    const int code = std::get<InstanceLock::Failed>(acquisition).code;
    qCWarning(lcLaunch, "Couldn't take the single-instance lock (errno %d); launching anyway.", code);
    return LockDecision::launch;
}

int run(int argc, char** argv)
{
    // A polite kill from here on quits through the normal sequence.
    UnixSignalWatcher::installHandlers();
    if (!isRunningTests()) {
        if (takeSingleInstanceLock(InstanceLock::lockFilePath()) == LockDecision::quit)
            return 0;
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pindle"));
    QApplication::setApplicationDisplayName(QStringLiteral("Pindle"));
    QApplication::setApplicationVersion(QStringLiteral(PINDLE_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("pindle"));
    QApplication::setQuitOnLastWindowClosed(false);

    AppDelegate delegate;

    std::unique_ptr<MenuBarItem> menuBarItem;
    if (!isRunningTests())
        menuBarItem = std::make_unique<MenuBarItem>(delegate);

    UnixSignalWatcher signals;
    QObject::connect(&signals, &UnixSignalWatcher::terminationRequested, &delegate,
                     [&delegate](int) { delegate.applicationShouldTerminate(); });
    QObject::connect(&application, &QCoreApplication::aboutToQuit, &delegate,
                     [&delegate] { delegate.applicationWillTerminate(); });

    QTimer::singleShot(0, &delegate, [&delegate] { delegate.applicationDidFinishLaunching(); });
    const int status = QApplication::exec();
    menuBarItem.reset();
    return status;
}

} // namespace pindle::PindleApp

int pindle_run_application(int argc, char** argv)
{
    return pindle::PindleApp::run(argc, argv);
}
