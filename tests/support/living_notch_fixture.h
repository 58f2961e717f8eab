#pragma once

#include "livingnotch/living_notch_controller.h"
#include "support/fake_living_notch_companion.h"
#include "support/living_notch_environment.h"
#include "support/notch_workspace_fixture.h"

#include <functional>
#include <memory>

namespace pindle::testing {

// A started living notch with the drawn notch on, over a workspace fixture
// and a stand-in companion, in quiet surroundings that `adjust` may change.
struct LivingNotchFixture
{
    NotchWorkspaceFixture w;
    FakeLivingNotchCompanion companion{w};
    std::unique_ptr<LivingNotchController> notch;

    using Adjust = std::function<void(LivingNotchController::Environment&, NotchWorkspaceFixture&)>;

    explicit LivingNotchFixture(const Adjust& adjust = {})
    {
        LivingNotchController::Environment environment = quietNotchEnvironment();
        if (adjust)
            adjust(environment, w);
        w.settings.setVirtualNotchEnabled(true);
        notch = std::make_unique<LivingNotchController>(companion, w.settings, w.scheduler, std::move(environment));
        notch->start();
    }

    LivingNotchController::Surface& surface() { return *notch->surfaces().front(); }
};

} // namespace pindle::testing
