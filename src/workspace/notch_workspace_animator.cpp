/*
 * Moves a workspace frame along a timeline on the ticks of a frame clock. play() builds the
 * timeline from the current frame; a tick advances the time, fires the cues reached, then
 * publishes a sampled frame, and at the end stops and reports settling. Callbacks may restart or
 * stop playback, so tick() compares generation_ after they return.
 */
#include "workspace/notch_workspace_animator.h"

#include "character/frame_clock.h"

#include <QPointer>

#include <algorithm>

namespace pindle {

NotchWorkspaceAnimator::NotchWorkspaceAnimator(const NotchWorkspaceFrame& frame, FrameClock& clock, QObject* parent)
    : QObject(parent), frame_(frame), clock_(clock)
{
    clock_.onFrame = [self = QPointer<NotchWorkspaceAnimator>(this)](double now) {
        if (self)
            self->clockTick(now);
    };
}

NotchWorkspaceAnimator::~NotchWorkspaceAnimator()
{
    // The clock is held by reference and not owned here, so it is stopped and its callback removed
    // before this object goes.
    clock_.stop();
    clock_.onFrame = nullptr;
}

void NotchWorkspaceAnimator::setFrame(const NotchWorkspaceFrame& frame)
{
    if (frame == frame_)
        return;
    frame_ = frame;
    Q_EMIT frameChanged();
}

void NotchWorkspaceAnimator::setSpeed(double speed)
{
    if (speed == speed_)
        return;
    speed_ = speed;
    Q_EMIT speedChanged();
}

void NotchWorkspaceAnimator::setPlaying(bool playing)
{
    if (playing == isPlaying_)
        return;
    isPlaying_ = playing;
    Q_EMIT isPlayingChanged();
}

void NotchWorkspaceAnimator::play(const NotchWorkspaceSteps& steps)
{
    timeline_ = NotchWorkspaceTimeline::make(steps, frame_);
    time_ = 0;
    nextCue_ = 0;
    // Counted from now: the first frame already moves.
    lastFrameTime_ = clock_.currentTime();
    firstTick_ = lastFrameTime_.has_value();
    ++generation_;
    setPlaying(true);
    tick(0);
    // tick(0) may already have finished a timeline of zero length, or a cue may have stopped it;
    // the clock then stays off.
    if (isPlaying_)
        clock_.start();
}

void NotchWorkspaceAnimator::stop()
{
    clock_.stop();
    timeline_.reset();
    ++generation_;
    setPlaying(false);
}

void NotchWorkspaceAnimator::tick(double elapsed)
{
    if (!timeline_)
        return;
    const quint64 generation = generation_;
    // Capped at the duration, so the last sample falls exactly on the end.
    time_ = std::min(timeline_->duration, time_ + elapsed);
    while (nextCue_ < timeline_->segments.size() && timeline_->segments[nextCue_].start <= time_) {
        const std::optional<NotchWorkspaceCue> cue = timeline_->segments[nextCue_].step.cue;
        // Counted before the callback runs, so a nested tick cannot fire the same cue again.
        ++nextCue_;
        if (!cue || !onCue)
            continue;
        onCue(*cue);
        // A cue that played something new has published that frame itself;
        // one that stopped leaves the frame where it is.
        if (generation != generation_)
            return;
    }
    setFrame(timeline_->sample(time_));
    if (generation != generation_)
        return; // an observer of the frame moved on to something else
    if (time_ >= timeline_->duration) {
        // Stopped first, so onSettled may call play() without this stop ending the new timeline.
        stop();
        if (onSettled)
            onSettled();
    }
}

void NotchWorkspaceAnimator::clockTick(double now)
{
    double elapsed = 0;
    // With a longestFrame of 0.1, a gap of 0.5 s counts as 0.1, and a clock that went backwards
    // counts as 0.
    if (lastFrameTime_)
        elapsed = std::clamp(now - *lastFrameTime_, 0.0, longestFrame);
    if (firstTick_)
        elapsed = std::max(elapsed, firstFrameSeconds);
    firstTick_ = false;
    lastFrameTime_ = now;
    tick(elapsed * speed_);
}

} // namespace pindle
