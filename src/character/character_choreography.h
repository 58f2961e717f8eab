#pragma once

#include "character/choreography_context.h"
#include "character/choreography_step.h"
#include "character/clipboard_reaction.h"
#include "character/file_catch_outcome.h"
#include "commands/paper_mode.h"

#include <vector>

// The mascot's movements as lists of steps: pure functions, the same inputs
// giving the same steps. Each has a reduced-motion form, chosen by the
// reduce-motion flag it is given (or the context's), which keeps the face and
// drops the body's movement. Offsets are in points with y downward; a
// mirrored sequence is for a paper that opens on the mascot's other side.
namespace pindle::CharacterChoreography {

using Steps = std::vector<ChoreographyStep>;

// Curled up asleep in the notch (or above a display without one).
CharacterPose sleepingPose(const ChoreographyGeometry& geometry);

Steps wake(const ChoreographyGeometry& geometry, const ChoreographyTiming& timing, bool reduceMotion);
// Woken while on its way back to sleep, at `currentOffset`.
Steps wakeFromReturn(const ChoreographyTiming& timing, bool reduceMotion, Vector2 currentOffset);
Steps returnToSleep(Vector2 currentOffset, const ChoreographyContext& context);
// To a new resting place; `offset` is the old place seen from the new one.
Steps travel(const ChoreographyTiming& timing, bool reduceMotion, Vector2 offset);
Steps grab(const ChoreographyTiming& timing, bool reduceMotion, bool hidesPaper);
// The drag ended with the mascot at `offset` from its new resting place.
Steps land(const ChoreographyTiming& timing, bool reduceMotion, Vector2 offset);
Steps presentPaper(const ChoreographyTiming& timing, bool reduceMotion, bool mirrored);
Steps expandPaper(const ChoreographyTiming& timing, bool reduceMotion, bool mirrored);
Steps collapsePaper(const ChoreographyTiming& timing, bool reduceMotion, bool mirrored);
Steps deliverPaper(PaperMode kind, bool mirrored, const ChoreographyContext& context);
Steps stowPaper(const ChoreographyTiming& timing, bool reduceMotion, bool mirrored, bool handOverFirst);
Steps clipboardReaction(ClipboardReaction reaction, bool reduceMotion, bool mirrored, const ChoreographyTiming& timing);
Steps acknowledgeCapture(const ChoreographyTiming& timing, bool reduceMotion, bool holdsPaper, bool mirrored);
Steps presentCapture(const ChoreographyTiming& timing, bool reduceMotion, bool mirrored);
Steps braceForCatch(Vector2 dragDirection, const ChoreographyContext& context);
Steps catchReaction(FileCatchOutcome outcome, bool mirrored, Vector2 dragDirection, const ChoreographyContext& context);
// The pose kept while a paper is open: not drawn (the paper stands in).
CharacterPose readingPose(bool fullSize, bool mirrored);

} // namespace pindle::CharacterChoreography
