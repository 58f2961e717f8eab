#pragma once

#include "platform/case_names.h"

#include <array>
#include <optional>

namespace pindle {

// The companion is always in exactly one of these.
enum class CompanionState {
    sleeping,         // hidden or asleep, no paper; where it starts
    waking,           // the wake choreography is playing
    idle,             // awake on the desktop, no paper open
    working,          // busy on a short task; goes back to idle by itself
    notepad,          // holding its paper: the command paper or a feature paper
    dragging,         // the user is dragging the mascot
    returningToSleep  // the sleep choreography is playing
};

template <>
struct CaseNames<CompanionState>
{
    static constexpr std::array<const char*, 7> names{"sleeping", "waking",   "idle",          "working",
                                                      "notepad",  "dragging", "returningToSleep"};
};

// The surface a result is presented on.
enum class PresentationLocation { desktop, notch };

template <>
struct CaseNames<PresentationLocation>
{
    static constexpr std::array<const char*, 2> names{"desktop", "notch"};
};

// What the companion may do next. It holds only the current state; the fixed
// table in `next` is the one place that decides whether a request is allowed.
// An event the table does not list for the current state is ignored, with no
// effect and no message.
struct CompanionStateMachine
{
    enum class Event {
        wake,              // wake the sleeping or falling-asleep mascot
        wakeFinished,      // the wake choreography has ended
        beginWork,         // start a short busy phase
        workFinished,      // the busy phase is over
        openNotepad,       // an idle mascot takes out its paper
        openPaperDirectly, // open a paper at once, waking the mascot if needed
        closeNotepad,      // put the paper away
        beginDrag,         // the pointer dragged the mascot past the threshold
        endDrag,           // the button was released after a drag
        goToSleep,         // start the sleep choreography
        sleepFinished,     // the sleep choreography has ended
        sleepNow,          // asleep at once, without choreography
    };

    struct Transition
    {
        CompanionState from;
        CompanionState to;

        friend bool operator==(const Transition&, const Transition&) = default;
    };

    CompanionState state = CompanionState::sleeping;

    // The state the event leads to from `from`, or nothing when the event is
    // not accepted there. No event leads from a state to itself.
    static std::optional<CompanionState> next(CompanionState from, Event event);
    // The same from the current state; the machine does not change.
    std::optional<CompanionState> next(Event event) const { return next(state, event); }

    // Moves to the next state when the event is accepted and says from where
    // to where; nothing (and no change) when it is not.
    std::optional<Transition> take(Event event);

    friend bool operator==(const CompanionStateMachine&, const CompanionStateMachine&) = default;
};

template <>
struct CaseNames<CompanionStateMachine::Event>
{
    static constexpr std::array<const char*, 12> names{
        "wake",         "wakeFinished", "beginWork", "workFinished", "openNotepad",   "openPaperDirectly",
        "closeNotepad", "beginDrag",    "endDrag",   "goToSleep",    "sleepFinished", "sleepNow"};
};

} // namespace pindle
