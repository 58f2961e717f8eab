#include "app/pindle_app.h"

#include "app/app_delegate.h"
#include "app/instance_lock.h"
#include "app/menu_bar_item.h"
#include "platform/test_run_guard.h"
#include "platform/logging.h"
#include "platform/media_backend.h"
#include "platform/tesseract_text_reader.h"
#include "platform/unix_signal_watcher.h"

#include <QApplication>
#include <QEventLoop>
#include <QSessionManager>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <vector>
#include <variant>

#include <unistd.h>

namespace pindle::PindleApp {

LockDecision takeSingleInstanceLock(const QString& lockFilePath, const QString& runtimeLockFilePath)
{
    // Both locks, when both can be had: a copy that cannot write its home
    // (a read-only or full home) still meets the first copy in the runtime
    // folder, and one that can meets it in the data folder.
    std::vector<InstanceLock::Acquisition> acquisitions;
    acquisitions.push_back(InstanceLock::acquire(lockFilePath));
    if (!runtimeLockFilePath.isEmpty() && runtimeLockFilePath != lockFilePath)
        acquisitions.push_back(InstanceLock::acquire(runtimeLockFilePath));
    bool acquiredAny = false;
    for (auto& acquisition : acquisitions) {
        if (std::holds_alternative<InstanceLock::AlreadyRunning>(acquisition)) {
            qCInfo(lcLaunch, "Pindle is already running; this copy quits.");
            return LockDecision::quit;
        }
        acquiredAny = acquiredAny || std::holds_alternative<InstanceLock::Acquired>(acquisition);
    }
    for (auto& acquisition : acquisitions) {
        if (auto* acquired = std::get_if<InstanceLock::Acquired>(&acquisition))
            holdInstanceLock(std::move(acquired->lock));
    }
    if (!acquiredAny) {
        const int code = std::get<InstanceLock::Failed>(acquisitions.front()).code;
        qCCritical(lcLaunch, "Couldn't take the single-instance lock (errno %d); launching anyway.", code);
    }
    return LockDecision::launch;
}

#ifndef QT_NO_SESSIONMANAGER
namespace {
// Runs the quit sequence while the caller waits, handling events, until it
// has decided; the sequence bounds its own waits when the system asks.
void waitForQuit(AppDelegate& delegate)
{
    QEventLoop loop;
    QObject::connect(&delegate, &AppDelegate::terminationDecided, &loop, [&loop] { loop.quit(); });
    delegate.applicationShouldTerminate(AppDelegate::QuitRequest::system);
    if (delegate.isQuitPending())
        loop.exec();
}
} // namespace
#endif

namespace {

int runApplication(int argc, char** argv)
{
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
                     [&delegate](int) { delegate.applicationShouldTerminate(AppDelegate::QuitRequest::system); });
#ifndef QT_NO_SESSIONMANAGER
    // The session is ending: the same quit, and the session waits for it.
    QObject::connect(&application, &QGuiApplication::commitDataRequest, &delegate,
                     [&delegate](QSessionManager& manager) {
                         manager.setRestartHint(QSessionManager::RestartNever);
                         waitForQuit(delegate);
                     });
#endif
    QObject::connect(&application, &QCoreApplication::aboutToQuit, &delegate,
                     [&delegate] { delegate.applicationWillTerminate(); });

    QTimer::singleShot(0, &delegate, [&delegate] { delegate.applicationDidFinishLaunching(); });
    const int status = QApplication::exec();
    menuBarItem.reset();
    return status;
}

} // namespace

int run(int argc, char** argv)
{
    // A polite kill from here on quits through the normal sequence.
    UnixSignalWatcher::installHandlers();
    if (!isRunningTests()) {
        if (takeSingleInstanceLock(InstanceLock::lockFilePath(), InstanceLock::runtimeLockFilePath())
            == LockDecision::quit)
            return 0;
    }

    chooseMediaBackend();
    const int status = runApplication(argc, argv);
    // The windows are gone and the stores closed: a copy started now may run.
    releaseInstanceLock();
    // A text read given up on may still be finding its lines, which cannot
    // be stopped; the process ends without tearing down the libraries it
    // uses under it, rather than waiting for it.
    if (TesseractTextReader::readingNow()) {
        std::fflush(nullptr);
        ::_exit(status);
    }
    return status;
}

} // namespace pindle::PindleApp

int pindle_run_application(int argc, char** argv)
{
    return pindle::PindleApp::run(argc, argv);
}
