#pragma once

#include <array>
#include <optional>

namespace pindle {

// How important the running animation is, so that a caller can tell whether a
// new one may replace it. Ordered by value.
enum class AnimationPriority { idle = 0, utility = 1, notepad = 2, dragging = 3, lifecycle = 4 };

inline constexpr std::array<AnimationPriority, 5> allAnimationPriorities = {
    AnimationPriority::idle, AnimationPriority::utility, AnimationPriority::notepad,
    AnimationPriority::dragging, AnimationPriority::lifecycle};

// The priority with this raw value (0...4), or nothing.
inline std::optional<AnimationPriority> animationPriority(int rawValue)
{
    if (rawValue < 0 || rawValue > 4)
        return std::nullopt;
    return static_cast<AnimationPriority>(rawValue);
}

} // namespace pindle
