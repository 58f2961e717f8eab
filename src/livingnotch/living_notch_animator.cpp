/*
 * Lays a list of steps end to end in time and plays them from frame-clock ticks, turning elapsed
 * seconds into an interpolated frame. play() builds a timeline from the frame on screen; each
 * clock tick goes through clockTick(), which limits and scales the elapsed time, to tick(), which
 * fires the cues reached, samples the timeline and publishes the frame. A cue's handler may stop
 * or replace playback in the middle of a tick, so tick() reads from its own copy.
 */
#include "livingnotch/living_notch_animator.h"

#include "character/frame_clock.h"

#include <algorithm>

namespace pindle {

namespace {

LivingNotchFrame between(const LivingNotchFrame& from, const LivingNotchFrame& to, double p)
{
    const auto mix = [p](double a, double b) { return a + (b - a) * p; };
    return {mix(from.pocket, to.pocket), mix(from.paper, to.paper), mix(from.paperOpacity, to.paperOpacity),
            mix(from.width, to.width)};
}

// A stalled frame (a busy main thread, a suspended machine) counts as one
// short step rather than a jump to the end.
constexpr double longestFrame = 0.1;

} // namespace

LivingNotchTimeline::LivingNotchTimeline(const std::vector<LivingNotchStep>& steps, const LivingNotchFrame& start)
    : startFrame(start)
{
    double time = 0;
    LivingNotchFrame from = start;
    segments.reserve(steps.size());
    for (const LivingNotchStep& step : steps) {
        // `time` is the sum of the durations before this step: steps of 0.2 s and 0.3 s start at 0
        // and 0.2, and the whole lasts 0.5.
        segments.push_back({time, step, from});
        // A spring need not be exactly at its end when its time is up.
        from = between(from, step.frame, step.curve.progress(step.duration, step.duration));
        time += step.duration;
    }
    duration = time;
}

LivingNotchFrame LivingNotchTimeline::sample(double time) const
{
    // Searched from the back, so where an instant step and its successor share a start time, the
    // successor is the one sampled.
    const auto it = std::find_if(segments.crbegin(), segments.crend(),
                                 [time](const Segment& segment) { return segment.start <= time; });
    if (it == segments.crend())
        return startFrame;
    if (it == segments.crbegin() && time >= it->start + it->step.duration)
        return it->step.frame;
    return between(it->from, it->step.frame, it->step.curve.progress(time - it->start, it->step.duration));
}

LivingNotchAnimator::LivingNotchAnimator(FrameClock& clock, QObject* parent) : QObject(parent), clock_(clock)
{
    clock_.onFrame = [this](double now) { clockTick(now); };
}

LivingNotchAnimator::~LivingNotchAnimator()
{
    clock_.stop();
    clock_.onFrame = nullptr;
}

void LivingNotchAnimator::setSpeed(double speed)
{
    speed_ = speed;
}

void LivingNotchAnimator::play(const std::vector<LivingNotchStep>& steps, LivingNotchStage stage)
{
    timeline_.emplace(steps, frame_);
    setStage(stage);
    time_ = 0;
    nextCue_ = 0;
    // Counted from now: the first frame already moves.
    lastFrameTime_ = clock_.currentTime();
    firstTick_ = lastFrameTime_.has_value();
    setPlaying(true);
    tick(0);
    // Over after its first tick (nothing, or only instant steps): no clock.
    if (playing_)
        clock_.start();
}

void LivingNotchAnimator::jump(LivingNotchStage stage, const LivingNotchFrame& frame)
{
    stop();
    setFrame(frame);
    setStage(stage);
}

void LivingNotchAnimator::stop()
{
    clock_.stop();
    timeline_.reset();
    setPlaying(false);
}

void LivingNotchAnimator::clockTick(double now)
{
    double elapsed = 0;
    if (lastFrameTime_)
        elapsed = std::clamp(now - *lastFrameTime_, 0.0, longestFrame);
    // A first clock time equal to the one play() stored would give no elapsed time; this floor
    // makes the first frame move anyway.
    if (firstTick_)
        elapsed = std::max(elapsed, firstFrameSeconds);
    firstTick_ = false;
    lastFrameTime_ = now;
    tick(elapsed * speed_);
}

void LivingNotchAnimator::tick(double elapsed)
{
    if (!timeline_)
        return;
    // A copy, because a cue's handler can reset or replace timeline_ while its segments are still
    // being read here.
    const LivingNotchTimeline played = *timeline_;
    time_ = std::min(played.duration, time_ + elapsed);
    while (nextCue_ < played.segments.size() && time_ >= played.segments[nextCue_].start) {
        const std::optional<LivingNotchCue> cue = played.segments[nextCue_].step.cue;
        // Moved on before the handler runs: a tick made inside it does not announce the cue again,
        // and a play() inside it keeps the nextCue_ it has just reset.
        ++nextCue_;
        if (cue && onCue)
            onCue(*cue);
        // The cue's owner may have stopped playback or played something new.
        if (!timeline_ || *timeline_ != played)
            return;
    }
    setFrame(played.sample(time_));
    if (time_ >= played.duration)
        stop();
    if (onAdvance)
        onAdvance(time_);
}

void LivingNotchAnimator::setFrame(const LivingNotchFrame& frame)
{
    if (frame == frame_)
        return;
    frame_ = frame;
    Q_EMIT frameChanged();
}

void LivingNotchAnimator::setStage(LivingNotchStage stage)
{
    if (stage == stage_)
        return;
    stage_ = stage;
    Q_EMIT stageChanged();
}

void LivingNotchAnimator::setPlaying(bool playing)
{
    if (playing == playing_)
        return;
    playing_ = playing;
    Q_EMIT playingChanged();
}

} // namespace pindle
