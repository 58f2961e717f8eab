#pragma once

#include "platform/case_names.h"

namespace pindle {

// The pages of the settings window.
enum class SettingsTab { welcome, general, clipboard, screenshot, agents, updates };

template <>
struct CaseNames<SettingsTab>
{
    static constexpr std::array<const char*, 6> names{"welcome", "general", "clipboard",
                                                      "screenshot", "agents", "updates"};
};

} // namespace pindle
