#pragma once

#include <QHashFunctions>
#include <Qt>

#include <functional>

namespace pindle {

// The stored form of a key combination: a virtual key code of the ANSI
// keyboard (positions, not characters; A is 0, S is 1, V is 9) and a modifier
// mask. The vocabulary is kept from the shortcut format users' settings
// already hold; on Linux the masks mean the modifiers named below.
struct CarbonKeyCombination
{
    // Modifier bits; no others are used.
    static constexpr quint32 command = 0x100; // Ctrl on Linux
    static constexpr quint32 shift = 0x200;   // Shift
    static constexpr quint32 option = 0x800;  // Alt
    static constexpr quint32 control = 0x1000; // Super
    static constexpr quint32 allModifiers = command | shift | option | control;

    quint32 keyCode = 0;
    quint32 modifiers = 0;

    friend bool operator==(const CarbonKeyCombination&, const CarbonKeyCombination&) = default;

    // The mask of the Qt modifiers held (Ctrl, Shift, Alt, Meta = Super), and back.
    static quint32 modifiersFromQt(Qt::KeyboardModifiers modifiers);
    static Qt::KeyboardModifiers qtModifiers(quint32 mask);
};

// The mask bits named by the keys they stand for on Linux, for code and tables
// that read better that way.
namespace ModifierMask {
inline constexpr quint32 ctrl = CarbonKeyCombination::command;
inline constexpr quint32 shift = CarbonKeyCombination::shift;
inline constexpr quint32 alt = CarbonKeyCombination::option;
inline constexpr quint32 super = CarbonKeyCombination::control;
} // namespace ModifierMask

inline size_t qHash(const CarbonKeyCombination& combination, size_t seed = 0) noexcept
{
    return qHashMulti(seed, combination.keyCode, combination.modifiers);
}

inline quint32 CarbonKeyCombination::modifiersFromQt(Qt::KeyboardModifiers modifiers)
{
    quint32 mask = 0;
    if (modifiers & Qt::ControlModifier)
        mask |= command;
    if (modifiers & Qt::ShiftModifier)
        mask |= shift;
    if (modifiers & Qt::AltModifier)
        mask |= option;
    if (modifiers & Qt::MetaModifier)
        mask |= control;
    return mask;
}

inline Qt::KeyboardModifiers CarbonKeyCombination::qtModifiers(quint32 mask)
{
    Qt::KeyboardModifiers modifiers;
    if (mask & command)
        modifiers |= Qt::ControlModifier;
    if (mask & shift)
        modifiers |= Qt::ShiftModifier;
    if (mask & option)
        modifiers |= Qt::AltModifier;
    if (mask & control)
        modifiers |= Qt::MetaModifier;
    return modifiers;
}

} // namespace pindle

template <>
struct std::hash<pindle::CarbonKeyCombination>
{
    size_t operator()(const pindle::CarbonKeyCombination& c) const noexcept { return qHash(c); }
};
