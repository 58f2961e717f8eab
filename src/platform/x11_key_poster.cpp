#include "platform/x11_key_poster.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <memory>

namespace pindle {

namespace {
struct FreeDeleter
{
    void operator()(void* pointer) const { std::free(pointer); }
};
} // namespace

X11KeyPoster::X11KeyPoster()
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (!connection || xcb_connection_has_error(connection)) {
        if (connection)
            xcb_disconnect(connection);
        return;
    }
    connection_ = connection;
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection_, &xcb_test_id);
    available_ = extension && extension->present;
}

X11KeyPoster::~X11KeyPoster()
{
    if (connection_)
        xcb_disconnect(connection_);
}

uint8_t X11KeyPoster::keycodeFor(uint32_t keysym)
{
    // Read the map each time: the user may switch layouts between pastes.
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    const int first = setup->min_keycode;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    std::unique_ptr<xcb_get_keyboard_mapping_reply_t, FreeDeleter> mapping(xcb_get_keyboard_mapping_reply(
        connection_, xcb_get_keyboard_mapping(connection_, static_cast<xcb_keycode_t>(first), static_cast<uint8_t>(count)),
        nullptr));
    if (!mapping)
        return 0;
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int perKeycode = mapping->keysyms_per_keycode;
    // Prefer a key that gives the keysym without Shift (the first column).
    for (int column = 0; column < perKeycode; ++column) {
        for (int index = 0; index < count; ++index) {
            if (keysyms[index * perKeycode + column] == keysym)
                return static_cast<uint8_t>(first + index);
        }
    }
    return 0;
}

bool X11KeyPoster::postChord(const QList<uint32_t>& modifierKeysyms, uint32_t keysym)
{
    if (!available_)
        return false;
    QList<uint8_t> keycodes;
    for (uint32_t modifier : modifierKeysyms)
        keycodes.append(keycodeFor(modifier));
    keycodes.append(keycodeFor(keysym));
    if (keycodes.contains(0))
        return false;

    for (uint8_t keycode : keycodes)
        xcb_test_fake_input(connection_, XCB_KEY_PRESS, keycode, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    for (auto it = keycodes.crbegin(); it != keycodes.crend(); ++it)
        xcb_test_fake_input(connection_, XCB_KEY_RELEASE, *it, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    // A round trip makes sure the server has taken every event before we
    // report success.
    std::unique_ptr<xcb_get_input_focus_reply_t, FreeDeleter> reply(
        xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    return reply != nullptr && !xcb_connection_has_error(connection_);
}

} // namespace pindle
