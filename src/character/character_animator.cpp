/*
 * Turns the ticks of the frame clock into the pose the mascot shows. play() builds a timeline from
 * the base pose and wakes the clock; frame() then advances the paper and the timeline, steps the
 * gaze, the blink and the carry lean, and publishes the result. basePose_ holds the timeline's
 * pose alone, while pose_ is basePose_ with blink and lean laid on top, so these overlays don't
 * feed back into the timeline. The clock stops when needsFrames() is false, so code that starts a
 * motion has to call wakeClock().
 */
#include "character/character_animator.h"

#include <QPointer>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace pindle {

namespace {

// Cap on one frame's step, in seconds: after a 2 s stall the animation moves on by 0.1 s instead
// of jumping.
constexpr double longestFrameInterval = 0.1;

double roundedToTenth(double value)
{
    // A broken pointer position looks straight ahead instead of leaving the
    // eyes chasing a NaN forever.
    if (!std::isfinite(value))
        return 0;
    // Coarse steps let setPointerTarget() drop tiny pointer moves: 0.42 and 0.44 both give 0.4.
    return std::round(value * 10) / 10;
}

} // namespace

CharacterAnimator::CharacterAnimator(const CharacterPose& pose, FrameClock& clock, Scheduler& scheduler,
                                     const IdleAnimationTiming& idleTiming, RandomSource random, QObject* parent)
    : QObject(parent), pose_(pose), idleTiming_(idleTiming), clock_(clock), scheduler_(scheduler),
      random_(std::move(random)), basePose_(pose)
{
    if (!random_) {
        random_ = [](double low, double high) {
            return low + QRandomGenerator::global()->generateDouble() * (high - low);
        };
    }
    // The clock can keep this callback after the animator is gone; the QPointer is null by then
    // and the tick does nothing.
    QPointer<CharacterAnimator> self(this);
    clock_.onFrame = [self](double seconds) {
        if (self)
            self->frame(seconds);
    };
}

CharacterAnimator::~CharacterAnimator() = default;

void CharacterAnimator::setPose(const CharacterPose& pose)
{
    if (pose == pose_)
        return;
    pose_ = pose;
    Q_EMIT poseChanged();
}

void CharacterAnimator::setPhase(CharacterPhase phase)
{
    if (phase == phase_)
        return;
    phase_ = phase;
    Q_EMIT phaseChanged();
}

void CharacterAnimator::setPaperStage(PaperStage stage)
{
    if (stage == paperStage_)
        return;
    paperStage_ = stage;
    Q_EMIT paperStageChanged();
}

void CharacterAnimator::setPaperTransition(std::optional<PaperTransition> transition)
{
    if (transition == paperTransition_)
        return;
    paperTransition_ = transition;
    Q_EMIT paperTransitionChanged();
}

void CharacterAnimator::setPointerGaze(Vector2 gaze)
{
    if (gaze == pointerGaze_)
        return;
    pointerGaze_ = gaze;
    Q_EMIT pointerGazeChanged();
}

void CharacterAnimator::setPlayer(std::optional<TimelinePlayer> player)
{
    // The cheap fields first: on a frame only the time changes.
    bool same = player.has_value() == player_.has_value();
    if (same && player) {
        same = player->time == player_->time && player->isPlaying == player_->isPlaying
               && player->speed == player_->speed && player->loops == player_->loops
               && player->timeline == player_->timeline;
    }
    if (same)
        return;
    player_ = std::move(player);
    Q_EMIT playerChanged();
}

void CharacterAnimator::setPriority(std::optional<AnimationPriority> priority)
{
    if (priority == priority_)
        return;
    priority_ = priority;
    Q_EMIT priorityChanged();
}

// Switching off cancels the pending wait, but a blink already under way still runs to its end.
void CharacterAnimator::setBlinksWhenIdle(bool on)
{
    if (on == blinksWhenIdle_)
        return;
    blinksWhenIdle_ = on;
    Q_EMIT blinksWhenIdleChanged();
    restartBlinkLoop();
}

// Only stores the velocity: the lean starts with the next frame, so with the clock stopped the
// owner also has to call wakeClock().
void CharacterAnimator::setCarryVelocity(Vector2 velocity)
{
    if (!std::isfinite(velocity.x) || !std::isfinite(velocity.y))
        velocity = {};
    carryVelocity_ = velocity;
}

// The old completion hears false before the new timeline is built. Without a startPose the new one
// begins at basePose_, wherever the old one had brought it, so the pose doesn't jump.
void CharacterAnimator::play(const std::vector<ChoreographyStep>& steps, AnimationPriority priority,
                             std::optional<CharacterPose> startPose, Completion completion)
{
    cancelTimeline();
    if (startPose)
        basePose_ = *startPose;
    TimelinePlayer player;
    player.timeline = PoseTimeline::fromSteps(steps, basePose_);
    // Speed carries over from the previous player; the floor keeps the division by speed in
    // applyTimelineFrame() away from zero.
    player.speed = player_ ? std::max(0.01, player_->speed) : 1.0;
    setPlayer(std::move(player));
    setPriority(priority);
    completion_ = std::move(completion);
    // Has to be taken before the first applyTimelineFrame(), which falls back to it when no paper
    // cue applies.
    paperBeforeTimeline_ = paperStage_;
    applyTimelineFrame(true);
    updateDisplayedPose();
    wakeClock();
}

void CharacterAnimator::cancelTimeline()
{
    if (player_ && player_->isPlaying) {
        TimelinePlayer stopped = *player_;
        stopped.isPlaying = false;
        setPlayer(std::move(stopped));
    }
    // Emptied before the call, so a completion that starts or cancels a timeline can't be told
    // twice.
    Completion taken = std::move(completion_);
    completion_ = nullptr;
    setPriority(std::nullopt);
    if (taken)
        taken(false);
}

void CharacterAnimator::snapToPose(const CharacterPose& pose, CharacterPhase phase, std::optional<PaperStage> paperStage)
{
    cancelTimeline();
    setPlayer(std::nullopt);
    basePose_ = pose;
    setPhase(phase);
    if (paperStage) {
        setPaperTransition(std::nullopt);
        setPaperStage(*paperStage);
    }
    updateDisplayedPose();
}

void CharacterAnimator::stopAll()
{
    cancelTimeline();
    setBlinksWhenIdle(false);
    blinkStart_.reset();
    blinkRequested_ = false;
    blinkAmount_ = 0;
    sway_ = {};
    carryVelocity_ = {};
    setPointerGaze(targetPointerGaze_);
    setPaperTransition(std::nullopt);
    updateDisplayedPose();
    clock_.stop();
}

void CharacterAnimator::setPointerTarget(Vector2 target)
{
    const Vector2 rounded{roundedToTenth(target.x), roundedToTenth(target.y)};
    if (rounded == targetPointerGaze_)
        return;
    targetPointerGaze_ = rounded;
    wakeClock();
}

void CharacterAnimator::wakeClock()
{
    if (clock_.isRunning())
        return;
    // Forgets the old time, or the pause would count as a frame of up to 0.1 s.
    lastFrameTime_.reset();
    clock_.start();
}

void CharacterAnimator::applyTimelineFrame(bool animatePaper)
{
    if (!player_)
        return;
    const PoseTimeline& timeline = player_->timeline;
    const double time = player_->time;
    basePose_ = timeline.pose(time);
    if (const auto phase = timeline.phase(time))
        setPhase(*phase);
    const auto cue = timeline.paperCue(time);
    const PaperStage wanted = cue ? cue->first : paperBeforeTimeline_;
    if (wanted == paperStage_)
        return;
    if (animatePaper && cue) {
        const PoseTimeline::Segment& segment = timeline.segments[cue->second];
        // The transition counts clock seconds, not timeline seconds: a 0.4 s segment at speed 2
        // takes 0.2 s.
        const double duration = segment.duration / player_->speed;
        PaperTransition transition{paperStage_, wanted, segment.curve, duration, lastFrameTime_.value_or(0), 0};
        if (segment.curve.kind() != PoseCurve::Kind::instant && duration > 0 && transition.settleTime() > 0) {
            // Transition first, so a slot on paperStageChanged already finds the motion that leads
            // there.
            setPaperTransition(transition);
            setPaperStage(wanted);
            return;
        }
    }
    setPaperTransition(std::nullopt);
    setPaperStage(wanted);
}

void CharacterAnimator::updateDisplayedPose()
{
    CharacterPose shown = basePose_;
    // The larger value wins, so an idle blink can't open eyes that the timeline holds shut.
    shown.blink = std::max(shown.blink, blinkAmount_);
    if (!sway_.isZero()) {
        shown.rotation += sway_.rotation;
        shown.bend += sway_.bend;
        shown.gaze = {std::clamp(basePose_.gaze.x + sway_.look.x, -1.0, 1.0),
                      std::clamp(basePose_.gaze.y + sway_.look.y, -1.0, 1.0)};
    }
    setPose(shown);
}

// Gaze and carry velocity approach their ends exponentially; stepGaze() and stepCarry() snap them
// there, or this would stay true and the clock would not stop.
bool CharacterAnimator::needsFrames() const
{
    return (player_ && player_->isPlaying) || blinkRequested_ || blinkStart_ || pointerGaze_ != targetPointerGaze_
           || carryVelocity_ != Vector2{} || !sway_.isZero() || paperTransition_;
}

void CharacterAnimator::frame(double seconds)
{
    double dt = firstFrameSeconds;
    if (std::isfinite(seconds)) {
        if (lastFrameTime_) {
            const double d = seconds - *lastFrameTime_;
            // A clock that went backwards gives 0, and the next frame counts from the new time.
            dt = d > 0 ? std::min(d, longestFrameInterval) : 0;
        }
        lastFrameTime_ = seconds;
    }

    // Runs before the timeline, so a transition that starts in this frame begins at elapsed 0.
    if (paperTransition_) {
        PaperTransition moved = *paperTransition_;
        moved.elapsed += dt;
        if (moved.isSettled())
            setPaperTransition(std::nullopt);
        else
            setPaperTransition(moved);
    }

    bool ended = false;
    if (player_ && player_->isPlaying) {
        TimelinePlayer advanced = *player_;
        ended = advanced.advance(dt);
        setPlayer(std::move(advanced));
        applyTimelineFrame(true);
    }

    stepGaze(dt);
    stepBlink(lastFrameTime_.value_or(0));
    stepCarry(dt);
    updateDisplayedPose();

    // The last pose is already published here. A completion may call play(); needsFrames() is
    // asked afterwards and keeps the clock running for it.
    if (ended) {
        Completion taken = std::move(completion_);
        completion_ = nullptr;
        setPriority(std::nullopt);
        if (taken)
            taken(true);
    }

    if (!needsFrames())
        clock_.stop();
}

void CharacterAnimator::stepGaze(double dt)
{
    if (pointerGaze_ == targetPointerGaze_)
        return;
    // Easing that doesn't depend on the frame rate: after gazeSmoothing seconds 1 - exp(-3), about
    // 95%, of the gap is closed.
    const double alpha = 1 - std::exp(-3 * dt / std::max(0.001, idleTiming_.gazeSmoothing));
    Vector2 gaze{pointerGaze_.x + (targetPointerGaze_.x - pointerGaze_.x) * alpha,
                 pointerGaze_.y + (targetPointerGaze_.y - pointerGaze_.y) * alpha};
    if (std::abs(targetPointerGaze_.x - gaze.x) <= 0.005 && std::abs(targetPointerGaze_.y - gaze.y) <= 0.005)
        gaze = targetPointerGaze_;
    setPointerGaze(gaze);
}

void CharacterAnimator::stepBlink(double time)
{
    if (blinkRequested_) {
        blinkRequested_ = false;
        // Starts at the frame's time, as the request comes from a timer outside the frame clock.
        blinkStart_ = time;
    } else if (!blinkStart_) {
        return;
    }
    // With, say, 0.1 to close, 0.05 to hold and 0.15 to open, e = 0.05 is closing, 0.12 is shut
    // and 0.2 is 0.05 into opening.
    const double e = time - *blinkStart_;
    const double c = idleTiming_.blinkClose;
    const double h = idleTiming_.blinkHold;
    const double o = idleTiming_.blinkOpen;
    // A clock that went backwards ends the blink rather than holding it.
    if (e >= c + h + o || e < 0 || std::isnan(e)) {
        blinkStart_.reset();
        blinkAmount_ = 0;
    } else if (e == 0) {
        blinkAmount_ = 0;
    } else if (e < c) {
        blinkAmount_ = PoseCurve::easeIn().progress(e, c);
    } else if (e < c + h) {
        blinkAmount_ = 1;
    } else {
        blinkAmount_ = 1 - PoseCurve::easeOut().progress(e - c - h, o);
    }
}

void CharacterAnimator::stepCarry(double dt)
{
    if (carryVelocity_ == Vector2{} && sway_.isZero())
        return;
    sway_.update(carryVelocity_, dt);
    // Decays to 37% in 0.08 s: a speed of 100 drops below 1, and so to zero, after about 0.37 s.
    carryVelocity_ = carryVelocity_ * std::exp(-dt / 0.08);
    if (std::abs(carryVelocity_.x) < 1 && std::abs(carryVelocity_.y) < 1)
        carryVelocity_ = {};
}

bool CharacterAnimator::mayBlink() const
{
    const CharacterPose& p = basePose_;
    return p.eyeOpenness >= 0.9 && p.eyeSize <= 1.05 && p.mouthOpen < 0.05 && p.blink == 0 && p.opacity > 0.5
           && !blinkStart_;
}

void CharacterAnimator::restartBlinkLoop()
{
    blinkTask_.cancel();
    if (blinksWhenIdle_)
        scheduleBlink();
}

void CharacterAnimator::scheduleBlink()
{
    const double low = idleTiming_.blinkIntervalMin;
    const double high = idleTiming_.blinkIntervalMax;
    double seconds = random_(low, high);
    // Never a busy loop, never a wait that overflows.
    if (!(seconds >= 0.05))
        seconds = 0.05;
    seconds = std::min(seconds, 86400.0);
    const auto delay = std::chrono::milliseconds(std::llround(seconds * 1000));
    // Reschedules even when the blink was skipped, so the loop lasts until blinkTask_ is
    // cancelled.
    blinkTask_ = scheduler_.after(delay, [this] {
        if (mayBlink()) {
            blinkRequested_ = true;
            wakeClock();
        }
        scheduleBlink();
    });
}

} // namespace pindle
