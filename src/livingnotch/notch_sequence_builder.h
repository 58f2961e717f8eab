#pragma once

#include "character/character_choreography.h"
#include "livingnotch/living_notch_step.h"

#include <optional>
#include <vector>

namespace pindle {

// Two tracks built together, one for the mascot and one for the notch, kept
// the same length so that both animators, started together, end together.
struct NotchSequenceBuilder
{
    std::vector<ChoreographyStep> mascot;
    std::vector<LivingNotchStep> notch;
    LivingNotchFrame current; // the frame the notch track ends in

    double mascotLength() const;
    double notchLength() const;

    // Balances the notch track, appends the steps and returns the notch
    // track's new length.
    double appendNotchSteps(const std::vector<LivingNotchStep>& steps);
    // Holds the notch's frame until the mascot's track ends (beyond 1e-9 s).
    void padNotchTrack();
    // Holds `pose` until the notch's track ends (beyond 1e-9 s).
    void padCharacterTrack(CharacterPhase phase, const CharacterPose& pose);
};

} // namespace pindle

// The mascot's movements in the notch, written together with the notch's own
// (pocket opening, paper coming out, pocket closing). `pose` is the mascot's
// current base pose.
namespace pindle::CharacterChoreography {

// Where the mascot peeks out, beside the notch just below its top.
Vector2 peekPoint(const ChoreographyContext& context);
// 0 at home, 1 at the peek point, measured on x.
double peekProgress(const CharacterPose& pose, const ChoreographyContext& context);

NotchSequenceBuilder notchPeek(const CharacterPose& pose, const ChoreographyContext& context,
                               const LivingNotchTiming& timing, const LivingNotchFrame& current, double widen);
// `paperWidth` places the delivery point and decides how far the pocket widens.
NotchSequenceBuilder notchDispense(PaperMode kind, bool proud, const CharacterPose& pose,
                                   const ChoreographyContext& context, const LivingNotchTiming& timing,
                                   const LivingNotchFrame& current, double paperWidth);
NotchSequenceBuilder notchRest(const CharacterPose& pose, const ChoreographyContext& context,
                               const LivingNotchTiming& timing, const LivingNotchFrame& current);

// The mascot peeking out when the pointer comes near; `openness` is how far
// the pocket is open now.
void appendCuriousPeek(NotchSequenceBuilder& builder, const CharacterPose& pose, const ChoreographyContext& context,
                       double openness);
void appendCuriousDelight(NotchSequenceBuilder& builder, const ChoreographyContext& context);
void appendCuriousRetreat(NotchSequenceBuilder& builder, const CharacterPose& pose, const ChoreographyContext& context,
                          double openness);
CharacterPose curiousPose(const ChoreographyContext& context);

// Where the eyes of the mascot placed at `mascotPoint` should look to meet
// the pointer, in the mascot's own turned frame; none when the pointer is on
// its eyes.
std::optional<Vector2> notchGazeDirection(Vector2 mascotPoint, const CharacterPose& pose, Vector2 pointer);

} // namespace pindle::CharacterChoreography
