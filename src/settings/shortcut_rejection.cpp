/*
 * Builds the user's sentence from the kind; reason and other are read only for the two kinds that
 * set them.
 */
#include "settings/shortcut_rejection.h"

namespace pindle {

QString ShortcutRejection::message() const
{
    switch (kind) {
    case Kind::modifiersOnly:
        return QStringLiteral("Add a key to the modifiers.");
    case Kind::missingModifier:
        return QStringLiteral("Use Ctrl, Alt or Super with the key.");
    case Kind::typingModifiers:
        return QStringLiteral(
            "Alt alone is used by menus and typing, and Super alone by the desktop. Add Shift or Ctrl.");
    case Kind::reserved:
        return QStringLiteral("Used by the desktop or apps for ") + reason + QLatin1Char('.');
    case Kind::taken:
        return QStringLiteral("Already used for ") + title(other) + QLatin1Char('.');
    }
    // The switch has no default, so a kind added without a case ends here with an empty message.
    return {};
}

} // namespace pindle
