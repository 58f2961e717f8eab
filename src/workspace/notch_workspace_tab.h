#pragma once

#include "platform/case_names.h"

#include <QHashFunctions>

namespace pindle {

// The three states of the notch workspace.
enum class NotchWorkspaceState { resting, compact, expanded };

// The workspace's tabs, in the order of the tab bar and of tab stepping.
enum class NotchWorkspaceTab { commands, clipboard, notes, prompter, shelf, captures, agents };

// Tabs are keys of the workspace's per-tab tables (counts, selections, notes).
inline size_t qHash(NotchWorkspaceTab tab, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(tab), seed);
}

template <>
struct CaseNames<NotchWorkspaceState>
{
    static constexpr std::array<const char*, 3> names{"resting", "compact", "expanded"};
};
template <>
struct CaseNames<NotchWorkspaceTab>
{
    static constexpr std::array<const char*, 7> names{"commands", "clipboard", "notes",   "prompter",
                                                      "shelf",    "captures",  "agents"};
};

} // namespace pindle
