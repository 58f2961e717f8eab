#pragma once

#include "character/character_phase.h"
#include "character/character_pose.h"
#include "character/pose_curve.h"

#include <optional>

namespace pindle {

// One movement of a choreography: where to go, how long it takes and how it
// eases; optionally the paper stage it sets and a control point that bends
// the path of the offset.
struct ChoreographyStep
{
    CharacterPhase phase = CharacterPhase::idling;
    CharacterPose pose;
    double duration = 0;
    PoseCurve curve = PoseCurve::easeInOut();
    std::optional<PaperStage> paper;
    std::optional<Vector2> arc;

    friend bool operator==(const ChoreographyStep& a, const ChoreographyStep& b)
    {
        return a.phase == b.phase && a.pose == b.pose && a.duration == b.duration && a.curve == b.curve
               && a.paper == b.paper && a.arc == b.arc;
    }
};

} // namespace pindle
