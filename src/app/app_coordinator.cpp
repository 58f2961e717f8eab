#include "app/app_coordinator.h"

#include "app/test_run_guard.h"
#include "platform/app_paths.h"
#include "platform/scheduler.h"
#include "platform/user_defaults.h"

#include <QCoreApplication>

namespace pindle {

AppCoordinator::AppCoordinator(Environment environment) : environment_(std::move(environment))
{
    if (!environment_.clock)
        environment_.clock = systemClock();
}

AppCoordinator::~AppCoordinator() = default;

std::unique_ptr<AppCoordinator> AppCoordinator::makeForSystem()
{
    Environment environment;
    const QString settingsFile = AppPaths::settingsFile();
    if (settingsFile.isEmpty())
        environment.defaults = std::make_unique<InMemoryDefaults>();
    else
        environment.defaults = std::make_unique<JsonFileDefaults>(settingsFile);
    environment.scheduler = std::make_unique<SystemScheduler>();
    environment.clock = systemClock();
    environment.dataFolder = AppPaths::dataFolder();
    return std::make_unique<AppCoordinator>(std::move(environment));
}

void AppCoordinator::launch()
{
    if (isRunningTests() || launched_)
        return;
    launched_ = true;
}

void AppCoordinator::requestQuit()
{
    QCoreApplication::quit();
}

void AppCoordinator::willTerminate() {}

} // namespace pindle
