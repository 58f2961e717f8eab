#pragma once

#include "workspace/notch_workspace_frame.h"

#include <QObject>

#include <functional>
#include <optional>

namespace pindle {

class FrameClock;

// Plays the workspace's timelines: samples the one playing on every frame
// of its clock and publishes the frame, announces cues as playback reaches
// their steps and says when a timeline has settled. A settled workspace
// leaves the clock stopped and publishes nothing. Main thread only.
class NotchWorkspaceAnimator : public QObject
{
    Q_OBJECT
public:
    // Takes over the clock's frame callback.
    NotchWorkspaceAnimator(const NotchWorkspaceFrame& frame, FrameClock& clock, QObject* parent = nullptr);
    ~NotchWorkspaceAnimator() override;

    // A stalled clock (a sleeping display, a busy main thread) moves the
    // animation on by at most this much per frame.
    static constexpr double longestFrame = 0.1;

    const NotchWorkspaceFrame& frame() const { return frame_; }
    bool isPlaying() const { return isPlaying_; }
    double speed() const { return speed_; }
    // Each notifies only on a change.
    void setFrame(const NotchWorkspaceFrame& frame);
    void setSpeed(double speed);

    FrameClock& clock() const { return clock_; }
    const std::optional<NotchWorkspaceTimeline>& timeline() const { return timeline_; }
    double time() const { return time_; }

    // Told as playback reaches a step with a cue; may play or stop
    // re-entrantly, which ends the tick that told it.
    std::function<void(NotchWorkspaceCue)> onCue;
    // Told when a timeline played to its end (not after stop()).
    std::function<void()> onSettled;

    // Plays the steps from the frame on screen, replacing what plays. Cues
    // at the start fire and the first frame is published before it returns;
    // the clock runs only while something is left to play.
    void play(const NotchWorkspaceSteps& steps);
    // Stops the clock and drops the timeline; the frame stays.
    void stop();
    // Moves playback on by `elapsed` seconds (already scaled by the speed).
    void tick(double elapsed);
    // The clock's frame at `now` (seconds).
    void clockTick(double now);

Q_SIGNALS:
    void frameChanged();
    void isPlayingChanged();
    void speedChanged();

private:
    void setPlaying(bool playing);

    NotchWorkspaceFrame frame_;
    bool isPlaying_ = false;
    double speed_ = 1;
    FrameClock& clock_;
    std::optional<NotchWorkspaceTimeline> timeline_;
    double time_ = 0;
    qsizetype nextCue_ = 0;
    std::optional<double> lastFrameTime_;
    // The next tick is the first of a play counted from its start.
    bool firstTick_ = false;
    // Rises with every play and stop, so a tick knows when a cue replaced
    // or ended its timeline.
    quint64 generation_ = 0;
};

} // namespace pindle
