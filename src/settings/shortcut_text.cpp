/*
 * Turns a key code and its modifiers into the text users see. A label is sought in the fixed
 * tables first, then from the keyboard layout through the given source, and failing both the code
 * itself is shown, so there is always a key part. ShortcutRegistry::validate() also relies on
 * these tables when it judges combinations.
 */
#include "settings/shortcut_text.h"

#include <QStringList>

#include <array>

namespace pindle {

namespace {

struct SpecialKey
{
    quint32 keyCode;
    const char* label;
};

// validate() treats a key listed here, Space excepted, as one that types nothing, so a new entry
// also loosens which combinations it accepts. Space needs its entry because layoutKeyLabel() would
// trim its text away.
constexpr std::array<SpecialKey, 16> specialKeys{{
    {36, "Enter"},
    {48, "Tab"},
    {49, "Space"},
    {51, "Backspace"},
    {53, "Esc"},
    {76, "KP Enter"},
    {114, "Insert"},
    {115, "Home"},
    {116, "PgUp"},
    {117, "Delete"},
    {119, "End"},
    {121, "PgDn"},
    {123, "\u2190"},
    {124, "\u2192"},
    {125, "\u2193"},
    {126, "\u2191"},
}};

// Function key codes, F1 first.
constexpr std::array<quint32, 20> functionKeys{122, 120, 99, 118, 96, 97, 98, 100, 101, 109,
                                               103, 111, 105, 107, 113, 106, 64, 79, 80, 90};

bool hasControlCharacter(const QString& text)
{
    // Goes by whole code points, since a surrogate half would not show the category of its
    // character.
    for (const char32_t c : text.toUcs4()) {
        const auto category = QChar::category(c);
        if (category == QChar::Other_Control || category == QChar::Other_Format)
            return true;
    }
    return false;
}

} // namespace

std::optional<int> functionKeyNumber(quint32 keyCode)
{
    // The number is the position plus one: 99 sits at index 2, so it is F3.
    for (std::size_t i = 0; i < functionKeys.size(); ++i) {
        if (functionKeys[i] == keyCode)
            return static_cast<int>(i) + 1;
    }
    return std::nullopt;
}

std::optional<QString> specialKeyLabel(quint32 keyCode)
{
    for (const SpecialKey& key : specialKeys) {
        if (key.keyCode == keyCode)
            return QString::fromUtf8(key.label);
    }
    if (const auto number = functionKeyNumber(keyCode))
        return QStringLiteral("F%1").arg(*number);
    return std::nullopt;
}

std::optional<QString> layoutKeyLabel(quint32 keyCode, const KeyTextSource& source)
{
    if (!source)
        return std::nullopt;
    const QString text = source(keyCode).trimmed();
    if (text.isEmpty() || hasControlCharacter(text))
        return std::nullopt;
    return text;
}

QStringList shortcutDisplayParts(const CarbonKeyCombination& combination, const KeyTextSource& source)
{
    QStringList parts;
    // The stored bit names differ from the shown ones: control appears as Super and command as
    // Ctrl.
    if (combination.modifiers & CarbonKeyCombination::control)
        parts << QStringLiteral("Super");
    if (combination.modifiers & CarbonKeyCombination::command)
        parts << QStringLiteral("Ctrl");
    if (combination.modifiers & CarbonKeyCombination::option)
        parts << QStringLiteral("Alt");
    if (combination.modifiers & CarbonKeyCombination::shift)
        parts << QStringLiteral("Shift");

    if (const auto special = specialKeyLabel(combination.keyCode))
        parts << *special;
    else if (const auto typed = layoutKeyLabel(combination.keyCode, source))
        parts << typed->toUpper();
    else
        parts << QStringLiteral("Key %1").arg(combination.keyCode);
    return parts;
}

QString shortcutDisplayText(const CarbonKeyCombination& combination, const KeyTextSource& source)
{
    return shortcutDisplayParts(combination, source).join(QLatin1Char('+'));
}

} // namespace pindle
