#pragma once

#include "character/animation_priority.h"
#include "character/choreography_timing.h"
#include "character/frame_clock.h"
#include "character/paper_transition.h"
#include "character/pose_timeline.h"
#include "platform/scheduler.h"

#include <QObject>

#include <functional>
#include <optional>
#include <vector>

namespace pindle {

// The mascot's animation state and its engine. It plays one pose timeline at
// a time (with a priority and an optional completion) and, on each frame of
// its clock, advances the timeline, eases the eyes toward the pointer, runs
// the idle blink and lets a carry lean decay. Every published value signals
// only when it changed. The clock runs only while something moves.
// Main thread only.
class CharacterAnimator : public QObject
{
    Q_OBJECT
public:
    // A uniform random number in [low, high], for the time to the next blink.
    using RandomSource = std::function<double(double low, double high)>;
    using Completion = std::function<void(bool finished)>;

    CharacterAnimator(const CharacterPose& pose, FrameClock& clock, Scheduler& scheduler,
                      const IdleAnimationTiming& idleTiming = IdleAnimationTiming::standard(),
                      RandomSource random = {}, QObject* parent = nullptr);
    ~CharacterAnimator() override;

    // Published values.
    const CharacterPose& pose() const { return pose_; }
    CharacterPhase phase() const { return phase_; }
    PaperStage paperStage() const { return paperStage_; }
    // The paper stage change in motion, present until it settles.
    const std::optional<PaperTransition>& paperTransition() const { return paperTransition_; }
    Vector2 pointerGaze() const { return pointerGaze_; }
    const std::optional<TimelinePlayer>& player() const { return player_; }
    std::optional<AnimationPriority> priority() const { return priority_; }
    bool blinksWhenIdle() const { return blinksWhenIdle_; }
    void setBlinksWhenIdle(bool on);

    const IdleAnimationTiming& idleTiming() const { return idleTiming_; }
    const CharacterPose& basePose() const { return basePose_; }
    Vector2 targetPointerGaze() const { return targetPointerGaze_; }
    const CarrySway& sway() const { return sway_; }
    Vector2 carryVelocity() const { return carryVelocity_; }
    // The owner sets the velocity while the mascot is dragged; the animator
    // lets it decay by itself.
    void setCarryVelocity(Vector2 velocity);
    // True while the idle blink loop waits for its next blink.
    bool isBlinkLoopWaiting() const { return blinkTask_.isPending(); }

    // Replaces whatever runs (its completion is told false) and plays the
    // steps from `startPose`, or from the base pose.
    void play(const std::vector<ChoreographyStep>& steps, AnimationPriority priority,
              std::optional<CharacterPose> startPose = std::nullopt, Completion completion = {});
    void cancelTimeline();
    // Jumps to a pose without animation and without starting the clock.
    void snapToPose(const CharacterPose& pose, CharacterPhase phase, std::optional<PaperStage> paperStage = std::nullopt);
    // Cancels everything, stops blinking and the clock.
    void stopAll();
    // Where the eyes should look; each component is rounded to a tenth.
    void setPointerTarget(Vector2 target);

    // For owners that drive the base pose or the player themselves (the
    // living notch follows its own notch animation this way); they then
    // apply the player's frame and update the shown pose.
    void setBasePose(const CharacterPose& pose) { basePose_ = pose; }
    void setPlayer(std::optional<TimelinePlayer> player);
    void applyTimelineFrame(bool animatePaper);
    void updateDisplayedPose();
    // Starts the clock if it is stopped (the first interval counts as 1/60 s).
    void wakeClock();

    // One frame at time `seconds`: called by the clock.
    void frame(double seconds);
    // Whether anything still needs frames.
    bool needsFrames() const;

Q_SIGNALS:
    void poseChanged();
    void phaseChanged();
    void paperStageChanged();
    void paperTransitionChanged();
    void pointerGazeChanged();
    void playerChanged();
    void priorityChanged();
    void blinksWhenIdleChanged();

private:
    void setPose(const CharacterPose& pose);
    void setPhase(CharacterPhase phase);
    void setPaperStage(PaperStage stage);
    void setPaperTransition(std::optional<PaperTransition> transition);
    void setPointerGaze(Vector2 gaze);
    void setPriority(std::optional<AnimationPriority> priority);
    void stepGaze(double dt);
    void stepBlink(double time);
    void stepCarry(double dt);
    void restartBlinkLoop();
    void scheduleBlink();
    bool mayBlink() const;

    CharacterPose pose_;
    CharacterPhase phase_ = CharacterPhase::sleeping;
    PaperStage paperStage_ = PaperStage::hidden;
    std::optional<PaperTransition> paperTransition_;
    Vector2 pointerGaze_;
    std::optional<TimelinePlayer> player_;
    std::optional<AnimationPriority> priority_;
    bool blinksWhenIdle_ = false;
    IdleAnimationTiming idleTiming_;
    FrameClock& clock_;
    Scheduler& scheduler_;
    RandomSource random_;
    CharacterPose basePose_;
    Completion completion_;
    PaperStage paperBeforeTimeline_ = PaperStage::hidden;
    std::optional<double> lastFrameTime_;
    Vector2 targetPointerGaze_;
    bool blinkRequested_ = false;
    std::optional<double> blinkStart_;
    double blinkAmount_ = 0;
    WaitHandle blinkTask_;
    CarrySway sway_;
    Vector2 carryVelocity_;
};

} // namespace pindle
