#pragma once

#include "platform/clock.h"

#include <QObject>

#include <memory>

namespace pindle {

class Scheduler;
class UserDefaults;

// The composition root: builds every long-lived service, owns it for the life
// of the process and wires the services together. Nothing is started here;
// the launch step starts what needs starting.
class AppCoordinator : public QObject
{
    Q_OBJECT
public:
    struct Environment
    {
        std::unique_ptr<UserDefaults> defaults;
        std::unique_ptr<Scheduler> scheduler;
        Clock clock;
        QString dataFolder; // where Pindle keeps its own files
    };

    explicit AppCoordinator(Environment environment);
    ~AppCoordinator() override;

    // The real environment: the settings file, QTimer waits and the wall clock.
    static std::unique_ptr<AppCoordinator> makeForSystem();

    UserDefaults& defaults() const { return *environment_.defaults; }
    Scheduler& scheduler() const { return *environment_.scheduler; }
    const Clock& clock() const { return environment_.clock; }
    const QString& dataFolder() const { return environment_.dataFolder; }

    // Runs once the event loop is up. Does nothing under a test runner.
    void launch();
    bool hasLaunched() const { return launched_; }

    // Asks to quit; quits the application once nothing holds it back.
    void requestQuit();
    // Last words before the process ends.
    void willTerminate();

private:
    Environment environment_;
    bool launched_ = false;
};

} // namespace pindle
