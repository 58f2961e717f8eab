#pragma once

#include <QString>

namespace pindle {

// Menus, buttons, check boxes, group boxes and tabs read a lone "&" as the
// mark of a keyboard mnemonic: "Pinned & Favorites" would show as "Pinned
// _Favorites". Pindle uses no mnemonics, so every text bound for such a
// widget (ours, and outside text like window classes) goes through here and
// shows word for word.
inline QString literalMnemonics(QString text)
{
    return text.replace(QLatin1Char('&'), QLatin1String("&&"));
}

} // namespace pindle
