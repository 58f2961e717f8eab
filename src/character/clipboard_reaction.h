#pragma once

namespace pindle {

// How the mascot reacts to something done in the clipboard history. The
// history model sends searching, approving and puzzled; the companion itself
// plays handingOver when it gives a clip back.
enum class ClipboardReaction { searching, handingOver, approving, puzzled };

inline constexpr ClipboardReaction allClipboardReactions[] = {
    ClipboardReaction::searching, ClipboardReaction::handingOver, ClipboardReaction::approving,
    ClipboardReaction::puzzled};

} // namespace pindle
