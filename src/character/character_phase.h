/*
 * Lists what the mascot can be doing and how far out its paper is, and pairs both enums with the
 * text names of their cases. A choreography step carries one phase, and a paper stage only when it
 * sets one.
 */
#pragma once

#include "platform/case_names.h"

namespace pindle {

// What the mascot is doing, published by the animator for the step that runs.
// Stored and compared by its case name.
enum class CharacterPhase {
    // No case has an explicit value, so its number is its place here; a new case needs its name at
    // the same place in the table below.
    sleeping, stirring, emerging, dropping, startled, recovering, yawning, settling, catching,
    headingHome, approaching, entering, noticing, reaching, unfolding, reading, folding, stowing,
    fadingIn, fadingOut, idling, blinking, glancing, lookingAhead, preparing, travelling, arriving,
    grabbed, carried, landing, expanding, collapsing, presenting, searching, handingOver, approving,
    puzzled, noticingCapture, presentingCapture, acknowledging, curious, tracking, bracing, impact,
    celebrating, turning, straining, drowsy, curling,
};

template <>
struct CaseNames<CharacterPhase>
{
    // One name too many fails to compile; one too few leaves a null pointer at the end.
    static constexpr std::array<const char*, 49> names = {
        "sleeping", "stirring", "emerging", "dropping", "startled", "recovering", "yawning",
        "settling", "catching", "headingHome", "approaching", "entering", "noticing", "reaching",
        "unfolding", "reading", "folding", "stowing", "fadingIn", "fadingOut", "idling", "blinking",
        "glancing", "lookingAhead", "preparing", "travelling", "arriving", "grabbed", "carried",
        "landing", "expanding", "collapsing", "presenting", "searching", "handingOver", "approving",
        "puzzled", "noticingCapture", "presentingCapture", "acknowledging", "curious", "tracking",
        "bracing", "impact", "celebrating", "turning", "straining", "drowsy", "curling",
    };
};

// How far the paper the mascot carries is out.
enum class PaperStage { hidden, folded, open, expanded };

template <>
struct CaseNames<PaperStage>
{
    // Same order as the stages, from hidden at 0 to expanded at 3.
    static constexpr std::array<const char*, 4> names = {"hidden", "folded", "open", "expanded"};
};

} // namespace pindle
