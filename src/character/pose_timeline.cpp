/*
 * Lays steps end to end as segments on a time axis, answers lookups by time, and moves a play
 * position along that axis. fromSteps works out every start and starting pose once, so the lookups
 * only have to find the segment for a time and, for a pose, blend within it.
 * TimelinePlayer::advance changes just the position and the playing flag, never the segments.
 */
#include "character/pose_timeline.h"

#include <algorithm>
#include <cmath>

namespace pindle {

PoseTimeline PoseTimeline::fromSteps(const std::vector<ChoreographyStep>& steps, const CharacterPose& startPose)
{
    PoseTimeline timeline;
    timeline.startPose = startPose;
    CharacterPose pose = startPose;
    double t = 0;
    timeline.segments.reserve(steps.size());
    for (const ChoreographyStep& step : steps) {
        // Infinite durations would make every later start infinite too.
        const double d = (step.duration > 0 && std::isfinite(step.duration)) ? step.duration : 0;
        timeline.segments.push_back({step.phase, t, d, step.curve, pose, step.pose, step.arc, step.paper});
        t += d;
        // progress(d, d) is where the curve really stands at its end: 1 for a Bézier curve or a
        // zero-length step, perhaps a little off 1 for a spring.
        pose = pose.blend(step.pose, step.arc, step.curve.progress(d, d));
    }
    timeline.duration = t;
    return timeline;
}

std::size_t PoseTimeline::segmentIndex(double time) const
{
    // Going backwards lets the later segment win a tie: with starts 0, 2 and 2, time 2 gives index
    // 2. A negative or NaN time matches nothing and falls through to 0.
    for (std::size_t i = segments.size(); i-- > 0;) {
        if (segments[i].start <= time)
            return i;
    }
    return 0;
}

CharacterPose PoseTimeline::pose(double time) const
{
    if (segments.empty())
        return startPose;
    const std::size_t i = segmentIndex(time);
    const Segment& s = segments[i];
    // Past the end the last target is given exactly, even if a spring has not settled on it.
    if (i + 1 == segments.size() && time >= s.start + s.duration)
        return s.to;
    return s.from.blend(s.to, s.arc, s.curve.progress(time - s.start, s.duration));
}

std::optional<CharacterPhase> PoseTimeline::phase(double time) const
{
    if (segments.empty())
        return std::nullopt;
    return segments[segmentIndex(time)].phase;
}

std::optional<std::pair<PaperStage, std::size_t>> PoseTimeline::paperCue(double time) const
{
    if (segments.empty())
        return std::nullopt;
    // Segments without a paper stage inherit the nearest earlier one.
    for (std::size_t i = segmentIndex(time) + 1; i-- > 0;) {
        if (segments[i].paper)
            return std::make_pair(*segments[i].paper, i);
    }
    return std::nullopt;
}

bool TimelinePlayer::advance(double dt)
{
    if (!isPlaying)
        return false;
    // A NaN or negative step never moves the player backwards.
    double step = (dt > 0 ? dt : 0) * speed;
    // Catches a negative speed, and the NaN from multiplying 0 by infinity.
    if (!(step >= 0))
        step = 0;
    // An infinite step goes to the end, as fmod of infinity would give NaN.
    const double next = std::isfinite(step) ? time + step : timeline.duration;
    if (next >= timeline.duration) {
        if (loops && timeline.duration > 0) {
            // The overshoot is kept: a position of 5 in a timeline of 2 becomes 1. A looping
            // player keeps playing and does not report an end here.
            time = std::fmod(next, timeline.duration);
            return false;
        }
        time = timeline.duration;
        isPlaying = false;
        return true;
    }
    time = next;
    return false;
}

} // namespace pindle
