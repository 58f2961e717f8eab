#pragma once

#include <QObject>

#include <memory>

namespace pindle {

class AppCoordinator;

// Receives the application's life-cycle events and hands them to the
// composition root, which it creates first and keeps for the whole process.
class AppDelegate : public QObject
{
    Q_OBJECT
public:
    AppDelegate();
    ~AppDelegate() override;

    AppCoordinator& coordinator() const { return *coordinator_; }

    // The event loop is running: the launch step.
    void applicationDidFinishLaunching();
    // Quit was asked for (menu, SIGTERM, end of session): the quit
    // confirmation decides, and quits the application when it may.
    void applicationShouldTerminate();
    // The event loop is about to end.
    void applicationWillTerminate();

private:
    std::unique_ptr<AppCoordinator> coordinator_;
};

} // namespace pindle
