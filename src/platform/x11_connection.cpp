/*
 * Turns xcb's pairs of request and reply into plain calls that wait for the answer and give 0,
 * null or false when it fails. Connection owns a socket of its own, while the free functions work
 * on the connection passed in, which may also be the toolkit's from qtConnection. The lookups
 * build on each other: windowManagerCheck needs atom and windowProperty. sendToRoot only queues
 * its request, so the caller has to flush or call sync before counting on delivery.
 */
#include "platform/x11_connection.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstring>

namespace pindle::x11 {

Connection::Connection(const QByteArray& displayName)
{
    int screenNumber = 0;
    xcb_connection_t* connection =
        xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), &screenNumber);
    // xcb_connect gives back an object even when it fails, and that object must still be
    // disconnected. connection_ stays null, which is how isOpen tells of the failure.
    if (!connection || xcb_connection_has_error(connection)) {
        if (connection)
            xcb_disconnect(connection);
        return;
    }
    connection_ = connection;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    // A display such as :0.1 sets screenNumber to 1, which means one step past the first screen.
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    screen_ = screens.data;
}

Connection::~Connection()
{
    if (connection_)
        xcb_disconnect(connection_);
}

uint32_t Connection::root() const
{
    return screen_ ? screen_->root : 0;
}

xcb_connection_t* qtConnection()
{
    // A program without a GUI has a QCoreApplication, which qGuiApp would
    // wrongly take for a QGuiApplication.
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app)
        return nullptr;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

uint32_t atom(xcb_connection_t* connection, const char* name)
{
    // The 0 lets the server create a name it does not know yet, so a result of 0 means that the
    // request failed.
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : 0;
}

uint32_t windowProperty(xcb_connection_t* connection, uint32_t window, uint32_t property)
{
    // Asks for a single 32-bit unit. A property of another type comes back with its real type and
    // no value, hence the checks of type and length before the copy.
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, XCB_ATOM_WINDOW, 0, 1), nullptr));
    if (!reply || reply->type != XCB_ATOM_WINDOW || xcb_get_property_value_length(reply.get()) < 4)
        return 0;
    uint32_t value = 0;
    std::memcpy(&value, xcb_get_property_value(reply.get()), sizeof value);
    return value;
}

uint32_t windowManagerCheck(xcb_connection_t* connection, uint32_t root)
{
    const uint32_t check = atom(connection, "_NET_SUPPORTING_WM_CHECK");
    const uint32_t child = windowProperty(connection, root, check);
    return child != 0 && windowProperty(connection, child, check) == child ? child : 0;
}

void sendToRoot(xcb_connection_t* connection, uint32_t window, uint32_t type, const uint32_t (&data)[5])
{
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return;
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    for (int i = 0; i < 5; ++i)
        event.data.data32[i] = data[i];
    // Window managers select these two masks on the root, so the event reaches them and not the
    // window it names.
    xcb_send_event(connection, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
}

bool sync(xcb_connection_t* connection)
{
    // The focus itself does not matter: the server handles requests in order, so any reply proves
    // that those before it are done.
    Reply<xcb_get_input_focus_reply_t> reply(
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    return reply != nullptr && !xcb_connection_has_error(connection);
}

uint8_t keycodeForKeysym(xcb_connection_t* connection, uint32_t keysym)
{
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const int first = setup->min_keycode;
    // Both ends count: key codes 8 to 255 make 248, which still fits the request's one byte.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    Reply<xcb_get_keyboard_mapping_reply_t> mapping(xcb_get_keyboard_mapping_reply(
        connection,
        xcb_get_keyboard_mapping(connection, static_cast<xcb_keycode_t>(first), static_cast<uint8_t>(count)),
        nullptr));
    if (!mapping)
        return 0;
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int perKeycode = mapping->keysyms_per_keycode;
    // The columns form the outer loop so that each key is tried unshifted (column 0) before any is
    // tried with Shift. With first at 8, a match at index 30 gives key code 38.
    for (int column = 0; column < perKeycode; ++column) {
        for (int index = 0; index < count; ++index) {
            if (keysyms[index * perKeycode + column] == keysym)
                return static_cast<uint8_t>(first + index);
        }
    }
    return 0;
}

} // namespace pindle::x11
