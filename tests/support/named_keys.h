#pragma once

// Keys named as a test's table writes them ("Tab", "shift+Tab", "Return",
// "space"), posted through the X server as a user's are.

#include "platform/x11_key_poster.h"

#include <QList>
#include <QString>

#include <X11/keysym.h>

namespace pindle::testing {

inline bool postNamedKey(X11KeyPoster& poster, QString name)
{
    QList<uint32_t> modifiers;
    if (name.startsWith(QLatin1String("shift+"))) {
        modifiers << XK_Shift_L;
        name = name.mid(6);
    }
    const uint32_t sym = name == u"Tab" ? XK_Tab : name == u"Return" ? XK_Return : XK_space;
    return poster.postChord(modifiers, sym);
}

} // namespace pindle::testing
