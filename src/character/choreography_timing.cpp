/*
 * Supplies the shared standard timing tables, compares two choreography tables and works out how
 * long a journey takes. A context copies both standard tables when it is made, so changing the
 * copy leaves the shared ones as they were. The travel time is the one duration here that is
 * computed, from the table's own speed and limits.
 */
#include "character/choreography_timing.h"

#include <algorithm>

namespace pindle {

const ChoreographyTiming& ChoreographyTiming::standard()
{
    // Holds the type's own default values, so a standard duration is changed where the field is
    // declared. It is made on the first call and lives until the program ends.
    static const ChoreographyTiming timing;
    return timing;
}

double ChoreographyTiming::travelTime(double distance) const
{
    // A speed below 1, zero and negatives included, counts as 1, which keeps the division finite
    // for a finite distance. With a speed of 600, a distance of 300 gives 0.5; a minimum of 0.6
    // would raise that to 0.6, and a maximum of 0.4 would cut it to 0.4.
    const double t = distance / std::max(1.0, travelSpeed);
    // Raise first, then lower, so that a table whose minimum is above its
    // maximum still answers the maximum; a NaN distance takes the minimum.
    return std::min(t > travelMinimum ? t : travelMinimum, travelMaximum);
}

bool operator==(const ChoreographyTiming& a, const ChoreographyTiming& b)
{
    // Exact comparison with no tolerance, so a table with a NaN in one of these fields differs
    // even from itself. A field added to the table has to be added here too, or tables that differ
    // only in it would compare equal.
    return a.stirring == b.stirring && a.emerging == b.emerging && a.dropping == b.dropping && a.oblivious == b.oblivious && a.startled == b.startled && a.recovering == b.recovering && a.yawning == b.yawning && a.settling == b.settling && a.catching == b.catching && a.sleepNotice == b.sleepNotice && a.sleepPrepare == b.sleepPrepare && a.approach == b.approach && a.enter == b.enter && a.noticing == b.noticing && a.reaching == b.reaching && a.unfolding == b.unfolding && a.folding == b.folding && a.stowing == b.stowing && a.reducedMotionFade == b.reducedMotionFade && a.idleHold == b.idleHold && a.glance == b.glance && a.glanceHold == b.glanceHold && a.surprise == b.surprise && a.surpriseHold == b.surpriseHold && a.yawnHold == b.yawnHold && a.travelNotice == b.travelNotice && a.travelPrepare == b.travelPrepare && a.travelMinimum == b.travelMinimum && a.travelMaximum == b.travelMaximum && a.travelArrive == b.travelArrive && a.grab == b.grab && a.carry == b.carry && a.carrySway == b.carrySway && a.dropLand == b.dropLand && a.dropSettle == b.dropSettle && a.clipboardGlance == b.clipboardGlance && a.clipboardPrepare == b.clipboardPrepare && a.clipboardUnfold == b.clipboardUnfold && a.clipboardSettle == b.clipboardSettle && a.clipboardCollapse == b.clipboardCollapse && a.clipboardAppear == b.clipboardAppear && a.clipboardVanish == b.clipboardVanish && a.reactionBeat == b.reactionBeat && a.reactionRelease == b.reactionRelease && a.screenshotNotice == b.screenshotNotice && a.screenshotPresent == b.screenshotPresent && a.screenshotAcknowledge == b.screenshotAcknowledge && a.curiousNotice == b.curiousNotice && a.curiousEyes == b.curiousEyes && a.curiousLean == b.curiousLean && a.curiousTilt == b.curiousTilt && a.curiousSurprise == b.curiousSurprise && a.curiousDelight == b.curiousDelight && a.curiousSettle == b.curiousSettle && a.curiousGlance == b.curiousGlance && a.curiousSlip == b.curiousSlip && a.curiousClose == b.curiousClose && a.curiousHold == b.curiousHold && a.catchTrack == b.catchTrack && a.catchBrace == b.catchBrace && a.catchImpact == b.catchImpact && a.catchRecover == b.catchRecover && a.catchWiggle == b.catchWiggle && a.catchPresent == b.catchPresent && a.catchAcknowledge == b.catchAcknowledge && a.deliveryNotice == b.deliveryNotice && a.deliveryTurn == b.deliveryTurn && a.deliveryReach == b.deliveryReach && a.deliveryEmerge == b.deliveryEmerge && a.deliveryStrain == b.deliveryStrain && a.deliveryRecover == b.deliveryRecover && a.deliverySettle == b.deliverySettle && a.sleepyGlance == b.sleepyGlance && a.sleepyYawn == b.sleepyYawn && a.sleepyApproach == b.sleepyApproach && a.sleepySlip == b.sleepySlip && a.packHold == b.packHold && a.travelSpeed == b.travelSpeed;
}

const IdleAnimationTiming& IdleAnimationTiming::standard()
{
    // Shared and read-only like the choreography table, and likewise made from its type's
    // defaults.
    static const IdleAnimationTiming timing;
    return timing;
}

} // namespace pindle
