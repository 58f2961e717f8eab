/*
 * Converts a key binding to its settings text and back. Both directions search the preset table
 * first, by combination when writing and by name when reading, and fall back to the numeric form.
 * Reading is strict about digits and ranges, so a damaged setting yields nothing instead of a
 * wrong shortcut.
 */
#include "settings/key_binding.h"

#include <array>
#include <utility>

namespace pindle {

namespace {

constexpr quint32 controlShift = CarbonKeyCombination::control | CarbonKeyCombination::shift;
constexpr quint32 controlOptionCommand =
    CarbonKeyCombination::control | CarbonKeyCombination::option | CarbonKeyCombination::command;

struct Preset
{
    const char* name;
    CarbonKeyCombination combination;
};

// Names under which earlier versions stored these combinations; they stay
// readable and are still written for them.
constexpr std::array<Preset, 12> presets{{
    {"controlShiftSpace", {49, controlShift}},
    {"controlOptionCommandN", {45, controlOptionCommand}},
    {"controlShiftV", {9, controlShift}},
    {"controlOptionCommandV", {9, controlOptionCommand}},
    {"controlShiftS", {1, controlShift}},
    {"controlOptionCommandS", {1, controlOptionCommand}},
    {"controlShiftC", {8, controlShift}},
    {"controlOptionCommandC", {8, controlOptionCommand}},
    {"controlShiftN", {45, controlShift}},
    {"controlOptionCommandJ", {38, controlOptionCommand}},
    {"controlShiftF", {3, controlShift}},
    {"controlOptionCommandF", {3, controlOptionCommand}},
}};

constexpr quint32 highestKeyCode = 127;

// Reads plain decimal digits that fit 32 bits: "4294967295" is accepted, "4294967296" is not.
std::optional<quint32> parseUnsigned32(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    for (const QChar c : text) {
        // toULongLong alone would also take a leading plus sign or surrounding spaces, so every
        // character is checked first.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok);
    if (!ok || value > 0xFFFFFFFFull)
        return std::nullopt;
    return static_cast<quint32>(value);
}

} // namespace

QString KeyBinding::storedText() const
{
    // Presets win over the numeric form, which gives each combination one text: key code 9 with
    // control and shift is written as "controlShiftV", even if it was read from its numeric
    // spelling. Since this text is also the id, equal bindings share an id.
    for (const Preset& preset : presets) {
        if (preset.combination == combination)
            return QString::fromLatin1(preset.name);
    }
    return QStringLiteral("key:%1:%2").arg(combination.keyCode).arg(combination.modifiers);
}

std::optional<KeyBinding> KeyBinding::fromStoredText(const QString& text)
{
    for (const Preset& preset : presets) {
        if (text == QLatin1String(preset.name))
            return KeyBinding{preset.combination};
    }
    const QStringList pieces = text.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (pieces.size() != 3 || pieces[0] != QLatin1String("key"))
        return std::nullopt;
    const auto keyCode = parseUnsigned32(pieces[1]);
    const auto modifiers = parseUnsigned32(pieces[2]);
    // Unknown modifier bits reject the whole text; they are not masked away.
    if (!keyCode || !modifiers || *keyCode > highestKeyCode
        || (*modifiers & ~CarbonKeyCombination::allModifiers) != 0)
        return std::nullopt;
    return KeyBinding{{*keyCode, *modifiers}};
}

} // namespace pindle
