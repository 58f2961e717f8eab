/*
 * Turns a requested stage into two tracks, one of notch frames and one of mascot poses, and plays
 * both on a single clock. show picks between the curious peek, an animation-pack sequence and
 * plain steps, and playTracks or playPackSequence starts them. The mascot's own player is paused
 * and notchAdvanced moves it to the notch's time, so the two cannot drift apart. When the notch
 * stops, sequenceFinished moves the curious peek on and onSettled reports the stage. The openness
 * of a notch that rests open runs apart from this, on its own clock.
 */
#include "livingnotch/living_notch_model.h"

#include "character/frame_clock.h"
#include "livingnotch/rotated_unit_vector.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace pindle {

namespace {

// The mascot lies at −100° when it peeks out; its gazes are written as
// directions on the stage turned into that frame.
constexpr double peekRotation = -100;
// Looking down at the pointer coming near.
const Vector2 peekGaze = rotatedUnitVector(1, 5, peekRotation);
// Reading the paper that came out beside it.
const Vector2 readingGaze = rotatedUnitVector(15, 13, peekRotation);
// Looking at the files dropped into the pocket.
const Vector2 catchingGaze = rotatedUnitVector(5, -1, peekRotation);

constexpr double paperLengthPerUnit = 178;
constexpr double sideGap = 20;

// Stores a value and tells whether it differed. The setters signal only on true, so setting the
// same value again causes no signal.
template <typename T>
bool assign(T& field, const T& value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

ChoreographyStep keyframe(CharacterPhase phase, const CharacterPose& pose, double duration, PoseCurve curve)
{
    return {phase, pose, duration, curve, std::nullopt, std::nullopt};
}

} // namespace

LivingNotchModel::LivingNotchModel(FrameClock& notchClock, FrameClock& pindleClock, FrameClock& opennessClock,
                                   Scheduler& scheduler, QObject* parent)
    : QObject(parent),
      opennessClock_(opennessClock),
      notch_(std::make_unique<LivingNotchAnimator>(notchClock)),
      pindle_(std::make_unique<CharacterAnimator>(CharacterPose(), pindleClock, scheduler,
                                                  ChoreographyContext().idleTiming))
{
    QPointer<LivingNotchModel> self(this);
    notch_->onAdvance = [self](double time) {
        if (self)
            self->notchAdvanced(time);
    };
    reset();
}

LivingNotchModel::~LivingNotchModel()
{
    // The clocks outlive the model; nothing may call into it once it is gone.
    notch_->onAdvance = nullptr;
    notch_->stop();
    pindle_->stopAll();
    // The openness clock is borrowed, so its callback is taken off as well as the clock being
    // stopped.
    opennessClock_.stop();
    opennessClock_.onFrame = nullptr;
}

void LivingNotchModel::setTiming(const LivingNotchTiming& timing)
{
    if (assign(timing_, timing))
        Q_EMIT timingChanged();
}

void LivingNotchModel::setReduceMotion(bool on)
{
    if (assign(reduceMotion_, on))
        Q_EMIT reduceMotionChanged();
}

void LivingNotchModel::setHasNotch(bool hasNotch)
{
    const bool changed = assign(hasNotch_, hasNotch);
    // Runs even when the value is unchanged, and before the signal, so listeners find the notch
    // closed and the mascot asleep in the new geometry.
    reset();
    if (changed)
        Q_EMIT hasNotchChanged();
}

void LivingNotchModel::setSpeed(double speed)
{
    const bool changed = assign(speed_, speed);
    // Compared with the animator's own speed, not with the old setting, so an animator that
    // differs is brought in line even if the setting did not change.
    if (notch_->speed() != speed_)
        notch_->setSpeed(speed_);
    if (changed)
        Q_EMIT speedChanged();
}

void LivingNotchModel::setStageSize(QSizeF size)
{
    if (assign(stageSize_, size))
        Q_EMIT stageSizeChanged();
}

void LivingNotchModel::setNotchSize(QSizeF size)
{
    if (assign(notchSize_, size))
        Q_EMIT notchSizeChanged();
}

void LivingNotchModel::setPaperWidth(double width)
{
    if (assign(paperWidth_, width))
        Q_EMIT paperWidthChanged();
}

void LivingNotchModel::setCatching(bool catching)
{
    if (assign(isCatching_, catching))
        Q_EMIT isCatchingChanged();
}

void LivingNotchModel::setPlaysCuriousPeek(bool on)
{
    if (assign(playsCuriousPeek_, on))
        Q_EMIT playsCuriousPeekChanged();
}

void LivingNotchModel::setCuriousPart(std::optional<CuriousPart> part)
{
    if (assign(curiousPart_, part))
        Q_EMIT curiousPartChanged();
}

void LivingNotchModel::setPlaysAnimationPack(bool on)
{
    if (assign(playsAnimationPack_, on))
        Q_EMIT playsAnimationPackChanged();
}

void LivingNotchModel::setDeliveredPaper(PaperMode mode)
{
    if (assign(deliveredPaper_, mode))
        Q_EMIT deliveredPaperChanged();
}

void LivingNotchModel::setDeliversProudly(bool proudly)
{
    if (assign(deliversProudly_, proudly))
        Q_EMIT deliversProudlyChanged();
}

void LivingNotchModel::setShowsPindle(bool shows)
{
    if (assign(showsPindle_, shows))
        Q_EMIT showsPindleChanged();
}

void LivingNotchModel::setRestsOpen(bool restsOpen)
{
    if (!assign(restsOpen_, restsOpen))
        return;
    Q_EMIT restsOpenChanged();
    // pocketWidth follows restsOpen_ at once; the openness is what travels, towards 1 or 0.
    animateOpenness(restsOpen_ ? 1 : 0);
}

void LivingNotchModel::setOpenness(double openness)
{
    if (assign(openness_, openness))
        Q_EMIT opennessChanged();
}

// Geometry ---------------------------------------------------------------

double LivingNotchModel::pocketDepth(const LivingNotchFrame& frame) const
{
    // The pocket hangs from the lower edge of the notch: with one 32 high, fully open, it reaches
    // 32 + 22 = 54. Without a notch it starts at the stage's top and reaches 46.
    const double baseDepth = hasNotch_ ? notchSize_.height() : 0;
    const double perUnit = hasNotch_ && notchSize_.height() > 0 ? 22 : 46;
    return frame.pocket * perUnit + baseDepth;
}

double LivingNotchModel::pocketWidth(const LivingNotchFrame& frame) const
{
    const double w = notchSize_.width();
    // The frame's width is extra on top of the opened pocket. For a notch 200 wide and a pocket of
    // 1 the rest comes to 220, or 356 while the notch rests open.
    return frame.width + (restsOpen_ ? w + 112 + 44 * frame.pocket : w + 20 * frame.pocket);
}

QRectF LivingNotchModel::pocketRect(const LivingNotchFrame& frame) const
{
    const double width = pocketWidth(frame);
    return {stageSize_.width() / 2 - width / 2, 0, width, std::max(0.0, pocketDepth(frame))};
}

QRectF LivingNotchModel::paperRect(const LivingNotchFrame& frame) const
{
    return {stageSize_.width() / 2 - 80, pocketDepth(frame), 160,
            std::max(0.0, frame.paper * paperLengthPerUnit)};
}

QPointF LivingNotchModel::home() const
{
    // The origin of the mascot's offsets. A notch 32 high puts it 90 below the top, no notch 82.
    return {stageSize_.width() * 0.5, hasNotch_ ? notchSize_.height() + 8 + 50 : 82};
}

double LivingNotchModel::paperWidening() const
{
    // How much the pocket must widen to hold the paper with 24 to spare: a paper of 300 under a
    // notch of 200 needs 324 - 220 = 104. A paper that fits needs nothing.
    return std::max(0.0, paperWidth_ + 24 - (notchSize_.width() + 20));
}

bool LivingNotchModel::paperIsOut(const LivingNotchFrame& frame)
{
    // A tip showing from the pocket does not count as out; the 0.001 absorbs rounding around it.
    return frame.paperOpacity > 0 && frame.paper > paperTip + 0.001;
}

LivingNotchFrame LivingNotchModel::targetFrame(LivingNotchStage stage) const
{
    // The frame's values are pocket, paper, paper opacity and extra width, in that order.
    switch (stage) {
    case LivingNotchStage::resting:
        return {0, 0, 1, 0};
    case LivingNotchStage::peek: {
        // A paper wider than the pocket would show its tip beside it.
        const double tip = paperWidth_ + 24 > notchSize_.width() + 20 ? 0 : paperTip;
        return {1, tip, 1, 0};
    }
    case LivingNotchStage::dispensed:
        return {1, 1, 1, paperWidening()};
    }
    return {};
}

ChoreographyGeometry LivingNotchModel::pocketGeometry() const
{
    ChoreographyGeometry geometry;
    geometry.topInset = hasNotch_ ? notchSize_.height() : 24;
    geometry.hasNotch = hasNotch_;
    geometry.restDepth = home().y();
    geometry.homeOffset = {0, 0};
    geometry.sleepScale = 0.7;
    return geometry;
}

ChoreographyContext LivingNotchModel::choreographyContext() const
{
    // Built anew on each call, so a change of size or of reduced motion takes effect with the next
    // sequence.
    ChoreographyContext context;
    context.geometry = pocketGeometry();
    context.timing = ChoreographyTiming::standard();
    context.idleTiming = IdleAnimationTiming::standard();
    context.reduceMotion = reduceMotion_;
    context.notchAmounts = NotchPeekAmounts();
    context.paperSpan = pocketWidth({1, 0, 1, 0}) - sideGap;
    context.amounts = ChoreographyAmounts();
    return context;
}

// Poses ------------------------------------------------------------------

CharacterPose LivingNotchModel::sleepingPose() const
{
    const ChoreographyGeometry geometry = pocketGeometry();
    // This exact pose also serves as the sign of sleep: playTracks compares the base pose with it,
    // so a mascot that is to count as asleep has to equal it.
    CharacterPose pose;
    pose.offset = {geometry.homeOffset.x, geometry.notchY()};
    pose.rotation = -90;
    pose.scale = geometry.sleepScale;
    pose.eyeOpenness = 0;
    pose.gaze = {0, 0};
    pose.browRaise = -0.2;
    pose.pointerTracking = 0;
    return pose;
}

CharacterPose LivingNotchModel::peekPose(double extraWidth) const
{
    const LivingNotchFrame open{1, 0, 1, extraWidth};
    const double openWidth = pocketWidth(open);
    const double openDepth = pocketDepth(open);
    const QPointF h = home();
    CharacterPose pose;
    // Offsets count from home. Half the stage cancels out, which leaves the pocket's left edge
    // less 20: a pocket 220 wide gives x = -130. With a notch 32 high y is 54 - 27 - 90 = -63.
    pose.offset = {stageSize_.width() / 2 - openWidth / 2 - sideGap - h.x(), openDepth - 24 - 3 - h.y()};
    pose.rotation = peekRotation;
    pose.eyeOpenness = 1;
    pose.gaze = peekGaze;
    pose.browRaise = 0;
    pose.pointerTracking = 0;
    return pose;
}

CharacterPose LivingNotchModel::restPose() const
{
    return reduceMotion_ ? peekPose(notch_->frame().width) : sleepingPose();
}

CharacterPose LivingNotchModel::pocketedPose(double extraWidth) const
{
    if (!reduceMotion_)
        return sleepingPose();
    // With reduced motion the mascot never travels: it waits, unseen, where
    // it peeks out.
    CharacterPose pose = peekPose(extraWidth);
    pose.opacity = 0;
    return pose;
}

CharacterPose LivingNotchModel::keyframePose(LivingNotchStage stage, const LivingNotchFrame& frame) const
{
    const CharacterPose base = pocketedPose(frame.width);
    const bool out = paperIsOut(frame);
    // A resting frame whose paper is still out goes on to the open pose below, so the mascot keeps
    // reading until the paper is in.
    if (stage == LivingNotchStage::resting && !out)
        return base;

    CharacterPose open = peekPose(frame.width);
    if (out) {
        open.gaze = readingGaze;
        open.browRaise = 0.15;
    } else if (isCatching_) {
        open.gaze = catchingGaze;
        open.browRaise = 0.15;
    }
    const double pocket = frame.pocket;
    if (reduceMotion_) {
        // With reduced motion the pocket fades the mascot in place; the clamp holds the opacity in
        // range if the pocket overshoots.
        open.opacity = std::clamp(pocket, 0.0, 1.0);
        return open;
    }
    // A full pocket gives the open pose itself; otherwise the pocket is the share of the blend,
    // 0.5 lying halfway between the two poses.
    if (pocket == 1)
        return open;
    return base.blend(open, std::nullopt, pocket);
}

std::vector<ChoreographyStep> LivingNotchModel::mascotKeyframes(const std::vector<Segment>& segments) const
{
    std::vector<ChoreographyStep> track;
    if (segments.empty())
        return track;
    // Starts from the notch's current frame, so a paper that is already out does not startle the
    // mascot again.
    bool wasOut = paperIsOut(notch_->frame());
    for (const Segment& segment : segments) {
        for (const LivingNotchStep& s : segment.steps) {
            const LivingNotchFrame& f = s.frame;
            const CharacterPose pose = keyframePose(segment.stage, f);
            // On the way to rest a paper still hanging out does not count, so these steps get the
            // entering or emerging phase.
            const bool out = paperIsOut(f) && segment.stage != LivingNotchStage::resting;
            if (out && s.duration > 0 && !wasOut) {
                // The paper coming out startles the mascot for a moment.
                CharacterPose startled = peekPose(f.width);
                startled.eyeSize = 1.3;
                startled.pupilSize = 0.55;
                startled.gaze = readingGaze;
                startled.browRaise = 1.0;
                startled.browTilt = 12;
                startled.mouthOpen = 0.3;
                // The startle is taken out of the step, not added to it: 0.5 s splits into 0.15 s
                // and 0.35 s, so both tracks stay equally long. A step without duration has no
                // startle.
                const double beat = 0.3 * s.duration;
                track.push_back(keyframe(CharacterPhase::startled, startled, beat, PoseCurve::easeOut()));
                track.push_back(keyframe(CharacterPhase::reading, pose, s.duration - beat, s.curve));
            } else if (out) {
                track.push_back(keyframe(CharacterPhase::reading, pose, s.duration, s.curve));
            } else {
                // The phase comes from the pose: if it equals the pocketed one the mascot is
                // entering, otherwise it is emerging.
                const bool inPocket = pose == pocketedPose(f.width);
                track.push_back(keyframe(inPocket ? CharacterPhase::entering : CharacterPhase::emerging, pose,
                                         s.duration, s.curve));
            }
            wasOut = out;
        }
    }
    // With reduced motion the steps end on the unseen peek pose, so this one of no duration puts
    // the mascot in the sleeping pose that playTracks looks for.
    if (segments.back().stage == LivingNotchStage::resting)
        track.push_back(keyframe(CharacterPhase::sleeping, sleepingPose(), 0, PoseCurve::instant()));
    return track;
}

// Gives the pack's version of a move, built from the present pose and frame, or none where it has
// no version for the situation; show then falls back to plain steps.
std::optional<NotchSequenceBuilder> LivingNotchModel::packSequence(LivingNotchStage stage) const
{
    const ChoreographyContext context = choreographyContext();
    const CharacterPose& pose = pindle_->basePose();
    const LivingNotchFrame& f = notch_->frame();
    switch (stage) {
    case LivingNotchStage::resting:
        if (f.paper > paperTip + 0.001)
            return CharacterChoreography::notchRest(pose, context, timing_, f);
        return std::nullopt;
    case LivingNotchStage::peek:
        if (isCatching_)
            return CharacterChoreography::notchPeek(pose, context, timing_, f, paperWidening());
        return std::nullopt;
    case LivingNotchStage::dispensed:
        // A paper already fully out, within 0.001, is not dispensed a second time.
        if (std::abs(f.paper - 1) <= 0.001 && f.paperOpacity >= 0.999)
            return std::nullopt;
        return CharacterChoreography::notchDispense(deliveredPaper_, deliversProudly_, pose, context, timing_, f,
                                                    paperWidth_);
    }
    return std::nullopt;
}

// Playing ----------------------------------------------------------------

void LivingNotchModel::show(LivingNotchStage stage)
{
    bool curiousFallThrough = false;
    // A peek from rest starts the curious peek. From another stage it goes on to the moves below,
    // but without clearing the curious part and the pointer flags.
    if (playsCuriousPeek_ && stage == LivingNotchStage::peek && !isCatching_) {
        if (notch_->stage() == LivingNotchStage::resting) {
            playCuriousPart(CuriousPart::emerging);
            return;
        }
        curiousFallThrough = true;
    }
    if (!curiousFallThrough) {
        if (stage == LivingNotchStage::resting && curiousPart_) {
            // A retreat under way is left to finish instead of starting over.
            if (*curiousPart_ != CuriousPart::retreating)
                playCuriousPart(CuriousPart::retreating);
            return;
        }
        setCuriousPart(std::nullopt);
        pointerInPocket_ = false;
        playfulPending_ = false;
    }

    if (playsAnimationPack_) {
        if (const std::optional<NotchSequenceBuilder> pack = packSequence(stage)) {
            playPackSequence(*pack, stage);
            return;
        }
    }
    // Steps are made from the notch's current frame, so a move that breaks into another continues
    // from where the notch is.
    const std::vector<LivingNotchStep> steps =
        LivingNotchStep::makeSteps(stage, timing_, reduceMotion_, notch_->frame(), paperWidening());
    playSegments({{steps, stage}});
}

void LivingNotchModel::playSegments(const std::vector<Segment>& segments)
{
    std::vector<LivingNotchStep> notchTrack;
    for (const Segment& segment : segments)
        notchTrack.insert(notchTrack.end(), segment.steps.begin(), segment.steps.end());
    // The last segment names the stage the notch ends in; with no segments it stays as it was.
    const LivingNotchStage stage = segments.empty() ? notch_->stage() : segments.back().stage;
    playTracks(notchTrack, mascotKeyframes(segments), stage);
}

void LivingNotchModel::playTracks(const std::vector<LivingNotchStep>& notchSteps,
                                  const std::vector<ChoreographyStep>& mascotSteps, LivingNotchStage stage)
{
    // Read before the base pose is replaced below, which would change the answer.
    const bool wasAsleep = pindle_->basePose() == sleepingPose();
    pindle_->cancelTimeline();
    // With reduced motion the mascot waits at the peek spot and fades in
    // there with the pocket; put there fully drawn (the rest pose), it would
    // pop up beside the notch before the pocket even opened.
    if (wasAsleep)
        pindle_->setBasePose(pocketedPose(notch_->frame().width));
    startMascotTimeline(mascotSteps);
    if (notch_->speed() != speed_)
        notch_->setSpeed(speed_);
    // The notch starts last: notchAdvanced moves whichever player it finds, so the mascot's new
    // timeline has to be in place by then.
    notch_->play(notchSteps, stage);
}

void LivingNotchModel::playPackSequence(const NotchSequenceBuilder& builder, LivingNotchStage stage)
{
    // A copy, put back after the cancel: the sequences are built from this pose and have to begin
    // at it.
    const CharacterPose base = pindle_->basePose();
    pindle_->cancelTimeline();
    pindle_->setBasePose(base);
    startMascotTimeline(builder.mascot);
    if (notch_->speed() != speed_)
        notch_->setSpeed(speed_);
    notch_->play(builder.notch, stage);
}

void LivingNotchModel::startMascotTimeline(const std::vector<ChoreographyStep>& mascotSteps)
{
    pindle_->play(mascotSteps, AnimationPriority::idle);
    // Only the notch's clock moves the mascot from now on.
    if (std::optional<TimelinePlayer> player = pindle_->player()) {
        // This player is a copy, so the pause takes effect through setPlayer. There may be none,
        // and then nothing needs pausing.
        player->isPlaying = false;
        pindle_->setPlayer(std::move(player));
    }
}

void LivingNotchModel::playCuriousPart(CuriousPart part)
{
    NotchSequenceBuilder builder;
    // Keeps the pocket where it is, but takes the paper as gone and the width as normal.
    builder.current = {notch_->frame().pocket, 0, 1, 0};
    const ChoreographyContext context = choreographyContext();
    const CharacterPose base = pindle_->basePose();
    LivingNotchStage stage = LivingNotchStage::peek;
    switch (part) {
    case CuriousPart::emerging:
        CharacterChoreography::appendCuriousPeek(builder, base, context, builder.current.pocket);
        break;
    case CuriousPart::playful:
        CharacterChoreography::appendCuriousDelight(builder, context);
        break;
    case CuriousPart::retreating:
        CharacterChoreography::appendCuriousRetreat(builder, base, context, builder.current.pocket);
        break;
    case CuriousPart::curious:
        return; // reached at the end of the others, never played by itself
    }
    // The notch's clock moves the mascot, so its track is padded once the mascot's steps are in.
    builder.padNotchTrack();
    // A playful part still waiting is dropped, or the end of the next emerging would play it.
    if (part == CuriousPart::retreating) {
        pointerInPocket_ = false;
        playfulPending_ = false;
        stage = LivingNotchStage::resting;
    }
    // Set before playing, as sequenceFinished reads it to choose what follows.
    setCuriousPart(part);
    playPackSequence(builder, stage);
}

void LivingNotchModel::notchAdvanced(double time)
{
    if (std::optional<TimelinePlayer> player = pindle_->player()) {
        // A mascot timeline shorter than the notch's holds its last pose: at 1.5 s a timeline of
        // 1.2 s stays at 1.2.
        player->time = std::clamp(time, 0.0, player->timeline.duration);
        pindle_->setPlayer(std::move(player));
        pindle_->applyTimelineFrame(false);
        pindle_->updateDisplayedPose();
    }
    // Past this point the notch has stopped. sequenceFinished may start the playful part;
    // onSettled is called in that case too.
    if (notch_->isPlaying())
        return;
    sequenceFinished();
    if (onSettled)
        onSettled(notch_->stage());
}

void LivingNotchModel::sequenceFinished()
{
    if (!curiousPart_)
        return;
    // Emerging and playful both end in curious, retreating in no part at all.
    switch (*curiousPart_) {
    case CuriousPart::emerging:
    case CuriousPart::playful:
        setCuriousPart(CuriousPart::curious);
        if (playfulPending_) {
            // Cleared before the part starts, so one entry of the pointer plays it once.
            playfulPending_ = false;
            playCuriousPart(CuriousPart::playful);
        }
        break;
    case CuriousPart::retreating:
        setCuriousPart(std::nullopt);
        break;
    case CuriousPart::curious:
        break;
    }
}

void LivingNotchModel::pointerMoved(bool insidePocket, QPointF point)
{
    // Without a curious peek, or while the mascot is going back in, the pointer is ignored, so a
    // late move cannot call it out again.
    if (!curiousPart_ || *curiousPart_ == CuriousPart::retreating)
        return;
    const QPointF h = home();
    if (const std::optional<Vector2> direction = CharacterChoreography::notchGazeDirection(
            {h.x(), h.y()}, pindle_->basePose(), {point.x(), point.y()}))
        pindle_->setPointerTarget(*direction);
    // Only the step into the pocket counts. While the mascot is emerging it is remembered for
    // later, when curious it plays at once, and during the playful part it is just noted. Staying
    // inside repeats nothing; leaving and coming back does.
    if (insidePocket && !pointerInPocket_) {
        if (*curiousPart_ == CuriousPart::emerging)
            playfulPending_ = true;
        else if (*curiousPart_ == CuriousPart::curious)
            playCuriousPart(CuriousPart::playful);
        pointerInPocket_ = true;
    } else {
        pointerInPocket_ = insidePocket;
    }
}

void LivingNotchModel::catchDrop()
{
    // Ends the curious peek first, so sequenceFinished has nothing to carry on when the catch is
    // over.
    setCuriousPart(std::nullopt);
    pointerInPocket_ = false;
    playfulPending_ = false;
    setCatching(false);

    const LivingNotchFrame f = notch_->frame();
    if (playsAnimationPack_) {
        const ChoreographyContext context = choreographyContext();
        const ChoreographyTiming& t = ChoreographyTiming::standard();
        const double r = context.notchAmounts.peekRotation;
        const double g = context.notchAmounts.peekInset;
        const ChoreographyAmounts& a = context.amounts;
        const ChoreographyGeometry geometry = pocketGeometry();
        const double openWidth = pocketWidth({1, 0, 1, 0});
        // The height of the peek pose, reckoned from the top inset: with a notch 32 high y is 32 -
        // 5 - 90 = -63, as in peekPose.
        const Vector2 spot{geometry.homeOffset.x - openWidth / 2 - g,
                           geometry.homeOffset.y + geometry.topInset - 5 - geometry.restDepth};
        const Vector2 gaze = rotatedUnitVector(5, -1, r);

        NotchSequenceBuilder builder;
        builder.current = f;
        // A pocket not yet open opens during the impact and the recovery, with the paper left as
        // it is; an open one needs no step.
        if (f.pocket < 0.999)
            builder.appendNotchSteps({{{1, f.paper, f.paperOpacity, f.width},
                                       t.catchImpact + t.catchRecover,
                                       PoseCurve::easeOut(),
                                       std::nullopt}});

        struct Beat
        {
            CharacterPhase phase;
            double dx;
            double rotation;
            double stretch;
            double bend;
            double eyeOpenness;
            double eyeSize;
            double browRaise;
            double mouthOpen;
            double duration;
            PoseCurve curve;
        };
        const bool rm = reduceMotion_;
        const Beat beats[] = {
            {CharacterPhase::impact, a.impactShift, r, a.impactStretch, 0.3, 0.35, 1, -0.2, 0.25, t.catchImpact,
             PoseCurve::easeOut()},
            {CharacterPhase::recovering, -2, r, 1.06, 0, 1, 1.1, 0.6, 0, t.catchRecover,
             rm ? PoseCurve::easeInOut() : PoseCurve::spring(a.recoverBounce)},
            {CharacterPhase::celebrating, 0, r - a.celebrateTilt, 1.03, 0, 1, 1.06, 0.7, 0, t.catchWiggle,
             PoseCurve::easeInOut()},
            {CharacterPhase::celebrating, 0, r + a.celebrateTilt, 1.03, 0, 1, 1.06, 0.7, 0, t.catchWiggle,
             PoseCurve::easeInOut()},
        };
        for (const Beat& beat : beats) {
            CharacterPose pose;
            // Reduced motion keeps place, tilt, stretch and bend fixed, so just the face plays the
            // beats.
            pose.offset = rm ? spot : Vector2{spot.x + beat.dx, spot.y};
            pose.rotation = rm ? r : beat.rotation;
            pose.stretch = rm ? 1 : beat.stretch;
            pose.bend = rm ? 0 : beat.bend;
            pose.eyeOpenness = beat.eyeOpenness;
            pose.eyeSize = beat.eyeSize;
            pose.gaze = gaze;
            pose.browRaise = beat.browRaise;
            pose.mouthOpen = beat.mouthOpen;
            pose.pointerTracking = 0;
            builder.mascot.push_back(keyframe(beat.phase, pose, beat.duration, beat.curve));
        }
        // The notch has at most one step of its own, ending with the recovery, while the two tilts
        // still follow.
        builder.padNotchTrack();
        playPackSequence(builder, LivingNotchStage::peek);
        return;
    }

    const LivingNotchFrame target = targetFrame(LivingNotchStage::peek);
    const CharacterPose peek = peekPose(target.width);
    CharacterPose approving = peek;
    approving.stretch = reduceMotion_ ? 1 : 1.03;
    approving.eyeSize = 1.06;
    approving.gaze = catchingGaze;
    approving.browRaise = 0.7;
    // Both steps share one target: the first opens the pocket, the second holds it while the
    // mascot calms down. The mascot's track has the same two durations, so the tracks end
    // together.
    const std::vector<LivingNotchStep> notchTrack = {
        {target, timing_.catchBeat, PoseCurve::easeOut(), std::nullopt},
        {target, timing_.catchRelease, PoseCurve::easeInOut(), std::nullopt},
    };
    const std::vector<ChoreographyStep> mascotTrack = {
        keyframe(CharacterPhase::approving, approving, timing_.catchBeat, PoseCurve::easeOut()),
        keyframe(CharacterPhase::emerging, peek, timing_.catchRelease, PoseCurve::easeInOut()),
    };
    playTracks(notchTrack, mascotTrack, LivingNotchStage::peek);
}

void LivingNotchModel::reset()
{
    setCuriousPart(std::nullopt);
    pointerInPocket_ = false;
    playfulPending_ = false;
    setCatching(false);
    // Jumps without animation to the frame targetFrame gives for resting; the mascot snaps to its
    // matching pose.
    notch_->jump(LivingNotchStage::resting, {0, 0, 1, 0});
    pindle_->snapToPose(sleepingPose(), CharacterPhase::sleeping, PaperStage::hidden);
}

// Openness ---------------------------------------------------------------

void LivingNotchModel::animateOpenness(double value)
{
    // Starts from the present openness, so turning back halfway continues from there. If the clock
    // has no time yet, the first tick sets the start.
    opennessMove_ = OpennessMove{openness_, value, opennessClock_.currentTime()};
    QPointer<LivingNotchModel> self(this);
    opennessClock_.onFrame = [self](double now) {
        if (self)
            self->opennessTick(now);
    };
    opennessClock_.start();
}

void LivingNotchModel::opennessTick(double now)
{
    if (!opennessMove_) {
        opennessClock_.stop();
        return;
    }
    OpennessMove& move = *opennessMove_;
    if (!move.start)
        move.start = now;
    const double elapsed = now - *move.start;
    const bool opening = move.to > move.from;
    const double base = reduceMotion_ ? 0.2 : (opening ? 0.36 : 0.34);
    // The opening spring is followed for 1.5 times its 0.36 s, that is 0.54 s, which leaves room
    // for the overshoot to settle. Closing takes 0.34 s, reduced motion 0.2 s.
    const double duration = reduceMotion_ ? 0.2 : (opening ? 1.5 * base : base);
    if (elapsed < duration) {
        double progress = reduceMotion_ ? PoseCurve::easeOut().progress(elapsed, 0.2)
                                        : PoseCurve::spring(opening ? 0.3 : 0.1).progress(elapsed, base);
        // Opening may overshoot on its spring; closing stops at the target.
        if (!opening)
            progress = std::min(progress, 1.0);
        setOpenness(move.from + (move.to - move.from) * progress);
        return;
    }
    setOpenness(move.to);
    // Cleared before the callback, so a move started there is kept and the clock it starts is not
    // stopped.
    opennessMove_.reset();
    opennessClock_.stop();
    if (onOpennessSettled)
        onOpennessSettled();
}

} // namespace pindle
