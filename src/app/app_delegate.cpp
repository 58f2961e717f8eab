#include "app/app_delegate.h"

#include "app/app_coordinator.h"

namespace pindle {

AppDelegate::AppDelegate() : coordinator_(AppCoordinator::makeForSystem()) {}

AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching()
{
    coordinator_->launch();
}

void AppDelegate::applicationShouldTerminate()
{
    coordinator_->requestQuit();
}

void AppDelegate::applicationWillTerminate()
{
    coordinator_->willTerminate();
}

} // namespace pindle
