/*
 * Turns a change of the notch's shape into timed steps and tells which frame shows at a given
 * moment. makeSteps() plans the way from the current frame to the target, and alarmShake() builds
 * the shaking from steps of the same kind. make() lays such a list end to end as segments, and
 * sample() finds the segment for a time, in seconds from the timeline's start, and blends between
 * its two frames.
 */
#include "workspace/notch_workspace_frame.h"

#include <algorithm>
#include <cmath>

namespace pindle {

namespace {

// Moves smaller than these are no moves.
constexpr double sizeTolerance = 0.5;
constexpr double amountTolerance = 0.001;

// Progress is not clamped, so a spring's overshoot carries through: from 100 to 200 at 1.1 gives
// 210.
double lerp(double from, double to, double progress)
{
    return from + progress * (to - from);
}

bool isHover(const NotchWorkspaceContent& content)
{
    const NotchWorkspaceNotice* notice = content.notice();
    return notice && notice->kind() == NotchWorkspaceNotice::Kind::hover;
}

NotchWorkspaceStep stepTo(const NotchWorkspaceFrame& frame, double duration, PoseCurve curve)
{
    NotchWorkspaceStep step;
    step.frame = frame;
    step.duration = duration;
    step.curve = curve;
    return step;
}

} // namespace

NotchWorkspaceFrame NotchWorkspaceTimeline::Segment::sample(double t) const
{
    const double elapsed = t - start;
    const NotchWorkspaceFrame& to = step.frame;
    double progress = step.curve.progress(elapsed, step.duration);
    // Cuts off the overshoot, so a collapse does not dip below the resting size. A width with its
    // own stretch progress, computed next, is not capped.
    if (step.lands)
        progress = std::min(1.0, progress);
    // The width runs on a shorter duration than the height: with a stretch of 0.18, a step of 0.42
    // s has its width timed over about 0.34 s.
    const double widthProgress =
        step.stretch > 0 ? step.curve.progress(elapsed, step.duration * (1 - step.stretch)) : progress;

    NotchWorkspaceFrame frame;
    frame.size = QSizeF(lerp(from.size.width(), to.size.width(), widthProgress),
                        lerp(from.size.height(), to.size.height(), progress));
    frame.content = lerp(from.content, to.content, progress);
    frame.arrival = lerp(from.arrival, to.arrival, progress);
    frame.shake = lerp(from.shake, to.shake, progress);
    // What is shown cannot be blended, so it switches as soon as the step makes progress.
    frame.shows = progress > 0 ? to.shows : from.shows;
    return frame;
}

NotchWorkspaceTimeline NotchWorkspaceTimeline::make(const NotchWorkspaceSteps& steps, const NotchWorkspaceFrame& start)
{
    NotchWorkspaceTimeline timeline;
    timeline.startFrame = start;
    timeline.segments.reserve(steps.size());
    double t = 0;
    NotchWorkspaceFrame from = start;
    for (const NotchWorkspaceStep& step : steps) {
        Segment segment{t, step, from};
        // The settle time belongs to the segment, so the next one waits for the spring: an expand
        // takes 0.42 + 0.21 = 0.63 s.
        const double length = step.duration + step.settle;
        // The next move starts from where this one really is at its end.
        from = segment.sample(t + length);
        timeline.segments.append(std::move(segment));
        t += length;
    }
    timeline.duration = t;
    return timeline;
}

NotchWorkspaceFrame NotchWorkspaceTimeline::sample(double t) const
{
    // The last segment that has started (of several starting together, the
    // last of them).
    const auto after = std::upper_bound(segments.cbegin(), segments.cend(), t,
                                        [](double time, const Segment& segment) { return time < segment.start; });
    // Nothing has started yet: the timeline has no segments or t is negative.
    if (after == segments.cbegin())
        return startFrame;
    const Segment& segment = *(after - 1);
    // Past the end the exact target is returned, so no remainder of a spring's swing stays in the
    // final frame.
    if (after == segments.cend() && t >= segment.start + segment.step.duration + segment.step.settle)
        return segment.step.frame;
    return segment.sample(t);
}

// Plans up to four steps in a fixed order: fade the old content out, swap what is shown, move the
// size or the content, play the entrance. `cur` follows the planned frame, so each decision
// compares with what earlier steps leave behind. The list is empty when none of these is needed.
QList<NotchWorkspaceStep> NotchWorkspaceStep::makeSteps(const NotchWorkspaceFrame& current,
                                                        const NotchWorkspaceFrame& target, NotchWorkspaceState state,
                                                        bool arrives, const NotchWorkspaceTiming& timing,
                                                        bool reduceMotion)
{
    QList<NotchWorkspaceStep> steps;
    NotchWorkspaceFrame cur = current;
    const bool same = cur.shows == target.shows;
    const std::optional<NotchWorkspaceTab> fromTab = cur.shows.tab();
    const std::optional<NotchWorkspaceTab> toTab = target.shows.tab();
    const bool tabSwitch = fromTab && toTab && *fromTab != *toTab;

    // What is shown: the old content goes, then the frame swaps what it shows.
    if (tabSwitch || !same || arrives) {
        // A switch between tabs skips this fade and keeps its content amount; content that is
        // already invisible needs no fade either.
        if (!tabSwitch && !same && cur.content > amountTolerance) {
            NotchWorkspaceFrame faded = cur;
            faded.content = 0;
            steps.append(
                stepTo(faded, reduceMotion ? timing.reducedMotion * 0.5 : timing.contentOut, PoseCurve::easeOut()));
            cur = faded;
        }
        NotchWorkspaceFrame swapped = cur;
        swapped.shows = target.shows;
        // New content starts invisible and comes in with the move below.
        if (!same && !tabSwitch)
            swapped.content = 0;
        if (arrives)
            swapped.arrival = 0;
        steps.append(stepTo(swapped, 0, PoseCurve::instant()));
        cur = swapped;
    }

    // The entrance is played last: until then the content keeps its arrival.
    NotchWorkspaceFrame toward = target;
    toward.arrival = cur.arrival;

    const double widthChange = target.size.width() - cur.size.width();
    const double heightChange = target.size.height() - cur.size.height();
    // A size move also carries the content amount to its target; the separate fade below is for
    // content that changes while the size stays.
    if (std::abs(widthChange) > sizeTolerance || std::abs(heightChange) > sizeTolerance) {
        NotchWorkspaceStep step = stepTo(toward, 0, PoseCurve::instant());
        if (reduceMotion) {
            step.duration = timing.reducedMotion;
            step.curve = PoseCurve::easeInOut();
        } else if (tabSwitch) {
            step.duration = timing.tabSwitch;
            step.curve = PoseCurve::spring(timing.tabSwitchBounce);
            step.settle = timing.settle * timing.tabSwitch;
        } else if (state == NotchWorkspaceState::resting) {
            step.duration = timing.collapse;
            step.curve = PoseCurve::spring(timing.landBounce);
            step.lands = true;
        } else if (widthChange > sizeTolerance || heightChange > sizeTolerance) {
            // Growth in either direction counts, so 400×200 to 380×260 is a grow although it gets
            // narrower.
            if (state == NotchWorkspaceState::expanded) {
                step.duration = timing.expand;
                step.curve = PoseCurve::spring(timing.expandBounce);
            } else {
                step.duration = timing.compact;
                step.curve = PoseCurve::spring(isHover(target.shows) ? timing.hoverBounce : timing.compactBounce);
            }
            step.settle = timing.settle * step.duration;
            step.stretch = timing.stretch;
        } else {
            // Getting smaller without going to rest, as from expanded to compact, lands without
            // overshoot.
            step.duration = timing.refit;
            step.curve = PoseCurve::spring(timing.landBounce);
            step.lands = true;
        }
        steps.append(step);
    } else if (std::abs(toward.content - cur.content) > amountTolerance) {
        steps.append(stepTo(toward, reduceMotion ? timing.reducedMotion : timing.contentIn, PoseCurve::easeOut()));
    }

    // Left over when the content arrives anew or its last entrance was cut short.
    if (std::abs(toward.arrival - target.arrival) > amountTolerance) {
        NotchWorkspaceStep step = stepTo(target, timing.reducedMotion, PoseCurve::easeInOut());
        if (!reduceMotion) {
            step.duration = timing.arrival;
            step.curve = PoseCurve::spring(timing.arrivalBounce);
            step.settle = timing.settle * timing.arrival;
        }
        steps.append(step);
    }
    return steps;
}

// Each cycle is a burst of swings and a rest: by the standard timing 10 × 0.045 + 0.9 = 1.35 s, so
// 12 cycles last 16.2 s.
QList<NotchWorkspaceStep> NotchWorkspaceStep::alarmShake(const NotchWorkspaceFrame& frame,
                                                         const NotchWorkspaceTiming& timing, bool reduceMotion)
{
    QList<NotchWorkspaceStep> steps;
    const int cycles = timing.alarmBuzzes;
    // At least one swing, so that each cycle has a step to carry its buzz cue.
    const int swings = std::max(1, timing.alarmShakes);
    for (int cycle = 0; cycle < cycles; ++cycle) {
        if (reduceMotion) {
            // Standing still for as long as the swings would take keeps the buzzes at the same
            // rhythm.
            NotchWorkspaceStep still = stepTo(frame, timing.alarmShakeStep * swings, PoseCurve::instant());
            still.cue = NotchWorkspaceCue::buzz;
            steps.append(still);
        } else {
            for (int i = 0; i < swings; ++i) {
                // The swings alternate sides and die down: with 10 swings of 3 points the offsets
                // run 3, -2.7, 2.4 and so on to 0.6, and the last is 0, which brings the shape
                // back to the centre before the rest.
                double offset = 0;
                if (i == 0)
                    offset = swings == 1 ? 0 : timing.alarmShake;
                else if (i < swings - 1)
                    offset = (1 - double(i) / swings) * timing.alarmShake * (i % 2 == 1 ? -1 : 1);
                NotchWorkspaceFrame swung = frame;
                swung.shake = offset;
                NotchWorkspaceStep swing = stepTo(swung, timing.alarmShakeStep, PoseCurve::easeInOut());
                if (i == 0)
                    swing.cue = NotchWorkspaceCue::buzz;
                steps.append(swing);
            }
        }
        steps.append(stepTo(frame, timing.alarmRest, PoseCurve::instant()));
    }
    return steps;
}

} // namespace pindle
