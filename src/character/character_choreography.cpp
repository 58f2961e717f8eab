/*
 * Builds the mascot's animations as plain lists of steps: a phase, a target pose, a duration, a
 * curve and sometimes a paper stage. The functions keep no state; they compute from their
 * arguments, and a list does nothing until a player such as CharacterAnimator::play() runs it. A
 * step says only where the pose ends, so it starts from whatever the step before, or the pose at
 * the time, left behind. Reduced motion cuts the body's movement down but leads to the same paper
 * stage. In offsets, y grows downwards.
 */
#include "character/character_choreography.h"

#include <algorithm>
#include <cmath>

namespace pindle::CharacterChoreography {

namespace {

// Leaving out paper asks for no paper change. A given stage moves with this step's own duration
// and curve, because the animator takes both from the segment that carries the cue.
ChoreographyStep step(CharacterPhase phase, const CharacterPose& pose, double duration, PoseCurve curve,
                      std::optional<PaperStage> paper = std::nullopt, std::optional<Vector2> arc = std::nullopt)
{
    return {phase, pose, duration, curve, paper, arc};
}

const PoseCurve eI = PoseCurve::easeIn();
const PoseCurve eO = PoseCurve::easeOut();
const PoseCurve eIO = PoseCurve::easeInOut();
const PoseCurve inst = PoseCurve::instant();
PoseCurve sp(double bounce) { return PoseCurve::spring(bounce); }

using Phase = CharacterPhase;

// The neutral pose with the eyes not following the pointer.
CharacterPose n0()
{
    // Used for in-between poses with a scripted gaze, so the pointer can't pull the eyes away.
    // Sequences that end at rest finish with a plain CharacterPose, which gives the eyes back to
    // the pointer.
    CharacterPose p;
    p.pointerTracking = 0;
    return p;
}

CharacterPose presenting(bool mirrored)
{
    return CharacterPose::presenting().adjusted(false, mirrored);
}

// A broken vector (a drag direction or offset holding NaN or infinity) counts
// as none, so that no pose carries a NaN into the drawing.
Vector2 sound(Vector2 v)
{
    // One bad component drops both: {NaN, 5} becomes {0, 0}, not {0, 5}.
    return std::isfinite(v.x) && std::isfinite(v.y) ? v : Vector2{};
}

// Multiplied into sideways values (x offset, rotation, bend, gaze x): a tilt of 6 * s is -6 with
// the paper on the left.
double sign(bool mirrored) { return mirrored ? -1 : 1; }

} // namespace

// Both the first pose of the full wake() and the last of returnToSleep(), so the two join without
// a jump; a change here moves both.
CharacterPose sleepingPose(const ChoreographyGeometry& g)
{
    CharacterPose s;
    s.offset = {g.homeOffset.x, g.notchY()};
    s.rotation = -90;
    s.scale = g.sleepScale;
    s.eyeOpenness = 0;
    s.browRaise = -0.2;
    s.pointerTracking = 0;
    return s;
}

Steps wake(const ChoreographyGeometry& g, const ChoreographyTiming& t, bool reduceMotion)
{
    if (reduceMotion) {
        // The zero-length first step hides the mascot at once, so the fade starts from nothing
        // whatever was shown before.
        CharacterPose hidden;
        hidden.opacity = 0;
        return {step(Phase::sleeping, hidden, 0, inst), step(Phase::fadingIn, CharacterPose{}, t.reducedMotionFade, eIO)};
    }
    const double x = g.homeOffset.x;
    const double y = g.homeOffset.y;
    const double yn = g.notchY();
    const double i = g.topInset;
    const double r = g.restDepth;
    const CharacterPose S = sleepingPose(g);

    // The two stirs swing 6 degrees to either side of the sleeping -90, to -84 and -96, and share
    // t.stirring half and half.
    CharacterPose stir1 = S;
    stir1.offset = {x + 3, yn + 2};
    stir1.rotation = -84;
    stir1.bend = 0.3;

    CharacterPose stir2 = S;
    stir2.offset = {x - 3, yn + 7};
    stir2.rotation = -96;
    stir2.bend = -0.3;
    stir2.browRaise = 0.25;

    CharacterPose emerge = n0();
    // A depth below the top turned into an offset from rest by taking off restDepth: with topInset
    // 30, restDepth 50 and home y 0 this is 30 + 16 - 50 = -4, just above the resting place.
    emerge.offset = {x + 5, i + 16 - r + y};
    emerge.rotation = -40;
    emerge.scale = 0.9;
    emerge.stretch = 1.1;
    emerge.bend = 0.45;
    emerge.eyeOpenness = 0.2;
    emerge.browRaise = -0.1;

    // The depths are computed as written, adding and taking away the rest
    // depth, so that they round exactly as everywhere else.
    CharacterPose drop = n0();
    drop.offset = {x, ((44 + r) - r) + y};
    drop.rotation = 6;
    drop.stretch = 1.2;
    drop.bend = -0.3;
    drop.eyeOpenness = 0.3;

    // Sinks 6 past the drop with the eyes not yet half open. The shock comes with startled, which
    // pulls up to 40 below home before recover gets there.
    CharacterPose oblivious = n0();
    oblivious.offset = {x, ((44 + r) - r) + y + 6};
    oblivious.rotation = 3;
    oblivious.stretch = 1.12;
    oblivious.bend = -0.15;
    oblivious.eyeOpenness = 0.45;

    CharacterPose startled = CharacterPose::startled();
    startled.offset = {x, ((40 + r) - r) + y};
    startled.rotation = -2;
    startled.stretch = 1.1;
    startled.gaze = {0, 0.85};

    CharacterPose recover = n0();
    recover.offset = {x, (r - r) + y};
    recover.stretch = 0.96;
    recover.eyeSize = 1.08;
    recover.pupilSize = 0.9;
    recover.gaze = {0, -0.35};
    recover.browRaise = 0.4;

    CharacterPose yawn = CharacterPose::yawning();
    yawn.offset = {x, (r - r) + y};

    // Not n0(): the last pose lets the eyes follow the pointer again.
    CharacterPose settled;
    settled.offset = {x, (r - r) + y};

    return {
        step(Phase::sleeping, S, 0, inst),
        step(Phase::stirring, stir1, t.stirring * 0.5, eIO),
        step(Phase::stirring, stir2, t.stirring * 0.5, eIO),
        step(Phase::emerging, emerge, t.emerging, eI),
        step(Phase::dropping, drop, t.dropping, eI),
        step(Phase::dropping, oblivious, t.oblivious, eO),
        step(Phase::startled, startled, t.startled, eO),
        step(Phase::recovering, recover, t.recovering, sp(0.35)),
        step(Phase::yawning, yawn, t.yawning, eIO),
        step(Phase::settling, settled, t.settling, sp(0.25)),
    };
}

// For a mascot caught on its way to sleep. There is no step that sets a starting pose, so it goes
// on from the one it was in; offset is where it was caught, relative to rest.
Steps wakeFromReturn(const ChoreographyTiming& t, bool reduceMotion, Vector2 offset)
{
    if (reduceMotion)
        return {step(Phase::fadingIn, CharacterPose{}, t.reducedMotionFade, eIO)};
    offset = sound(offset);
    CharacterPose caught = n0();
    caught.offset = offset;
    caught.eyeSize = 1.12;
    caught.browRaise = 0.6;
    // The way back takes travelTime() for the distance, but at least t.catching, so a short hop
    // doesn't snap.
    return {
        step(Phase::catching, caught, t.catching * 0.4, eO),
        step(Phase::catching, CharacterPose{}, std::max(t.catching, t.travelTime(offset.length())), sp(0.3)),
        step(Phase::settling, CharacterPose{}, t.settling, eO),
    };
}

Steps returnToSleep(Vector2 from, const ChoreographyContext& c)
{
    const ChoreographyTiming& t = c.timing;
    const ChoreographyAmounts& a = c.amounts;
    const ChoreographyGeometry& g = c.geometry;
    const CharacterPose S = sleepingPose(g);
    from = sound(from);
    // Fades out on the spot and only then switches to S, so no move to the notch is seen.
    if (c.reduceMotion) {
        CharacterPose fade = n0();
        fade.offset = from;
        fade.eyeOpenness = a.sleepyEyes;
        fade.browRaise = -0.1;
        fade.opacity = 0;
        return {step(Phase::fadingOut, fade, t.reducedMotionFade, eIO, PaperStage::hidden),
                step(Phase::sleeping, S, 0, inst)};
    }
    const Vector2 h = g.homeOffset;
    // Below 24 the way is too short to show: ux is 0, the eyes look up and the travel step is left
    // out. That also keeps v = 0 out of the divisions. From (40, 30) to a home at (0, 0), v is 50,
    // ux is -0.8 and gy is 0.9 * -30 / 50 = -0.54.
    const double v = (h - from).length();
    const bool long_ = v >= 24;
    const double ux = long_ ? (h.x - from.x) / v : 0;
    const double gy = long_ ? 0.9 * (h.y - from.y) / v : -0.9;

    CharacterPose glance = n0();
    glance.offset = from;
    glance.eyeOpenness = a.sleepyEyes;
    glance.gaze = {0.9 * ux, gy};
    glance.browRaise = -0.05;

    CharacterPose yawn = CharacterPose::yawning();
    yawn.offset = from;
    yawn.stretch = 1.1;
    yawn.mouthOpen = 0.8;

    CharacterPose curl = n0();
    curl.offset = {from.x, from.y + 2};
    curl.rotation = -4 * ux;
    curl.stretch = 0.92;
    // On a short or vertical way ux is 0; the 1 keeps the curl from vanishing then.
    curl.bend = (ux == 0 ? 1 : ux) * a.drowsyBend;
    curl.eyeOpenness = 0.25;
    curl.gaze = {0.9 * ux, gy};
    curl.browRaise = -0.15;

    Steps steps{
        step(Phase::headingHome, glance, t.sleepyGlance, eO, PaperStage::hidden),
        step(Phase::yawning, yawn, t.sleepyYawn, eIO),
        step(Phase::curling, curl, t.sleepyApproach * 0.5, eIO),
    };
    if (long_) {
        CharacterPose travel = n0();
        travel.offset = h;
        travel.rotation = 8 * ux;
        travel.stretch = 1.05;
        travel.bend = -0.25 * ux;
        travel.eyeOpenness = 0.3;
        travel.gaze = 0.9 * Vector2{(h.x - from.x) / v, (h.y - from.y) / v};
        // The midpoint raised by 12% of the distance, at most 30: from (40, 30) to (0, 0) it is
        // (20, 15 - 6) = (20, 9).
        const Vector2 arc{(from.x + h.x) / 2, (from.y + h.y) / 2 - std::min(30.0, 0.12 * v)};
        steps.push_back(step(Phase::travelling, travel, t.travelTime(v), eIO, std::nullopt, arc));
    }
    CharacterPose approach = n0();
    approach.offset = {h.x + 4, g.topInset + 14 - g.restDepth + h.y};
    approach.rotation = -45;
    approach.scale = 0.85;
    approach.stretch = 1.06;
    approach.bend = 0.5 * a.drowsyBend + 0.4;
    approach.eyeOpenness = 0.08;
    approach.browRaise = -0.2;
    steps.push_back(step(Phase::approaching, approach, t.sleepyApproach, eO));
    steps.push_back(step(Phase::entering, S, t.sleepySlip, eI));
    return steps;
}

// offset is the old place seen from the new one, so the poses start at offset and end at zero.
Steps travel(const ChoreographyTiming& t, bool reduceMotion, Vector2 offset)
{
    offset = sound(offset);
    double d = offset.length();
    if (d <= 0.001)
        d = 0;
    // Short ways get a single plain step, and with d at 0 one without duration. Past this point d
    // is at least 24, so the division by it below needs no floor.
    if (reduceMotion || d < 24)
        return {step(Phase::travelling, CharacterPose{}, d == 0 ? 0 : t.reducedMotionFade, eIO)};
    // Unit vector towards the destination: offset (-60, 80) has d = 100 and e = (0.6, -0.8). The
    // body first leans back by -4 * e.x = -2.4 degrees, then into the way by 8 * e.x = 4.8.
    const Vector2 e = -offset / d;
    const Vector2 f = 0.9 * e;

    CharacterPose look = n0();
    look.offset = offset;
    look.gaze = f;
    look.browRaise = 0.35;

    CharacterPose prepare = n0();
    prepare.offset = offset;
    prepare.rotation = -4 * e.x;
    prepare.stretch = 0.92;
    prepare.bend = 0.15 * e.x;
    prepare.gaze = f;
    prepare.browRaise = 0.35;

    CharacterPose move = n0();
    move.rotation = 8 * e.x;
    move.stretch = 1.06;
    move.bend = -0.25 * e.x;
    move.gaze = f;
    move.browRaise = 0.25;

    CharacterPose arrive;
    arrive.gaze = 0.4 * e;
    // The eyes go back to the pointer in stages: 0.3 here, fully in the settling step.
    arrive.pointerTracking = 0.3;

    // Like the arc in returnToSleep() but higher, 15% up to 40: for (-60, 80) it is (-30, 40 - 15)
    // = (-30, 25).
    const Vector2 arc{offset.x / 2, offset.y / 2 - std::min(40.0, 0.15 * d)};
    return {
        step(Phase::lookingAhead, look, t.travelNotice, eO),
        step(Phase::preparing, prepare, t.travelPrepare, eIO),
        step(Phase::travelling, move, t.travelTime(d), eIO, std::nullopt, arc),
        step(Phase::arriving, arrive, t.travelArrive, sp(0.3)),
        step(Phase::settling, CharacterPose{}, t.settling, eO),
    };
}

Steps grab(const ChoreographyTiming& t, bool reduceMotion, bool hidesPaper)
{
    // nullopt, not a stage, when the paper may stay: grabbing then asks for no change to it.
    const std::optional<PaperStage> paper = hidesPaper ? std::optional(PaperStage::hidden) : std::nullopt;
    if (reduceMotion) {
        CharacterPose held = CharacterPose::held();
        held.stretch = 1;
        return {step(Phase::carried, held, t.reducedMotionFade, eO, paper)};
    }
    CharacterPose grabbed = n0();
    grabbed.stretch = 1.08;
    grabbed.bend = 0.1;
    grabbed.eyeSize = 1.12;
    grabbed.pupilSize = 0.9;
    grabbed.gaze = {0, -0.7};
    grabbed.browRaise = 0.8;
    grabbed.browTilt = 6;
    grabbed.mouthOpen = 0.15;
    return {step(Phase::grabbed, grabbed, t.grab, eO, paper), step(Phase::carried, CharacterPose::held(), t.carry, eIO)};
}

Steps land(const ChoreographyTiming& t, bool reduceMotion, Vector2 offset)
{
    if (reduceMotion)
        return {step(Phase::settling, CharacterPose{}, t.reducedMotionFade, eO)};
    offset = sound(offset);
    CharacterPose landing = n0();
    landing.offset = {offset.x, offset.y + 4};
    landing.stretch = 0.9;
    landing.eyeSize = 1.05;
    landing.gaze = {0, 0.3};
    landing.browRaise = 0.3;
    return {step(Phase::landing, landing, t.dropLand, eI), step(Phase::settling, CharacterPose{}, t.dropSettle, sp(0.3))};
}

CharacterPose readingPose(bool fullSize, bool mirrored)
{
    CharacterPose p = presenting(mirrored);
    if (!fullSize)
        p.scale = 0.85;
    // Fully transparent whatever the arguments, so on its own this pose shows nothing.
    p.opacity = 0;
    return p;
}

Steps presentPaper(const ChoreographyTiming& t, bool reduceMotion, bool mirrored)
{
    if (reduceMotion)
        return {step(Phase::presenting, presenting(mirrored), t.reducedMotionFade, eIO, PaperStage::expanded)};
    return {step(Phase::presenting, presenting(mirrored), t.clipboardAppear, eO, PaperStage::expanded)};
}

Steps expandPaper(const ChoreographyTiming& t, bool reduceMotion, bool mirrored)
{
    const CharacterPose P = presenting(mirrored);
    if (reduceMotion)
        return {step(Phase::reading, P, t.reducedMotionFade, eIO, PaperStage::expanded)};
    const double s = sign(mirrored);

    CharacterPose glance = P;
    glance.eyeSize = 1.04;
    glance.gaze = {s, 0.5};
    glance.browRaise = 0.35;

    CharacterPose prepare = glance;
    prepare.rotation = 4 * s;
    prepare.stretch = 0.97;
    prepare.bend = 0.22 * s;

    CharacterPose unfold = n0();
    unfold.rotation = -4 * s;
    unfold.stretch = 1.05;
    unfold.bend = -0.22 * s;
    unfold.gaze = {0.8 * s, 0.55};
    unfold.browRaise = 0.45;

    // The paper cue sits on the third step, so the paper waits until glance and prepare are over.
    return {
        step(Phase::expanding, glance, t.clipboardGlance, eO),
        step(Phase::expanding, prepare, t.clipboardPrepare, eI),
        step(Phase::unfolding, unfold, t.clipboardUnfold, sp(0.2), PaperStage::expanded),
        step(Phase::reading, P, t.clipboardSettle, eO),
    };
}

// Brings the paper back to open, not away, so it ends in the reading pose; stowPaper() puts it
// away.
Steps collapsePaper(const ChoreographyTiming& t, bool reduceMotion, bool mirrored)
{
    const CharacterPose P = presenting(mirrored);
    if (reduceMotion)
        return {step(Phase::reading, P, t.reducedMotionFade, eIO, PaperStage::open)};
    const double s = sign(mirrored);
    CharacterPose collapse = n0();
    collapse.rotation = 5 * s;
    collapse.bend = 0.3 * s;
    collapse.gaze = {s, 0.3};
    return {step(Phase::collapsing, collapse, t.clipboardCollapse, eIO, PaperStage::open),
            step(Phase::reading, P, t.clipboardSettle, eO)};
}

Steps stowPaper(const ChoreographyTiming& t, bool reduceMotion, bool mirrored, bool handOverFirst)
{
    if (reduceMotion)
        return {step(Phase::stowing, CharacterPose{}, t.reducedMotionFade, eIO, PaperStage::hidden)};
    const double s = sign(mirrored);
    Steps steps;
    if (handOverFirst) {
        CharacterPose hand = presenting(mirrored);
        hand.offset = {3 * s, 1};
        hand.rotation = 6 * s;
        hand.bend = 0.3 * s;
        hand.gaze = {s, 0.4};
        hand.browRaise = 0.5;
        steps.push_back(step(Phase::handingOver, hand, t.reactionBeat, eO));
    }
    CharacterPose fold = n0();
    fold.rotation = 5 * s;
    fold.bend = 0.35 * s;
    fold.gaze = {s, 0.15};
    // Folded and hidden get a step each, so that the folding is seen before the paper goes.
    steps.push_back(step(Phase::folding, fold, t.folding, eI, PaperStage::folded));
    steps.push_back(step(Phase::stowing, CharacterPose{}, t.stowing, sp(0.3), PaperStage::hidden));
    return steps;
}

Steps clipboardReaction(ClipboardReaction reaction, bool reduceMotion, bool mirrored, const ChoreographyTiming& t)
{
    const CharacterPose P = presenting(mirrored);
    const double s = sign(mirrored);
    // Starts from the presenting pose, so a reaction states only what differs and the release step
    // back to P undoes just that.
    CharacterPose beat = P;
    Phase phase = Phase::searching;
    switch (reaction) {
    case ClipboardReaction::searching:
        phase = Phase::searching;
        beat.gaze = {0.9 * s, 0.85};
        beat.browRaise = 0.3;
        break;
    case ClipboardReaction::handingOver:
        phase = Phase::handingOver;
        beat.offset = {3 * s, 1};
        beat.rotation = 6 * s;
        beat.bend = 0.3 * s;
        beat.gaze = {s, 0.4};
        beat.browRaise = 0.5;
        break;
    case ClipboardReaction::approving:
        phase = Phase::approving;
        beat.stretch = 1.03;
        beat.eyeSize = 1.06;
        beat.browRaise = 0.7;
        break;
    case ClipboardReaction::puzzled:
        phase = Phase::puzzled;
        beat.rotation = -3 * s;
        beat.gaze = {0.6 * s, 0.7};
        beat.browRaise = 0.2;
        beat.browTilt = 8;
        break;
    }
    // Takes back the body's part and keeps the face, so the reaction still reads through eyes,
    // brows and gaze.
    if (reduceMotion) {
        beat.offset = P.offset;
        beat.rotation = P.rotation;
        beat.bend = P.bend;
        beat.stretch = 1;
    }
    return {step(phase, beat, t.reactionBeat, eO), step(Phase::reading, P, t.reactionRelease, eIO)};
}

Steps acknowledgeCapture(const ChoreographyTiming& t, bool reduceMotion, bool holdsPaper, bool mirrored)
{
    const CharacterPose B = holdsPaper ? presenting(mirrored) : CharacterPose{};
    CharacterPose ack = B;
    if (!reduceMotion) {
        ack.offset = {0, 1};
        ack.rotation = B.rotation - 2;
        ack.bend = B.bend + 0.06;
    }
    ack.gaze = {0.5 * B.gaze.x, 0.4};
    ack.browRaise = -0.1;
    ack.browTilt = 5;
    // B may be the plain pose, whose eyes follow the pointer; that would spoil the glance down.
    ack.pointerTracking = 0;
    return {step(Phase::acknowledging, ack, t.screenshotAcknowledge, eO),
            step(holdsPaper ? Phase::reading : Phase::settling, B, t.reactionRelease, eIO)};
}

Steps presentCapture(const ChoreographyTiming& t, bool reduceMotion, bool mirrored)
{
    Steps steps{reduceMotion
                    ? step(Phase::presenting, presenting(mirrored), t.reducedMotionFade, eIO, PaperStage::open)
                    : step(Phase::presenting, presenting(mirrored), t.clipboardAppear, eO, PaperStage::open)};
    // holdsPaper is true here because the step above has just shown the paper; the sequence
    // therefore ends in reading.
    for (ChoreographyStep& s : acknowledgeCapture(t, reduceMotion, true, mirrored))
        steps.push_back(std::move(s));
    return steps;
}

Steps deliverPaper(PaperMode kind, bool mirrored, const ChoreographyContext& c)
{
    const ChoreographyTiming& t = c.timing;
    const ChoreographyAmounts& a = c.amounts;
    const bool rm = c.reduceMotion;
    // Large papers go to expanded and strain the mascot in full; the others stop at open with 0.6
    // of it: the tilt of 6 becomes 3.6 and the stretch of 0.93 becomes 0.958.
    const bool large = kind == PaperMode::clipboard || kind == PaperMode::fileShelf || kind == PaperMode::quickNotes;
    const PaperStage G = large ? PaperStage::expanded : PaperStage::open;
    const double E = large ? 1 : 0.6;
    // Written for a paper on the right; mirrored for the left, and with the
    // body held still under reduced motion.
    const auto adjust = [&](const CharacterPose& p) { return p.adjusted(rm, mirrored); };

    Steps steps;
    // Commands get the long entrance; the other kinds arrive in one step whose pose merges notice
    // and reach.
    if (kind == PaperMode::commands) {
        CharacterPose notice = n0();
        notice.eyeSize = 1.12;
        notice.gaze = {0.4, -0.1};
        notice.browRaise = 0.65;
        if (rm) {
            // One step stands in for the four below and carries their last paper stage, so the
            // paper ends up the same.
            steps.push_back(step(Phase::unfolding, adjust(notice), t.reducedMotionFade, eIO, G));
        } else {
            CharacterPose turn = n0();
            turn.rotation = 3;
            turn.eyeSize = 1.06;
            turn.gaze = {1, 0.15};
            turn.browRaise = 0.65;

            CharacterPose reach = n0();
            reach.offset = {4, 0};
            reach.rotation = a.reachTilt;
            reach.bend = a.reachBend;
            reach.eyeOpenness = 0.8;
            reach.gaze = {1, 0.25};
            reach.browRaise = 0.15;
            reach.browTilt = -5;

            CharacterPose unfold = n0();
            unfold.rotation = -4;
            unfold.stretch = 1.05;
            unfold.bend = -0.2;
            unfold.gaze = {0.85, 0.3};
            unfold.browRaise = 0.4;
            unfold.mouthOpen = 0.1;

            steps.push_back(step(Phase::noticing, adjust(notice), t.deliveryNotice, eO));
            steps.push_back(step(Phase::turning, adjust(turn), t.deliveryTurn, eIO));
            steps.push_back(step(Phase::reaching, adjust(reach), t.deliveryReach, eO, PaperStage::folded));
            steps.push_back(step(Phase::unfolding, adjust(unfold), t.deliveryEmerge, sp(0.3), G));
        }
    } else {
        CharacterPose present = n0();
        present.offset = {4, 0};
        present.rotation = a.reachTilt;
        present.bend = a.reachBend;
        present.eyeOpenness = 0.8;
        present.eyeSize = 1.12;
        present.gaze = {1, 0.25};
        present.browRaise = 0.65;
        present.browTilt = -5;
        if (rm)
            steps.push_back(step(Phase::presenting, adjust(present), t.reducedMotionFade, eIO, G));
        else if (kind == PaperMode::screenshot)
            steps.push_back(step(Phase::presenting, adjust(present), t.screenshotPresent, sp(0.3), G));
        else
            steps.push_back(step(Phase::presenting, adjust(present), t.clipboardAppear, eO, G));
    }

    CharacterPose strain = n0();
    strain.offset = {2 * E, a.strainLift * E};
    strain.rotation = 6 * E;
    strain.stretch = 1 - 0.07 * E;
    strain.bend = 0.3 * E;
    strain.eyeOpenness = 0.75;
    strain.gaze = {0.8, 0.6};
    strain.browRaise = 0.3;
    strain.browTilt = 10;
    strain.mouthOpen = 0.2;

    // Left unmirrored because adjust() does that below; the last step skips adjust() and uses
    // presenting(mirrored) directly.
    CharacterPose recover = CharacterPose::presenting();
    recover.offset = {1, -a.presentRise};
    recover.rotation = 3;
    recover.stretch = 1.05;
    recover.eyeSize = 1.08;
    recover.browRaise = 0.8;

    steps.push_back(step(Phase::straining, adjust(strain), t.deliveryStrain, eI));
    steps.push_back(step(Phase::presenting, adjust(recover), t.deliveryRecover, rm ? eIO : sp(0.4)));
    steps.push_back(step(Phase::reading, presenting(mirrored), t.deliverySettle, eIO));
    return steps;
}

Steps braceForCatch(Vector2 direction, const ChoreographyContext& c)
{
    direction = sound(direction);
    // Unit vector along the direction; the floor turns a zero direction into (0, 0), so the body
    // doesn't lean and the gaze stays in the middle.
    const Vector2 u = direction / std::max(0.001, direction.length());
    const bool rm = c.reduceMotion;

    CharacterPose track = n0();
    track.rotation = rm ? 0 : 4 * u.x;
    track.eyeSize = 1.1;
    track.gaze = 0.9 * u;
    track.browRaise = 0.5;

    CharacterPose brace = n0();
    brace.rotation = rm ? 0 : 4 * u.x;
    brace.offset = rm ? Vector2{} : Vector2{0, 2};
    brace.stretch = rm ? 1 : c.amounts.braceStretch;
    brace.bend = rm ? 0 : -0.15 * u.x;
    brace.eyeSize = 1.12;
    brace.pupilSize = 0.9;
    brace.gaze = 0.9 * u;
    brace.browRaise = 0.1;
    brace.browTilt = -6;

    // Ends still braced, with no step back to rest: another sequence, such as catchReaction(), has
    // to release it.
    return {step(Phase::tracking, track, c.timing.catchTrack, eO), step(Phase::bracing, brace, c.timing.catchBrace, eIO)};
}

Steps catchReaction(FileCatchOutcome outcome, bool mirrored, Vector2 direction, const ChoreographyContext& c)
{
    const ChoreographyTiming& t = c.timing;
    const ChoreographyAmounts& a = c.amounts;
    const bool M = !c.reduceMotion;
    const CharacterPose P = presenting(mirrored);
    const double s = sign(mirrored);
    direction = sound(direction);
    // Points against the direction, the way the body is pushed. With direction (0, -1) k.y is 1
    // and lift is impactShift + 3; with (0, 1) k.y is negative, the max() gives 0 and lift stays
    // 3.
    const Vector2 k = -direction / std::max(0.001, direction.length());
    const double lift = std::max(0.0, k.y) * a.impactShift + 3;

    // The impact with the body's movement, also the base of the duplicate's.
    CharacterPose impactMoving = n0();
    impactMoving.offset = {a.impactShift * k.x, lift};
    impactMoving.rotation = 5 * k.x;
    impactMoving.stretch = a.impactStretch;
    impactMoving.bend = 0.35 * k.x;
    impactMoving.eyeOpenness = 0.35;
    impactMoving.browRaise = -0.2;
    impactMoving.mouthOpen = 0.25;

    // The shared ending of duplicate, full and failed: show the paper, then read. The added
    // outcome has its own livelier presenting step and shares only read.
    const ChoreographyStep showPaper = M ? step(Phase::presenting, P, t.clipboardAppear, eO, PaperStage::expanded)
                                         : step(Phase::presenting, P, t.reducedMotionFade, eIO, PaperStage::expanded);
    const ChoreographyStep read = step(Phase::reading, P, t.reactionRelease, eIO);

    switch (outcome) {
    case FileCatchOutcome::added: {
        CharacterPose impact = n0();
        if (M)
            impact = impactMoving;
        // Set again because without movement impact is just n0(); with movement the values are the
        // same.
        impact.eyeOpenness = 0.35;
        impact.browRaise = -0.2;
        impact.mouthOpen = 0.25;

        CharacterPose recover = n0();
        if (M) {
            recover.offset = {0, -3};
            recover.stretch = 1.08;
        }
        recover.eyeSize = 1.1;
        recover.gaze = {0, -0.3};
        recover.browRaise = 0.6;

        CharacterPose wiggle1 = n0();
        if (M) {
            wiggle1.rotation = -a.celebrateTilt;
            wiggle1.stretch = 1.03;
            wiggle1.bend = 0.12;
        }
        wiggle1.eyeSize = 1.06;
        wiggle1.browRaise = 0.7;
        // The same wiggle to the other side; it copies eyes and brows, so set those before this
        // line.
        CharacterPose wiggle2 = wiggle1;
        if (M) {
            wiggle2.rotation = a.celebrateTilt;
            wiggle2.bend = -0.12;
        }

        CharacterPose present = P;
        if (M) {
            present.offset = {2 * s, -3};
            present.rotation = 5 * s;
            present.stretch = 1.05;
        }
        present.eyeSize = 1.08;
        present.browRaise = 0.8;

        return {
            step(Phase::impact, impact, t.catchImpact, eO),
            step(Phase::recovering, recover, t.catchRecover, M ? sp(a.recoverBounce) : eIO),
            step(Phase::celebrating, wiggle1, t.catchWiggle, eIO),
            step(Phase::celebrating, wiggle2, t.catchWiggle, eIO),
            M ? step(Phase::presenting, present, t.catchPresent, sp(0.3), PaperStage::expanded)
              : step(Phase::presenting, present, t.reducedMotionFade, eIO, PaperStage::expanded),
            read,
        };
    }
    case FileCatchOutcome::duplicate: {
        // Half an impact: the blend at 0.5 brings the tilt from 5 * k.x to 2.5 * k.x. The eye
        // opening is then set outright, replacing the blended one.
        CharacterPose impact = n0().blend(impactMoving, std::nullopt, 0.5);
        impact.eyeOpenness = 0.6;
        // The blend comes from the moving impact, so the body's part has to come out afterwards.
        // No mirroring, since k already holds the real direction.
        if (!M)
            impact = impact.adjusted(true, false);
        CharacterPose puzzled = n0();
        if (M)
            puzzled.rotation = -3;
        puzzled.gaze = {0.6 * s, 0.7};
        puzzled.browRaise = 0.2;
        puzzled.browTilt = 8;
        return {step(Phase::impact, impact, t.catchImpact, eO), step(Phase::puzzled, puzzled, t.catchAcknowledge, eO),
                showPaper, read};
    }
    case FileCatchOutcome::full:
    case FileCatchOutcome::failed: {
        CharacterPose ack = n0();
        if (M) {
            ack.offset = {0, 1};
            ack.rotation = -2;
            ack.bend = 0.06;
        }
        ack.gaze = {0, 0.4};
        ack.browRaise = -0.1;
        ack.browTilt = 5;
        return {step(Phase::acknowledging, ack, t.catchAcknowledge, eO), showPaper, read};
    }
    // No catch to react to: one settling step without a paper cue, the same with and without
    // reduced motion.
    case FileCatchOutcome::cancelled:
        break;
    }
    return {step(Phase::settling, CharacterPose{}, t.catchAcknowledge, eIO)};
}

} // namespace pindle::CharacterChoreography
