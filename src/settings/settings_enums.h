#pragma once

// The choices of the settings store that belong to no other part of the
// program. Each is stored by its case name.

#include "platform/case_names.h"

namespace pindle {

// The display the mascot lives on: the one under the pointer, or the
// built-in display (on Linux laptops there is no hardware notch; the laptop's
// own panel stands for "the display with the notch").
enum class DisplayPreference { pointerDisplay, notchedDisplay };

// The user's recording switch for the clipboard history.
enum class ClipboardRecording { notStarted, recording, paused };

enum class ClipboardRetentionPeriod { oneDay, sevenDays, thirtyDays, unlimited };

// Whether choosing a clip only copies it back or pastes it into the app in
// front as well.
enum class ClipboardReturnAction { copy, paste };

template <>
struct CaseNames<DisplayPreference>
{
    static constexpr std::array<const char*, 2> names{"pointerDisplay", "notchedDisplay"};
};
template <>
struct CaseNames<ClipboardRecording>
{
    static constexpr std::array<const char*, 3> names{"notStarted", "recording", "paused"};
};
template <>
struct CaseNames<ClipboardRetentionPeriod>
{
    static constexpr std::array<const char*, 4> names{"oneDay", "sevenDays", "thirtyDays", "unlimited"};
};
template <>
struct CaseNames<ClipboardReturnAction>
{
    static constexpr std::array<const char*, 2> names{"copy", "paste"};
};

} // namespace pindle
