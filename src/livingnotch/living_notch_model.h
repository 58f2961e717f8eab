#pragma once

#include "character/character_animator.h"
#include "character/choreography_context.h"
#include "commands/paper_mode.h"
#include "livingnotch/living_notch_animator.h"
#include "livingnotch/notch_sequence_builder.h"

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pindle {

class FrameClock;
class Scheduler;

// The mascot in one surface's notch: it owns the animator of the pocket and
// paper (`notch`) and the mascot's animator (`pindle`) and keeps them in
// step. Every appearance is two tracks built together; the notch's clock
// drives both, the mascot's timeline player stays paused and is moved only
// from the notch's advance, so the two never drift apart. It also owns the
// stage geometry (home point, pocket and paper rectangles) that the
// interaction and the stage view read, and the "openness" of a notch that
// rests slightly open.
//
// Stage coordinates: points from the top left of the stage, y downwards.
// Observable values signal only when they change; `hasNotch` resets the
// model on every assignment. Main thread only.
class LivingNotchModel : public QObject
{
    Q_OBJECT
public:
    enum class CuriousPart { emerging, curious, playful, retreating };

    // The running openness animation; `start` is when it was asked for, or
    // its first frame when the clock cannot tell the time.
    struct OpennessMove
    {
        double from = 0;
        double to = 0;
        std::optional<double> start;
    };

    // A piece of the notch's track and the stage it leads to.
    struct Segment
    {
        std::vector<LivingNotchStep> steps;
        LivingNotchStage stage = LivingNotchStage::resting;
    };

    // Three clocks: the pocket and paper, the mascot, the openness. The
    // scheduler times the mascot's idle blink. The clocks and the scheduler
    // must outlive the model.
    LivingNotchModel(FrameClock& notchClock, FrameClock& pindleClock, FrameClock& opennessClock,
                     Scheduler& scheduler, QObject* parent = nullptr);
    ~LivingNotchModel() override;

    LivingNotchAnimator& notch() { return *notch_; }
    const LivingNotchAnimator& notch() const { return *notch_; }
    CharacterAnimator& pindle() { return *pindle_; }
    const CharacterAnimator& pindle() const { return *pindle_; }

    // Observable values.
    const LivingNotchTiming& timing() const { return timing_; }
    void setTiming(const LivingNotchTiming& timing);
    bool reduceMotion() const { return reduceMotion_; }
    void setReduceMotion(bool on);
    bool hasNotch() const { return hasNotch_; }
    void setHasNotch(bool hasNotch); // always resets
    double speed() const { return speed_; }
    void setSpeed(double speed);     // also the notch animator's speed
    QSizeF stageSize() const { return stageSize_; }
    void setStageSize(QSizeF size);
    QSizeF notchSize() const { return notchSize_; }
    void setNotchSize(QSizeF size);
    double paperWidth() const { return paperWidth_; }
    void setPaperWidth(double width);
    bool isCatching() const { return isCatching_; }
    void setCatching(bool catching);
    bool playsCuriousPeek() const { return playsCuriousPeek_; }
    void setPlaysCuriousPeek(bool on);
    std::optional<CuriousPart> curiousPart() const { return curiousPart_; }
    void setCuriousPart(std::optional<CuriousPart> part);
    bool playsAnimationPack() const { return playsAnimationPack_; }
    void setPlaysAnimationPack(bool on);
    PaperMode deliveredPaper() const { return deliveredPaper_; }
    void setDeliveredPaper(PaperMode mode);
    bool deliversProudly() const { return deliversProudly_; }
    void setDeliversProudly(bool proudly);
    bool showsPindle() const { return showsPindle_; }
    void setShowsPindle(bool shows);
    bool restsOpen() const { return restsOpen_; }
    void setRestsOpen(bool restsOpen); // a change animates the openness
    double openness() const { return openness_; }
    void setOpenness(double openness);

    // Plain values.
    const std::optional<OpennessMove>& opennessMove() const { return opennessMove_; }
    bool pointerInPocket() const { return pointerInPocket_; }
    bool playfulPending() const { return playfulPending_; }

    // When a notch sequence has finished, with the stage it reached.
    std::function<void(LivingNotchStage)> onSettled;
    // When an openness animation has ended.
    std::function<void()> onOpennessSettled;

    // Moves the notch (and the mascot with it) to `stage`.
    void show(LivingNotchStage stage);
    // The mascot catches dropped files; the notch ends at the peek stage.
    void catchDrop();
    // The pointer over the peeking notch: the mascot's gaze follows it, and
    // entering the pocket makes it playful.
    void pointerMoved(bool insidePocket, QPointF point);
    // Both animators at rest at once: the mascot asleep in a closed notch.
    void reset();

    // Geometry of a notch frame, in stage points.
    QRectF pocketRect(const LivingNotchFrame& frame) const;
    QRectF paperRect(const LivingNotchFrame& frame) const;
    double pocketWidth(const LivingNotchFrame& frame) const;
    double pocketDepth(const LivingNotchFrame& frame) const;
    QPointF home() const;
    LivingNotchFrame targetFrame(LivingNotchStage stage) const;
    // How much wider than usual the pocket must be for the paper.
    double paperWidening() const;
    // True when the paper is out beyond its tip in `frame`.
    static bool paperIsOut(const LivingNotchFrame& frame);

    // What the choreographies are given: the pocket's geometry and the
    // context built from it (its paper span is the open pocket less 20).
    ChoreographyGeometry pocketGeometry() const;
    ChoreographyContext choreographyContext() const;

    // The mascot's poses in the notch, relative to the home point.
    CharacterPose sleepingPose() const;
    CharacterPose peekPose(double extraWidth) const;
    CharacterPose restPose() const;
    CharacterPose keyframePose(LivingNotchStage stage, const LivingNotchFrame& frame) const;
    // The mascot's track for notch segments, from the notch's current frame.
    std::vector<ChoreographyStep> mascotKeyframes(const std::vector<Segment>& segments) const;
    // The joint choreography for `stage`, when one applies now.
    std::optional<NotchSequenceBuilder> packSequence(LivingNotchStage stage) const;

    // Animates the openness to `value` on the openness clock.
    void animateOpenness(double value);

Q_SIGNALS:
    void timingChanged();
    void reduceMotionChanged();
    void hasNotchChanged();
    void speedChanged();
    void stageSizeChanged();
    void notchSizeChanged();
    void paperWidthChanged();
    void isCatchingChanged();
    void playsCuriousPeekChanged();
    void curiousPartChanged();
    void playsAnimationPackChanged();
    void deliveredPaperChanged();
    void deliversProudlyChanged();
    void showsPindleChanged();
    void restsOpenChanged();
    void opennessChanged();

private:
    void playSegments(const std::vector<Segment>& segments);
    void playTracks(const std::vector<LivingNotchStep>& notchSteps, const std::vector<ChoreographyStep>& mascotSteps,
                    LivingNotchStage stage);
    void playPackSequence(const NotchSequenceBuilder& builder, LivingNotchStage stage);
    void playCuriousPart(CuriousPart part);
    void startMascotTimeline(const std::vector<ChoreographyStep>& mascotSteps);
    void notchAdvanced(double time);
    void sequenceFinished();
    void opennessTick(double now);
    // The mascot in the pocket: asleep, or (reduced motion) unseen at the peek spot.
    CharacterPose pocketedPose(double extraWidth) const;

    FrameClock& opennessClock_;
    std::unique_ptr<LivingNotchAnimator> notch_;
    std::unique_ptr<CharacterAnimator> pindle_;
    LivingNotchTiming timing_ = LivingNotchTiming::standard();
    bool reduceMotion_ = false;
    bool hasNotch_ = true;
    double speed_ = 1;
    QSizeF stageSize_{520, 300};
    QSizeF notchSize_{185, 32};
    double paperWidth_ = 160;
    bool isCatching_ = false;
    bool playsCuriousPeek_ = false;
    std::optional<CuriousPart> curiousPart_;
    bool playsAnimationPack_ = false;
    PaperMode deliveredPaper_ = PaperMode::commands;
    bool deliversProudly_ = true;
    bool showsPindle_ = true;
    bool restsOpen_ = false;
    double openness_ = 0;
    std::optional<OpennessMove> opennessMove_;
    bool pointerInPocket_ = false;
    bool playfulPending_ = false;
};

} // namespace pindle
