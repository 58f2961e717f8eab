#pragma once

#include "platform/case_names.h"

namespace pindle {

// The three states of the notch workspace.
enum class NotchWorkspaceState { resting, compact, expanded };

// The workspace's tabs, in the order of the tab bar and of tab stepping.
enum class NotchWorkspaceTab { commands, clipboard, notes, prompter, shelf, captures, agents };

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
