/*
 * Decides which state changes the companion may make and applies them. The static next() is a pure
 * lookup from state and event to the new state, and take() runs it on the machine's own state and
 * stores the result. Callers learn from the returned value whether the event was accepted.
 */
#include "companion/companion_state.h"

namespace pindle {

std::optional<CompanionState> CompanionStateMachine::next(CompanionState from, Event event)
{
    using S = CompanionState;
    switch (event) {
    case Event::wake:
        if (from == S::sleeping || from == S::returningToSleep)
            return S::waking;
        break;
    case Event::wakeFinished:
        // Finish events count only in the phase they end. If a wake interrupts returningToSleep,
        // the state is waking, and a late sleepFinished is ignored instead of putting the
        // companion to sleep.
        if (from == S::waking)
            return S::idle;
        break;
    case Event::beginWork:
        if (from == S::idle)
            return S::working;
        break;
    case Event::workFinished:
        if (from == S::working)
            return S::idle;
        break;
    case Event::openNotepad:
        if (from == S::idle)
            return S::notepad;
        break;
    case Event::openPaperDirectly:
        // Refused while working, dragging or already holding a paper: an open
        // paper is switched by the caller, not here.
        if (from == S::sleeping || from == S::waking || from == S::idle || from == S::returningToSleep)
            return S::notepad;
        break;
    case Event::closeNotepad:
        if (from == S::notepad)
            return S::idle;
        break;
    case Event::beginDrag:
        if (from == S::idle || from == S::notepad)
            return S::dragging;
        break;
    case Event::endDrag:
        // A drag that began with the paper open ends without it.
        if (from == S::dragging)
            return S::idle;
        break;
    case Event::goToSleep:
        if (from != S::sleeping && from != S::returningToSleep)
            return S::returningToSleep;
        break;
    case Event::sleepFinished:
        if (from == S::returningToSleep)
            return S::sleeping;
        break;
    case Event::sleepNow:
        if (from != S::sleeping)
            return S::sleeping;
        break;
    }
    return std::nullopt;
}

std::optional<CompanionStateMachine::Transition> CompanionStateMachine::take(Event event)
{
    const std::optional<CompanionState> to = next(event);
    if (!to)
        return std::nullopt;
    // Recorded before the state is overwritten: goToSleep from idle returns idle to
    // returningToSleep.
    const Transition transition{state, *to};
    state = *to;
    return transition;
}

} // namespace pindle
