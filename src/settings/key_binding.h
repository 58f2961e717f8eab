#pragma once

#include "settings/carbon_key_combination.h"

#include <QString>

#include <optional>

namespace pindle {

// One global shortcut. Its stored text doubles as its identity.
struct KeyBinding
{
    CarbonKeyCombination combination;

    friend bool operator==(const KeyBinding&, const KeyBinding&) = default;

    // A preset's name ("controlShiftV") when the combination is one of the
    // named presets, else "key:CODE:MASK" in decimal ("key:17:4608").
    QString storedText() const;
    QString id() const { return storedText(); }

    // A preset name (exact case) or "key:CODE:MASK" with a key code of at most
    // 127 and only the four modifier bits; anything else gives nothing. Empty
    // pieces between colons are ignored ("key::17:4608" reads).
    static std::optional<KeyBinding> fromStoredText(const QString& text);
};

inline size_t qHash(const KeyBinding& binding, size_t seed = 0) noexcept
{
    return qHash(binding.combination, seed);
}

} // namespace pindle
