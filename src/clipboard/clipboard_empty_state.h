#pragma once

#include "clipboard/clip_kind.h"

namespace pindle {

// Why the history list is empty, when it is: the history's entries are all
// of other kinds than the filter's, it holds none at all, or a search found
// none. The history model publishes it; the empty-history message words it.
struct ClipboardEmptyState
{
    enum class Case { emptyCategory, noClips, noMatches };

    Case kind = Case::noClips;
    ClipboardFilter filter = ClipboardFilter::all; // only for emptyCategory

    static ClipboardEmptyState emptyCategory(ClipboardFilter filter) { return {Case::emptyCategory, filter}; }
    static ClipboardEmptyState noClips() { return {Case::noClips, ClipboardFilter::all}; }
    static ClipboardEmptyState noMatches() { return {Case::noMatches, ClipboardFilter::all}; }

    bool operator==(const ClipboardEmptyState&) const = default;
};

} // namespace pindle
