#pragma once

#include "platform/x11_connection.h"

#include <QList>

#include <cstdint>

namespace pindle {

// Posts key presses to whichever window has the keyboard, through the XTest
// extension, as if the user typed them. Used to paste into the app that was
// in front. Has its own connection, so it works the same from any part of
// the program.
class X11KeyPoster
{
public:
    X11KeyPoster();
    ~X11KeyPoster();
    X11KeyPoster(const X11KeyPoster&) = delete;
    X11KeyPoster& operator=(const X11KeyPoster&) = delete;

    // True when there is an X display with the XTest extension.
    bool isAvailable() const { return available_; }

    // Presses the modifiers in order, then the key, and releases them in
    // reverse order. Keys are X keysyms (XK_Control_L, XK_v, …). Returns false
    // when a key has no key code in the current keyboard map or posting fails.
    bool postChord(const QList<uint32_t>& modifierKeysyms, uint32_t keysym);

private:
    x11::Connection connection_;
    bool available_ = false;
};

} // namespace pindle
