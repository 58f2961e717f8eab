#pragma once

#include <QString>

// How the editor names its keys to the user, in the words the rest of the
// program uses for shortcuts: "Ctrl+Z", "Ctrl+Shift+Z", "Ctrl+Enter",
// "Backspace", "Esc".
namespace pindle::EditorKeyTexts {

QString chord(const QString& modifiers, const QString& key);
QString ctrl(const QString& key);
QString ctrlShift(const QString& key);
QString shift(const QString& key);
QString enter();
QString backspace();
QString escape();

} // namespace pindle::EditorKeyTexts
