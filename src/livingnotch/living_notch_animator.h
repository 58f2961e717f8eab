#pragma once

#include "livingnotch/living_notch_step.h"

#include <QObject>

#include <functional>
#include <optional>
#include <vector>

namespace pindle {

class FrameClock;

// The notch's steps laid out in time, each starting from where the one
// before it ends.
struct LivingNotchTimeline
{
    struct Segment
    {
        double start = 0;
        LivingNotchStep step;
        LivingNotchFrame from;

        friend bool operator==(const Segment&, const Segment&) = default;
    };

    std::vector<Segment> segments;
    double duration = 0;
    LivingNotchFrame startFrame;

    friend bool operator==(const LivingNotchTimeline&, const LivingNotchTimeline&) = default;

    LivingNotchTimeline(const std::vector<LivingNotchStep>& steps, const LivingNotchFrame& start);
    // The frame at `time`; the last step's frame exactly once it is over.
    LivingNotchFrame sample(double time) const;
};

// Plays the notch's steps on a frame clock, publishing one frame a tick and
// announcing the steps' cues as playback reaches them. The clock runs only
// while a timeline plays. Main thread only.
class LivingNotchAnimator : public QObject
{
    Q_OBJECT
public:
    explicit LivingNotchAnimator(FrameClock& clock, QObject* parent = nullptr);
    ~LivingNotchAnimator() override;

    const LivingNotchFrame& frame() const { return frame_; }
    LivingNotchStage stage() const { return stage_; }
    bool isPlaying() const { return playing_; }
    double speed() const { return speed_; }
    void setSpeed(double speed);
    double time() const { return time_; }
    // What plays, while anything does.
    const std::optional<LivingNotchTimeline>& timeline() const { return timeline_; }

    std::function<void(LivingNotchCue)> onCue;
    // After every tick, with the time played.
    std::function<void(double time)> onAdvance;

    // Plays `steps` from the frame on screen, replacing what plays.
    void play(const std::vector<LivingNotchStep>& steps, LivingNotchStage stage);
    // Stops and shows `frame` at once; no cue, no advance.
    void jump(LivingNotchStage stage, const LivingNotchFrame& frame);
    void stop();
    // Advances playback by `elapsed` seconds (already scaled by the speed).
    void tick(double elapsed);

Q_SIGNALS:
    void frameChanged();
    void stageChanged();
    void playingChanged();

private:
    void clockTick(double now);
    void setFrame(const LivingNotchFrame& frame);
    void setStage(LivingNotchStage stage);
    void setPlaying(bool playing);

    FrameClock& clock_;
    LivingNotchFrame frame_;
    LivingNotchStage stage_ = LivingNotchStage::resting;
    bool playing_ = false;
    double speed_ = 1;
    std::optional<LivingNotchTimeline> timeline_;
    double time_ = 0;
    std::size_t nextCue_ = 0;
    std::optional<double> lastFrameTime_;
    // The next tick is the first of a play counted from its start.
    bool firstTick_ = false;
};

} // namespace pindle
