/*
 * Joins modifiers and a key into the text shown to the user, looking up the special keys by code.
 */
#include "annotation/editor/editor_key_texts.h"

#include "settings/shortcut_text.h"

namespace pindle::EditorKeyTexts {

namespace {

// The key codes of the shortcut vocabulary for the keys named here.
constexpr quint32 returnCode = 36;
constexpr quint32 deleteCode = 51;
constexpr quint32 escapeCode = 53;

QString special(quint32 code)
{
    // A code without a label yields an empty string, so a chord built on it would end in a bare
    // plus sign.
    return specialKeyLabel(code).value_or(QString());
}

} // namespace

QString chord(const QString& modifiers, const QString& key)
{
    // Without modifiers the key stands alone, with no leading plus.
    return modifiers.isEmpty() ? key : modifiers + QLatin1Char('+') + key;
}

QString ctrl(const QString& key)
{
    return chord(QStringLiteral("Ctrl"), key);
}

QString ctrlShift(const QString& key)
{
    return chord(QStringLiteral("Ctrl+Shift"), key);
}

QString shift(const QString& key)
{
    return chord(QStringLiteral("Shift"), key);
}

QString enter()
{
    return special(returnCode);
}

QString backspace()
{
    return special(deleteCode);
}

QString escape()
{
    return special(escapeCode);
}

} // namespace pindle::EditorKeyTexts
