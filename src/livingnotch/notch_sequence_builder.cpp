/*
 * Builds paired timelines for the mascot and the notch and keeps them in step by adding holds to
 * the shorter one. notchPeek, notchDispense and notchRest return a fresh builder, while the
 * appendCurious functions extend one that is passed in. The order of calls sets the timing:
 * appendNotchSteps first pads the notch to the mascot's end, so mascot steps pushed before it
 * finish first and those pushed after it run alongside. The builder's current frame must match the
 * notch's last step, because holds are made from it.
 */
#include "livingnotch/notch_sequence_builder.h"

#include "livingnotch/rotated_unit_vector.h"

#include <algorithm>
#include <cmath>

namespace pindle {

namespace {

// Lengths are sums of doubles, so equal tracks can differ by a rounding error; below this limit no
// hold is added.
constexpr double balanceTolerance = 1e-9;

} // namespace

double NotchSequenceBuilder::mascotLength() const
{
    double total = 0;
    for (const ChoreographyStep& s : mascot)
        total += s.duration;
    return total;
}

double NotchSequenceBuilder::notchLength() const
{
    double total = 0;
    for (const LivingNotchStep& s : notch)
        total += s.duration;
    return total;
}

// Starts the steps where the mascot track ends now. With 0.5 seconds of mascot and 0.2 of notch, a
// hold of 0.3 goes in first. An empty list still pads but leaves the current frame as it was.
double NotchSequenceBuilder::appendNotchSteps(const std::vector<LivingNotchStep>& steps)
{
    padNotchTrack();
    notch.insert(notch.end(), steps.begin(), steps.end());
    if (!steps.empty())
        current = steps.back().frame;
    return notchLength();
}

// The hold repeats the current frame, so the notch stands still while the mascot finishes. A notch
// track that is already longer is left alone.
void NotchSequenceBuilder::padNotchTrack()
{
    const double gap = mascotLength() - notchLength();
    if (gap > balanceTolerance)
        notch.push_back({current, gap, PoseCurve::instant(), std::nullopt});
}

// The mirror image of padNotchTrack. The builder keeps no current pose for the mascot, so the
// caller passes the phase and pose to hold.
void NotchSequenceBuilder::padCharacterTrack(CharacterPhase phase, const CharacterPose& pose)
{
    const double gap = notchLength() - mascotLength();
    if (gap > balanceTolerance)
        mascot.push_back({phase, pose, gap, PoseCurve::instant(), std::nullopt, std::nullopt});
}

} // namespace pindle

namespace pindle::CharacterChoreography {

namespace {

using Phase = CharacterPhase;

const PoseCurve eI = PoseCurve::easeIn();
const PoseCurve eO = PoseCurve::easeOut();
const PoseCurve eIO = PoseCurve::easeInOut();
const PoseCurve inst = PoseCurve::instant();

ChoreographyStep step(CharacterPhase phase, const CharacterPose& pose, double duration, PoseCurve curve)
{
    return {phase, pose, duration, curve, std::nullopt, std::nullopt};
}

// A neutral pose with pointer tracking off, for the scripted movements. The leaning and tilted
// curious poses set it to 1 instead.
CharacterPose n0()
{
    CharacterPose p;
    p.pointerTracking = 0;
    return p;
}

// A gaze written in screen directions, for the mascot lying on its side.
Vector2 lyingGaze(double x, double y, const ChoreographyContext& c)
{
    return rotatedUnitVector(x, y, c.notchAmounts.peekRotation);
}

// Uses the same limit as LivingNotchStep::makeSteps, so both agree on when a sheet has to be
// withdrawn: above about 0.0403, with the tip at 0.0393.
bool paperIsOut(const LivingNotchFrame& frame)
{
    return frame.paper > paperTip + 0.001;
}

// Comparisons with NaN are false, so std::clamp alone would hand a NaN back.
double clamp01(double v)
{
    return std::isnan(v) ? 0 : std::clamp(v, 0.0, 1.0);
}

} // namespace

// The x lies half the notch's opening (paperSpan + 20) plus peekInset below home's x. With home at
// 0, a paperSpan of 160 and a peekInset of 10 it is -180 / 2 - 10 = -100. The constants in y add
// up to -5, so y is topInset - 5 - restDepth + h.y.
Vector2 peekPoint(const ChoreographyContext& c)
{
    const ChoreographyGeometry& g = c.geometry;
    const Vector2 h = g.homeOffset;
    return {h.x - (c.paperSpan + 20) / 2 - c.notchAmounts.peekInset, g.topInset + 22 - 24 - 3 - g.restDepth + h.y};
}

// Measures along x alone: 0 is home, 1 the peek point. With home at 0 and the peek point at -100,
// an offset of -40 gives 0.4. The result is not clamped, so a pose beyond either end gives a value
// below 0 or above 1.
double peekProgress(const CharacterPose& pose, const ChoreographyContext& c)
{
    const double h = c.geometry.homeOffset.x;
    const double progress = (pose.offset.x - h) / (peekPoint(c).x - h);
    // A peek point at home (no distance to measure) counts as home.
    return std::isfinite(progress) ? progress : 0;
}

// Brings the mascot to the peek point while the pocket opens or the sheet goes back in, then
// braces it there. The notch steps follow the same pattern as the peek stage of makeSteps.
NotchSequenceBuilder notchPeek(const CharacterPose& pose, const ChoreographyContext& c, const LivingNotchTiming& t,
                               const LivingNotchFrame& current, double widen)
{
    NotchSequenceBuilder b;
    b.current = current;
    const bool rm = c.reduceMotion;
    const Vector2 K = peekPoint(c);
    const double peekPaper = widen > 0 ? 0 : paperTip;

    CharacterPose B = n0();
    B.offset = K;
    B.rotation = c.notchAmounts.peekRotation;
    B.eyeSize = 1.1;
    B.gaze = lyingGaze(1, -0.2, c);
    B.browRaise = 0.5;

    // With reduced motion the mascot is first set down at the peek point unseen, so the next step
    // fades it in there instead of sliding it across. One already there needs no such jump.
    if (rm && pose.offset != K) {
        CharacterPose hidden = B;
        hidden.opacity = 0;
        b.mascot.push_back(step(Phase::stirring, hidden, 0, inst));
    }

    std::vector<LivingNotchStep> notch;
    const double P = current.pocket;
    const double Q = current.paper;
    const double W = current.width;
    if (!paperIsOut(current)) {
        notch.push_back({{1, peekPaper, 1, 0}, rm ? t.reducedMotion : t.pocketOpen,
                         rm ? eIO : PoseCurve::spring(t.pocketOpenBounce), LivingNotchCue::pocketOpens});
    } else if (rm) {
        // The sheet fades where it is and is put away in the zero-length step that follows, so no
        // sliding is seen.
        notch.push_back({{P, Q, 0, W}, t.reducedMotion, eIO, std::nullopt});
        notch.push_back({{P, peekPaper, 1, W}, 0, inst, std::nullopt});
        if (W > 0)
            notch.push_back({{1, peekPaper, 1, 0}, t.reducedMotion, eIO, std::nullopt});
    } else {
        notch.push_back({{P, peekPaper, 1, W}, t.paperRetract, eI, std::nullopt});
        if (W > 0)
            notch.push_back({{1, peekPaper, 1, 0}, t.pocketWiden, eIO, std::nullopt});
    }
    b.appendNotchSteps(notch);

    // The mascot's move takes as long as the notch steps together, so both tracks arrive at once.
    // With the standard timing, a sheet that is out and a widened pocket, that is 0.26 + 0.2 =
    // 0.46 seconds.
    double built = 0;
    for (const LivingNotchStep& s : notch)
        built += s.duration;
    if (notch.empty())
        b.mascot.push_back(step(Phase::tracking, B, c.timing.catchTrack, eO));
    else
        b.mascot.push_back(step(Phase::tracking, B, built, notch.front().curve));

    // The brace pulls 3 points back along x and changes the stretch; with reduced motion only the
    // face changes.
    CharacterPose brace = B;
    brace.offset = rm ? K : Vector2{K.x + 3, K.y};
    brace.stretch = rm ? 1 : c.amounts.braceStretch;
    brace.eyeSize = 1.12;
    brace.pupilSize = 0.9;
    brace.browRaise = 0.1;
    brace.browTilt = -6;
    b.mascot.push_back(step(Phase::bracing, brace, c.timing.catchBrace, eIO));
    // The brace exists on the mascot track alone, so the notch holds its peek frame for that time.
    b.padNotchTrack();
    return b;
}

// Fits the mascot's acting to the steps that makeSteps returns: it notices and reaches while the
// pocket opens, then unfolds, strains and presents while the sheet comes out. The durations are
// read from those steps, so a change in the notch's timing carries over without edits here.
NotchSequenceBuilder notchDispense(PaperMode kind, bool proud, const CharacterPose& pose, const ChoreographyContext& c,
                                   const LivingNotchTiming& t, const LivingNotchFrame& current, double paperWidth)
{
    NotchSequenceBuilder b;
    b.current = current;
    const bool rm = c.reduceMotion;
    const bool large = kind == PaperMode::clipboard || kind == PaperMode::fileShelf || kind == PaperMode::quickNotes;
    // E scales the strain. The large papers get the full tilt of 8 degrees and a stretch of 0.93;
    // the others get 4.8 degrees and 0.958.
    const double E = large ? 1 : 0.6;
    // A width that is not finite would otherwise spread into D and so into the mascot's poses.
    if (!std::isfinite(paperWidth))
        paperWidth = 0;
    const Vector2 K = peekPoint(c);
    // The mascot stands half the paper's width farther out than at peek: from -100, a paper 200
    // wide puts it at -200.
    const Vector2 D{K.x - paperWidth / 2, K.y};
    const double R = c.notchAmounts.peekRotation;
    const Vector2 g1 = lyingGaze(0.2, 1, c);
    const Vector2 g2 = lyingGaze(0.4, 1, c);
    const Vector2 g3 = lyingGaze(0.75, 0.65, c);

    if (rm && pose.offset != D) {
        CharacterPose hidden = n0();
        hidden.offset = D;
        hidden.rotation = R;
        hidden.gaze = g1;
        hidden.opacity = 0;
        b.mascot.push_back(step(Phase::stirring, hidden, 0, inst));
    }

    // The pocket widens when the paper is wider than the notch's opening.
    const double widening = std::max(0.0, paperWidth + 24 - (c.paperSpan + 20));
    // For a paperSpan of 160 the opening is 180, so a paper 200 wide needs 224 - 180 = 44 points
    // more, and one of 156 or less needs none.
    const std::vector<LivingNotchStep> notch =
        LivingNotchStep::makeSteps(LivingNotchStage::dispensed, t, rm, current, widening);
    b.appendNotchSteps(notch);

    // Finds the first step that takes time and ends with the sheet fully out and visible; the time
    // ahead of it goes to before. From a closed pocket with the standard timing and no reduced
    // motion, before is 0.34 and dispensing 0.52. The reduced-motion jump to an invisible sheet
    // does not match, so the fade after it is found instead.
    double before = 0;
    double dispensing = 0;
    bool found = false;
    for (const LivingNotchStep& s : notch) {
        if (s.frame.paper >= 1 && s.frame.paperOpacity > 0.5 && s.duration > 0) {
            dispensing = s.duration;
            found = true;
            break;
        }
        before += s.duration;
    }
    if (!found)
        dispensing = 0;

    // Without time ahead of the sheet, as when the pocket is already open and wide enough,
    // noticing and reaching are left out. Otherwise they share it equally, 0.17 seconds each for a
    // before of 0.34.
    if (before > 0) {
        CharacterPose notice = n0();
        notice.offset = D;
        notice.rotation = R;
        notice.eyeSize = 1.12;
        notice.gaze = g2;
        notice.browRaise = 0.65;
        CharacterPose reach = n0();
        reach.offset = rm ? D : Vector2{D.x - 3, D.y};
        reach.rotation = rm ? R : R - c.amounts.reachTilt;
        reach.bend = rm ? 0 : -0.6 * c.amounts.reachBend;
        reach.eyeOpenness = 0.8;
        reach.gaze = g3;
        reach.browTilt = -5;
        b.mascot.push_back(step(Phase::noticing, notice, before / 2, notch.front().curve));
        b.mascot.push_back(step(Phase::reaching, reach, before / 2, eO));
    }

    CharacterPose present = n0();
    present.offset = D;
    present.rotation = R;
    present.stretch = proud ? 1.04 : 1;
    present.eyeSize = proud ? 1.08 : 1;
    present.gaze = g3;
    present.browRaise = proud ? 0.8 : CharacterPose::presenting().browRaise;

    // The shares 0.35, 0.3 and 0.35 add up to 1, so the mascot ends with the sheet: 0.52 seconds
    // split into 0.182, 0.156 and 0.182. Change one share and another has to make up for it.
    if (dispensing > 0) {
        CharacterPose unfold = n0();
        unfold.offset = rm ? D : Vector2{D.x + 2, D.y};
        unfold.rotation = R;
        unfold.stretch = rm ? 1 : 1.04;
        unfold.gaze = g3;
        unfold.browRaise = 0.4;
        unfold.mouthOpen = 0.1;
        CharacterPose strain = n0();
        strain.offset = rm ? D : Vector2{D.x, D.y + c.amounts.strainLift * E / 2};
        strain.rotation = rm ? R : R - 8 * E;
        strain.stretch = rm ? 1 : 1 - 0.07 * E;
        strain.eyeOpenness = 0.75;
        strain.gaze = g3;
        strain.browRaise = 0.3;
        strain.browTilt = 10;
        strain.mouthOpen = 0.2;
        b.mascot.push_back(step(Phase::unfolding, unfold, 0.35 * dispensing, eO));
        b.mascot.push_back(step(Phase::straining, strain, 0.3 * dispensing, eI));
        b.mascot.push_back(step(Phase::presenting, present, 0.35 * dispensing, rm ? eIO : PoseCurve::spring(0.4)));
    }
    // Holds the presenting pose if the notch steps run longer than the acting, so that reading
    // starts only after delivery.
    b.padCharacterTrack(Phase::presenting, present);

    CharacterPose read = n0();
    read.offset = D;
    read.rotation = R;
    read.gaze = g3;
    read.browRaise = 0.15;
    b.mascot.push_back(step(Phase::reading, read, c.timing.deliverySettle, eIO));
    b.padNotchTrack();
    return b;
}

// Withdraws the sheet while the mascot goes to sleep, and closes the pocket once both are done.
// How much acting there is depends on how far out, awake and visible the given pose is.
NotchSequenceBuilder notchRest(const CharacterPose& pose, const ChoreographyContext& c, const LivingNotchTiming& t,
                               const LivingNotchFrame& current)
{
    NotchSequenceBuilder b;
    b.current = current;
    const bool rm = c.reduceMotion;
    const ChoreographyTiming& ct = c.timing;
    const CharacterPose S = sleepingPose(c.geometry);
    const double w = peekProgress(pose, c);

    std::vector<LivingNotchStep> withdraw;
    const double P = current.pocket;
    const double Q = current.paper;
    const double W = current.width;
    // A tip is not withdrawn separately; it disappears with the closing pocket.
    if (paperIsOut(current)) {
        if (rm) {
            withdraw.push_back({{P, Q, 0, W}, t.reducedMotion, eIO, std::nullopt});
            withdraw.push_back({{P, 0, 1, W}, 0, inst, std::nullopt});
        } else {
            withdraw.push_back({{P, 0, 1, W}, t.paperRetract, eI, std::nullopt});
        }
    }
    b.appendNotchSteps(withdraw);
    // Only prepared here. Appending it now would close the pocket before the mascot is inside.
    const LivingNotchStep closing{{0, 0, 1, 0}, rm ? t.reducedMotion : t.pocketClose, eIO, LivingNotchCue::pocketCloses};

    if (rm) {
        // The drowsy look is for a mascot that can be seen. A progress of 0.5 at opacity 0.8 gives
        // 0.4 and passes; at opacity 0.55 it gives 0.275 and does not.
        if (clamp01(w) * clamp01(pose.opacity) > 0.3 && pose.eyeOpenness > 0.3 && pose.opacity > 0.5) {
            CharacterPose drowsy = pose;
            drowsy.eyeOpenness = c.amounts.sleepyEyes;
            drowsy.browRaise = -0.1;
            b.mascot.push_back(step(Phase::drowsy, drowsy, ct.sleepyGlance, eIO));
        }
        CharacterPose faded = pose;
        faded.eyeOpenness = c.amounts.sleepyEyes;
        faded.browRaise = -0.1;
        faded.opacity = 0;
        if (pose.opacity > 0)
            b.mascot.push_back(step(Phase::fadingOut, faded, ct.reducedMotionFade, eIO));
        // If withdrawing the sheet takes longer than the fade, the mascot stays invisible until it
        // is finished.
        b.padCharacterTrack(Phase::fadingOut, faded);
        // The move home is a jump made after the fade, so no travelling is seen.
        b.mascot.push_back(step(Phase::sleeping, S, 0, inst));
    } else {
        const bool clearlyOut = w > 0.3 && pose.eyeOpenness > 0.3 && pose.opacity > 0.5;
        // A mascot barely out, asleep or faint skips the farewell and slips in within 0.6 of the
        // usual time.
        double entering = 0.6 * ct.sleepySlip;
        if (clearlyOut) {
            entering = ct.sleepySlip;
            // Turned by the pose's own rotation rather than by peekRotation, since the mascot may
            // be caught at another angle. The yawn and the curl keep this gaze although they tilt
            // a little further.
            const Vector2 gamma = rotatedUnitVector(1, -0.15, pose.rotation);
            CharacterPose heading = pose;
            heading.eyeOpenness = c.amounts.sleepyEyes;
            heading.eyeSize = 1;
            heading.gaze = gamma;
            heading.browRaise = -0.05;
            heading.mouthOpen = 0;
            heading.pointerTracking = 0;

            CharacterPose yawn = pose;
            yawn.rotation = pose.rotation + 6;
            yawn.stretch = 1.08;
            yawn.eyeOpenness = 0.08;
            yawn.eyeSize = 1;
            yawn.gaze = gamma;
            yawn.browRaise = 0.6;
            yawn.mouthOpen = 0.8;
            yawn.pointerTracking = 0;

            CharacterPose curl = pose;
            curl.rotation = pose.rotation + 4;
            curl.stretch = 0.92;
            curl.bend = c.amounts.drowsyBend;
            curl.eyeOpenness = 0.15;
            curl.eyeSize = 1;
            curl.gaze = gamma;
            curl.browRaise = -0.15;
            curl.mouthOpen = 0;
            curl.pointerTracking = 0;

            b.mascot.push_back(step(Phase::headingHome, heading, ct.sleepyGlance, eO));
            b.mascot.push_back(step(Phase::yawning, yawn, ct.sleepyYawn, eIO));
            b.mascot.push_back(step(Phase::curling, curl, ct.sleepyApproach * 0.5, eIO));
        }
        b.mascot.push_back(step(Phase::entering, S, entering, eI));
        b.padCharacterTrack(Phase::entering, S);
    }

    // The append pads the notch to the mascot's end first, so the pocket starts to close only when
    // the mascot is in.
    b.appendNotchSteps({closing});
    // Both lengths are read after the append, so the difference is the closing time, 0.24 seconds
    // with the standard timing and full motion. Read earlier, it would leave the mascot track
    // short.
    b.mascot.push_back(step(Phase::sleeping, S, b.notchLength() - b.mascotLength(), inst));
    return b;
}

// The pose in which appendCuriousPeek ends and from which appendCuriousDelight starts and returns,
// so the two join without a jump. Reduced motion leaves out the shift and the lean and keeps the
// face.
CharacterPose curiousPose(const ChoreographyContext& c)
{
    const Vector2 K = peekPoint(c);
    const NotchPeekAmounts& a = c.notchAmounts;
    CharacterPose p;
    p.offset = c.reduceMotion ? K : Vector2{K.x - a.curiousShift, K.y};
    p.rotation = c.reduceMotion ? a.peekRotation : a.peekRotation + a.curiousLeanAngle + a.curiousTiltAngle;
    p.gaze = lyingGaze(0.2, 1, c);
    p.browRaise = 0.2;
    p.browTilt = 8;
    p.pointerTracking = 1;
    return p;
}

// Continues from the given pose and pocket openness: a mascot still inside stirs first, one
// already partly out goes straight to opening its eyes. The last steps belong to the mascot alone
// and the notch is not padded for them; a later appendNotchSteps on the same builder fills that
// gap.
void appendCuriousPeek(NotchSequenceBuilder& b, const CharacterPose& pose, const ChoreographyContext& c, double openness)
{
    const bool rm = c.reduceMotion;
    const ChoreographyTiming& t = c.timing;
    const NotchPeekAmounts& a = c.notchAmounts;
    const Vector2 K = peekPoint(c);
    const double R = a.peekRotation;
    const Vector2 g = lyingGaze(0.2, 1, c);
    double progress = clamp01(peekProgress(pose, c));
    if (rm)
        progress *= clamp01(pose.opacity);
    // The pocket opens without a paper tip, since no paper is involved in this peek.
    const LivingNotchFrame open{1, 0, 1, 0};

    CharacterPose stand;
    stand.offset = rm ? K : Vector2{K.x - a.curiousShift, K.y};
    stand.rotation = rm ? R : R + a.curiousLeanAngle;
    stand.gaze = g;
    stand.pointerTracking = 1;

    if (rm) {
        if (pose.offset != K) {
            CharacterPose hidden;
            hidden.offset = K;
            hidden.rotation = R;
            hidden.gaze = g;
            hidden.opacity = 0;
            b.mascot.push_back(step(Phase::stirring, hidden, 0, inst));
        }
        // Pocket and mascot take the same time here, so they appear together; an open pocket needs
        // no step.
        if (openness < 0.999)
            b.appendNotchSteps({{open, t.reducedMotionFade, eIO, std::nullopt}});
        b.mascot.push_back(step(Phase::emerging, stand, t.reducedMotionFade, eIO));
    } else {
        // Below 5 percent of the way the mascot counts as inside. The pocket then opens during
        // both stirring steps, whose shares of 0.45 and 0.55 add up to curiousNotice.
        if (progress < 0.05) {
            b.appendNotchSteps({{open, t.curiousNotice, PoseCurve::spring(LivingNotchTiming::standard().pocketOpenBounce),
                                 std::nullopt}});
            const CharacterPose S = sleepingPose(c.geometry);
            CharacterPose V = n0();
            V.offset = K;
            V.rotation = R;
            V.gaze = g;
            // Two small moves with closed eyes, the first at 0.6 of the emerge fraction and the
            // second at all of it. Turning by 5 degrees and then by 4 the other way makes the
            // mascot rock.
            CharacterPose stir1 = S.blend(V, std::nullopt, 0.6 * a.emergeFraction);
            stir1.rotation += 5;
            stir1.eyeOpenness = 0;
            stir1.gaze = {};
            stir1.pointerTracking = 0;
            CharacterPose stir2 = S.blend(V, std::nullopt, a.emergeFraction);
            stir2.rotation -= 4;
            stir2.eyeOpenness = 0;
            stir2.gaze = {};
            stir2.pointerTracking = 0;
            b.mascot.push_back(step(Phase::stirring, stir1, 0.45 * t.curiousNotice, eIO));
            // The pocket only has to finish opening, so it does so while the eyes open in the next
            // mascot step.
            b.mascot.push_back(step(Phase::stirring, stir2, 0.55 * t.curiousNotice, eO));
        } else if (openness < 0.999) {
            b.appendNotchSteps({{open, t.curiousEyes, eO, std::nullopt}});
        }
        CharacterPose eyes = n0();
        eyes.offset = K;
        eyes.rotation = R;
        eyes.eyeOpenness = 0.55;
        eyes.gaze = g;
        b.mascot.push_back(step(Phase::emerging, eyes, t.curiousEyes, eO));
        b.mascot.push_back(step(Phase::emerging, stand, t.curiousLean, PoseCurve::spring(0.2)));
    }

    // One blink in the standing pose, then the tilt. The hold and the reopening of the eyes share
    // a single step.
    CharacterPose shut = stand;
    shut.blink = 1;
    b.mascot.push_back(step(Phase::curious, shut, c.idleTiming.blinkClose, eI));
    b.mascot.push_back(step(Phase::curious, stand, c.idleTiming.blinkHold + c.idleTiming.blinkOpen, eO));
    b.mascot.push_back(step(Phase::curious, curiousPose(c), t.curiousTilt, rm ? eIO : PoseCurve::spring(0.3)));
}

// Adds a start of surprise and a moment of delight to the mascot track, without touching the
// notch. It expects the mascot to be in the curious pose already.
void appendCuriousDelight(NotchSequenceBuilder& b, const ChoreographyContext& c)
{
    const bool rm = c.reduceMotion;
    const ChoreographyTiming& t = c.timing;
    const NotchPeekAmounts& a = c.notchAmounts;
    const CharacterPose C = curiousPose(c);
    const CharacterPose& T = CharacterPose::startled();

    // Only the face comes from the startled pose; place, angle and gaze stay curious. The hop goes
    // along positive x and the delighted step along negative x, and reduced motion drops both.
    CharacterPose surprise = C;
    if (!rm)
        surprise.offset.x += a.delightHop;
    surprise.eyeSize = T.eyeSize;
    surprise.pupilSize = T.pupilSize;
    surprise.browRaise = T.browRaise;
    surprise.browTilt = T.browTilt;
    surprise.mouthOpen = T.mouthOpen;

    CharacterPose delight = C;
    if (!rm) {
        delight.offset.x -= a.delightStep;
        delight.stretch = 1.03;
    }
    delight.eyeSize = 1.06;
    delight.browRaise = 0.7;
    delight.browTilt = 0;

    b.mascot.push_back(step(Phase::startled, surprise, t.curiousSurprise, eO));
    b.mascot.push_back(step(Phase::approving, delight, t.curiousDelight, rm ? eIO : PoseCurve::spring(a.delightBounce)));
    b.mascot.push_back(step(Phase::curious, C, t.curiousSettle, eIO));
}

// Sends the mascot home and then shuts the pocket. A pocket already closed, at an openness of
// 0.001 or less, gets no notch step and no time for one.
void appendCuriousRetreat(NotchSequenceBuilder& b, const CharacterPose& pose, const ChoreographyContext& c,
                          double openness)
{
    const bool rm = c.reduceMotion;
    const ChoreographyTiming& t = c.timing;
    const bool closed = openness <= 0.001;
    const CharacterPose S = sleepingPose(c.geometry);
    const LivingNotchFrame shut{0, 0, 1, 0};

    if (rm) {
        // A mascot that is already invisible needs no fade, and skipping it saves that time.
        if (pose.opacity > 0) {
            CharacterPose faded = pose;
            faded.opacity = 0;
            b.mascot.push_back(step(Phase::fadingOut, faded, t.reducedMotionFade, eIO));
        }
        b.mascot.push_back(step(Phase::sleeping, S, 0, inst));
        // This comes after the fade on the mascot track, so the pocket waits for it; the sleeping
        // step below then lasts as long as the closing.
        if (!closed)
            b.appendNotchSteps({{shut, t.reducedMotionFade, eIO, std::nullopt}});
        b.mascot.push_back(step(Phase::sleeping, S, closed ? 0 : t.reducedMotionFade, inst));
        return;
    }

    const double e = peekProgress(pose, c);
    double entering = 0.6 * t.curiousSlip;
    // A last glance is given only by a mascot more than 0.3 of the way out with its eyes open
    // beyond 0.3. One below that goes in directly and in 0.6 of the time.
    if (e > 0.3 && pose.eyeOpenness > 0.3) {
        CharacterPose glance = n0();
        glance.offset = peekPoint(c);
        glance.rotation = c.notchAmounts.peekRotation;
        glance.gaze = lyingGaze(1, -0.15, c);
        b.mascot.push_back(step(Phase::glancing, glance, t.curiousGlance, eO));
        entering = t.curiousSlip;
    }
    b.mascot.push_back(step(Phase::entering, S, entering, eI));
    if (closed)
        return;
    // Appended after the entering step, so the pocket does not shut on a mascot still on its way
    // in. The sleeping step then covers the closing time.
    b.appendNotchSteps({{shut, t.curiousClose, eIO, std::nullopt}});
    b.mascot.push_back(step(Phase::sleeping, S, t.curiousClose, inst));
}

// Gives the gaze towards the pointer in the mascot's own turned frame, or nothing when no
// direction can be told.
std::optional<Vector2> notchGazeDirection(Vector2 mascotPoint, const CharacterPose& pose, Vector2 pointer)
{
    const double theta = pose.rotation * std::numbers::pi / 180;
    // The eye point lies 30 points, times the scale, from the offset position along the mascot's
    // own upward axis. Upright that is (0, -30); turned by 90 degrees it is (30, 0).
    const Vector2 eye = mascotPoint + pose.offset + Vector2{std::sin(theta), -std::cos(theta)} * (30 * pose.scale);
    const Vector2 d = pointer - eye;
    // At a point or less from the eye the direction would flicker with tiny movements. The
    // comparison is negated so that NaN ends here too; infinite distances are caught by the other
    // checks.
    if (!(std::abs(d.x) + std::abs(d.y) > 1) || !std::isfinite(d.x) || !std::isfinite(d.y))
        return std::nullopt;
    return rotatedUnitVector(d.x, d.y, pose.rotation);
}

} // namespace pindle::CharacterChoreography
