/*
 * Gives a living notch the presence a test chooses and passes its workspace requests to a
 * workspace fixture. setPresence() stores the value before it runs the observer's callback, so
 * notchPresence() already answers with the new one. The fixture is held by reference and must
 * outlive this object.
 */
#pragma once

#include "livingnotch/living_notch_companion.h"
#include "support/notch_workspace_fixture.h"

#include <functional>

namespace pindle::testing {

// The companion as the living notch sees it, over a workspace fixture: its
// presence is set by the test, and opening the workspace opens the clipboard
// tab.
class FakeLivingNotchCompanion final : public LivingNotchCompanion
{
public:
    explicit FakeLivingNotchCompanion(NotchWorkspaceFixture& workspace) : workspace_(workspace) {}

    LivingNotchPresence presence{LivingNotchMode::asleep, false};
    bool active = false;
    LivingNotchController* notch = nullptr;
    int expands = 0;

    void setPresence(LivingNotchPresence value)
    {
        presence = value;
        if (changed_)
            changed_();
    }

    LivingNotchPresence notchPresence() const override { return presence; }
    QMetaObject::Connection observePresence(QObject*, std::function<void()> changed) override
    {
        // One callback is kept, and a second observer replaces the first. The returned connection
        // is empty, so disconnecting it stops nothing, and whatever the callback captures must
        // outlive later setPresence() calls.
        changed_ = std::move(changed);
        return {};
    }
    // The fixture's controller must exist by the time this is called.
    NotchWorkspaceController& notchWorkspace() override { return *workspace_.c; }
    FileShelfPaperModel* fileShelf() const override { return workspace_.shelf.get(); }
    void expandNotchWorkspace() override
    {
        ++expands;
        workspace_.model().expandToTab(NotchWorkspaceTab::clipboard);
    }
    uint32_t companionWindowId() const override { return 0; }
    bool isQuickAnnotateActive() const override { return false; }
    void setLivingNotchActive(bool value) override { active = value; }
    void setLivingNotch(LivingNotchController* value) override { notch = value; }

private:
    NotchWorkspaceFixture& workspace_;
    std::function<void()> changed_;
};

} // namespace pindle::testing
