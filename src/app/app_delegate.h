#pragma once

#include "platform/scheduler.h"

#include <QObject>

#include <functional>
#include <memory>

namespace pindle {

class AppCoordinator;

// Receives the application's life-cycle events and hands them to the
// composition root, which it creates first and keeps for the whole process.
class AppDelegate : public QObject
{
    Q_OBJECT
public:
    // Who asked to quit. The user can be asked questions and may take as long
    // as they like to answer; the system (SIGTERM, the end of the session)
    // gets its answer within a bound.
    enum class QuitRequest { user, system };

    AppDelegate();
    // Over a given coordinator; `terminate` ends the event loop once quitting
    // was confirmed (QCoreApplication::quit when empty).
    explicit AppDelegate(std::unique_ptr<AppCoordinator> coordinator, std::function<void()> terminate = {});
    ~AppDelegate() override;

    AppCoordinator& coordinator() const { return *coordinator_; }

    // The event loop is running: the launch step.
    void applicationDidFinishLaunching();
    // Quit was asked for: the quit confirmation decides, and quits the
    // application when it may. While one is under way, another request only
    // bounds it in time when it comes from the system.
    void applicationShouldTerminate(QuitRequest request = QuitRequest::user);
    // The event loop is about to end.
    void applicationWillTerminate();

    bool isQuitPending() const { return quit_ != nullptr; }

    // How long a quit that the system asked for waits for answers, and then
    // again for pending notes and scripts to be written.
    static constexpr Scheduler::Duration systemQuitBound{10'000};

Q_SIGNALS:
    // The quit confirmation ended: true when the application terminates.
    void terminationDecided(bool terminate);

private:
    struct PendingQuit;
    void confirmTermination();
    void flushAndTerminate();
    // The last step: notes that could not be saved are kept and the user is
    // told, before the quit is answered.
    void tellOfUnsavedNotes();
    void boundQuit();
    void reply(bool terminate);

    std::unique_ptr<AppCoordinator> coordinator_;
    std::function<void()> terminate_;
    std::shared_ptr<PendingQuit> quit_;
};

} // namespace pindle
