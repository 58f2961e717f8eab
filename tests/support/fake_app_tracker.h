#pragma once

#include "clipboard/frontmost_app_tracking.h"

namespace pindle::testing {

// Apps in front as the test says; seen() follows the tracker's rules, with
// ownProcessId as our own.
class FakeAppTracker final : public FrontmostAppTracking
{
public:
    // An app with that identifier and name; its window class is the
    // identifier unless given.
    static ActiveApplication app(const QString& identifier, const QString& name = {}, qint64 processId = 0,
                                 const QString& wmClass = {}, const QString& wmInstance = {});

    // The app comes to the front: noted at once while following.
    void activate(const ActiveApplication& application);

    void start() override { following = true; }
    void stop() override;
    ActiveApplication frontmost() override { return front; }
    void note(const ActiveApplication& application) override { seen_.note(application); }
    const QList<ActiveApplication>& seen() const override { return seen_.apps(); }
    void keepLatest() override { seen_.keepLatest(); }
    std::optional<ActiveApplication> lastOtherApp() override { return lastOther; }

    static constexpr qint64 ownProcessId = 4242;
    bool following = false;
    ActiveApplication front;
    std::optional<ActiveApplication> lastOther;

private:
    RecentApps seen_{ownProcessId};
};

} // namespace pindle::testing
