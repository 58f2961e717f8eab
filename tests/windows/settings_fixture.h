/*
 * Fills a SettingsServices with fakes and callbacks that a test steers through plain fields. They
 * read those fields at the moment they are called, so a change made halfway through a test shows
 * in the next answer, and several of them count or record their calls. The callbacks keep a
 * pointer to the fixture, which therefore has to outlive every use of the services and of their
 * copies.
 */
#pragma once

// The settings pages over a composition root of fakes, with the desktop's
// parts (login entry, running apps, dialogs, key sending) answered by the
// test.

#include "app/coordinator_fixture.h"
#include "platform/activation_policy.h"
#include "platform/login_item.h"
#include "platform/running_apps.h"
#include "windows/settings_services.h"

namespace pindle::testing {

class FakeLoginItem final : public LoginItem
{
public:
    bool enabled = false;
    bool accepts = true;
    int changes = 0;
    bool isEnabled() const override { return enabled; }
    // Counts refused attempts too. With accepts false, turning it on raises changes to 1, leaves
    // enabled false and returns false.
    bool setEnabled(bool on) override
    {
        ++changes;
        if (accepts)
            enabled = on;
        return accepts;
    }
};

class FakeRunningApps final : public RunningAppListing
{
public:
    QList<ActiveApplication> apps;
    QList<ActiveApplication> runningApps() override { return apps; }
};

class FakeActivationPolicy final : public ActivationPolicy
{
public:
    Kind current = Kind::accessory;
    Kind kind() const override { return current; }
    void set(Kind kind) override { current = kind; }
};

struct SettingsFixture
{
    CoordinatorFixture coordinator;
    std::shared_ptr<FakeLoginItem> login = std::make_shared<FakeLoginItem>();
    std::shared_ptr<FakeRunningApps> running = std::make_shared<FakeRunningApps>();
    std::shared_ptr<FakeActivationPolicy> policy = std::make_shared<FakeActivationPolicy>();
    // Declared before notch, whose callback reads it: members are initialised in this order.
    bool notchAvailable = true;
    std::shared_ptr<LivingNotchAvailability> notch =
        std::make_shared<LivingNotchAvailability>([this] { return notchAvailable; });
    // Empty until a test sets it, and the dialog then returns no folder.
    std::optional<QString> nextFolder;
    std::optional<QString> nextDesktopFile;
    int folderDialogs = 0;
    QList<Confirmation> asked;
    bool confirms = true;
    bool sendsKeys = true;
    bool capturesScreen = true;
    int liveRefreshes = 0;
    SettingsServices services;

    explicit SettingsFixture(CoordinatorFixture::Options options = {}) : coordinator(options)
    {
        // Starts from the coordinator's own services, so whatever is not replaced below stays as
        // the coordinator set it up. Assigning this later would undo the replacements.
        services = coordinator->settingsServices();
        services.loginItem = login;
        services.runningApps = running;
        services.activationPolicy = policy;
        services.livingNotch = notch;
        services.canSendKeys = [this] { return sendsKeys; };
        services.canCaptureScreen = [this] { return capturesScreen; };
        services.chooseFolder = [this](QWidget*) {
            ++folderDialogs;
            return nextFolder;
        };
        services.chooseDesktopFile = [this](QWidget*) { return nextDesktopFile; };
        services.confirm = [this](QWidget*, const Confirmation& confirmation) {
            // Recorded before the answer, so a declined question is listed as well.
            asked << confirmation;
            return confirms;
        };
        services.refreshLiveActivity = [this] { ++liveRefreshes; };
        services.ownProcessId = 4242;
        services.version = QStringLiteral("1.4.0");
    }

    AppCoordinator& app() { return *coordinator.coordinator; }
};

} // namespace pindle::testing
