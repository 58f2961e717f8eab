#pragma once

#include "character/choreography_step.h"

#include <optional>
#include <utility>
#include <vector>

namespace pindle {

// A list of steps laid end to end on a time axis: it answers, for any time,
// the pose, the phase and the paper stage in force.
struct PoseTimeline
{
    struct Segment
    {
        CharacterPhase phase = CharacterPhase::idling;
        double start = 0;
        double duration = 0;
        PoseCurve curve = PoseCurve::instant();
        CharacterPose from;
        CharacterPose to;
        std::optional<Vector2> arc;
        std::optional<PaperStage> paper;

        friend bool operator==(const Segment& a, const Segment& b)
        {
            return a.phase == b.phase && a.start == b.start && a.duration == b.duration && a.curve == b.curve
                   && a.from == b.from && a.to == b.to && a.arc == b.arc && a.paper == b.paper;
        }
    };

    std::vector<Segment> segments;
    CharacterPose startPose;
    double duration = 0;

    // Each step starts from the pose the previous one really reached, so a
    // spring's shortfall at its end is carried into the next step. Durations
    // of 0 or less (or NaN) count as 0.
    static PoseTimeline fromSteps(const std::vector<ChoreographyStep>& steps, const CharacterPose& startPose);

    CharacterPose pose(double time) const;
    std::optional<CharacterPhase> phase(double time) const;
    // The paper stage in force at `time` and the index of the segment that set it.
    std::optional<std::pair<PaperStage, std::size_t>> paperCue(double time) const;

    friend bool operator==(const PoseTimeline& a, const PoseTimeline& b)
    {
        return a.segments == b.segments && a.startPose == b.startPose && a.duration == b.duration;
    }

private:
    // The last segment starting at or before `time`, else the first.
    std::size_t segmentIndex(double time) const;
};

// A timeline with a play position.
struct TimelinePlayer
{
    PoseTimeline timeline;
    double time = 0;
    bool isPlaying = true;
    double speed = 1;
    bool loops = false;

    // Moves the position on by `dt` (never backwards); true when this call
    // reached the end.
    bool advance(double dt);

    friend bool operator==(const TimelinePlayer& a, const TimelinePlayer& b)
    {
        return a.timeline == b.timeline && a.time == b.time && a.isPlaying == b.isPlaying && a.speed == b.speed
               && a.loops == b.loops;
    }
};

} // namespace pindle
