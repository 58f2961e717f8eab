#pragma once

namespace pindle {

// The durations (seconds), bounces, holds and magnitudes of the workspace's
// movements, shared by the model, the step builders and the views.
struct NotchWorkspaceTiming
{
    double expand = 0.42;
    double expandBounce = 0.22;
    double compact = 0.36;
    double compactBounce = 0.3;
    double hoverBounce = 0.45;
    double collapse = 0.34;
    double refit = 0.28;
    double landBounce = 0.1;
    double tabSwitch = 0.3;
    double tabSwitchBounce = 0.16;
    double tabPill = 0.38;
    double tabPillBounce = 0.3;
    double tabPillStretch = 0.3;
    double settle = 0.5;   // extra time a spring gets to come to rest, as a share of its duration
    double stretch = 0.18; // how much sooner the width arrives than the height
    double materializeBlur = 10;
    double materializeScale = 0.94;
    double contentOut = 0.1;
    double contentIn = 0.12;
    double arrival = 0.38;
    double arrivalBounce = 0.2;
    double noticeHold = 2.6;
    double failureHold = 2.2;
    double cancelHold = 1.2;
    double leaveHold = 1.0; // how long a notice stays once the pointer left it
    double reducedMotion = 0.2;
    double alarmShake = 3.0; // points
    double alarmShakeStep = 0.045;
    int alarmShakes = 10;
    double alarmRest = 0.9;
    int alarmBuzzes = 12;
    double agentTabDrift = 4.0;

    static const NotchWorkspaceTiming& standard();

    friend bool operator==(const NotchWorkspaceTiming&, const NotchWorkspaceTiming&) = default;
};

} // namespace pindle
