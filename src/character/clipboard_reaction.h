#pragma once

#include "platform/case_names.h"

namespace pindle::CharacterChoreography {

// How the mascot reacts to something done in the clipboard history. The
// history model sends searching, approving and puzzled; the companion itself
// plays handingOver when it gives a clip back.
enum class ClipboardReaction { searching, handingOver, approving, puzzled };

} // namespace pindle::CharacterChoreography

namespace pindle {

template <>
struct CaseNames<CharacterChoreography::ClipboardReaction>
{
    static constexpr std::array<const char*, 4> names = {"searching", "handingOver", "approving", "puzzled"};
};

} // namespace pindle
