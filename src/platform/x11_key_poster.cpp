/*
 * Turns a key chord into fake XTest events on a private connection: the constructor looks for the
 * extension once, and postChord maps keysyms to key codes, sends presses then releases, and waits
 * for the server.
 */
#include "platform/x11_key_poster.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <memory>

namespace pindle {

X11KeyPoster::X11KeyPoster()
{
    if (!connection_.isOpen())
        return;
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection_.get(), &xcb_test_id);
    available_ = extension && extension->present;
}

X11KeyPoster::~X11KeyPoster() = default;

bool X11KeyPoster::postChord(const QList<uint32_t>& modifierKeysyms, uint32_t keysym)
{
    if (!available_)
        return false;
    QList<uint8_t> keycodes;
    for (uint32_t modifier : modifierKeysyms)
        keycodes.append(x11::keycodeForKeysym(connection_.get(), modifier));
    keycodes.append(x11::keycodeForKeysym(connection_.get(), keysym));
    // A 0 marks a keysym without a key code. Checking the whole chord before sending anything
    // means a failed lookup can't leave a modifier held down.
    if (keycodes.contains(0))
        return false;

    for (uint8_t keycode : keycodes)
        xcb_test_fake_input(connection_.get(), XCB_KEY_PRESS, keycode, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    for (auto it = keycodes.crbegin(); it != keycodes.crend(); ++it)
        xcb_test_fake_input(connection_.get(), XCB_KEY_RELEASE, *it, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    // A round trip makes sure the server has taken every event before we
    // report success.
    return x11::sync(connection_.get());
}

} // namespace pindle
