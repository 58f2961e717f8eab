#include "platform/x11_keyboard_layout.h"

#include "platform/x11_connection.h"
#include "platform/x11_key_table.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QPointer>

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <memory>

namespace pindle {

namespace {

template <typename T, void (*Free)(T*)>
struct Deleter
{
    void operator()(T* p) const { Free(p); }
};
using Context = std::unique_ptr<xkb_context, Deleter<xkb_context, xkb_context_unref>>;
using Keymap = std::unique_ptr<xkb_keymap, Deleter<xkb_keymap, xkb_keymap_unref>>;
using State = std::unique_ptr<xkb_state, Deleter<xkb_state, xkb_state_unref>>;

// A dead key types nothing by itself; its label is the accent it adds.
QString deadKeyText(xkb_keysym_t keysym)
{
    switch (keysym) {
    case XKB_KEY_dead_grave: return QStringLiteral("`");
    case XKB_KEY_dead_acute: return QStringLiteral("\u00B4");
    case XKB_KEY_dead_circumflex: return QStringLiteral("^");
    case XKB_KEY_dead_tilde: return QStringLiteral("~");
    case XKB_KEY_dead_diaeresis: return QStringLiteral("\u00A8");
    case XKB_KEY_dead_cedilla: return QStringLiteral("\u00B8");
    case XKB_KEY_dead_abovering: return QStringLiteral("\u02DA");
    case XKB_KEY_dead_caron: return QStringLiteral("\u02C7");
    case XKB_KEY_dead_macron: return QStringLiteral("\u00AF");
    case XKB_KEY_dead_breve: return QStringLiteral("\u02D8");
    case XKB_KEY_dead_abovedot: return QStringLiteral("\u02D9");
    case XKB_KEY_dead_doubleacute: return QStringLiteral("\u02DD");
    case XKB_KEY_dead_ogonek: return QStringLiteral("\u02DB");
    default: return {};
    }
}

QString keysymText(xkb_keysym_t keysym)
{
    char buffer[16] = {};
    const int length = xkb_keysym_to_utf8(keysym, buffer, sizeof buffer);
    if (length <= 1) // the count includes the terminating zero
        return deadKeyText(keysym);
    return QString::fromUtf8(buffer);
}


// The keymap is read from the server once and kept until the server says it
// changed (a new layout set, a keyboard plugged in); compiling it takes a few
// milliseconds, which a menu full of shortcuts would otherwise pay each time
// it opens. The active layout is still asked for on every call.
class KeymapCache final : public QAbstractNativeEventFilter
{
public:
    xkb_keymap* keymap(xcb_connection_t* connection, int32_t* device)
    {
        if (connection != connection_ || qApp != application_) {
            forget();
            connection_ = connection;
            if (application_ != qApp) {
                application_ = qApp;
                qApp->installNativeEventFilter(this);
            }
            if (!xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION,
                                             XKB_X11_MIN_MINOR_XKB_VERSION, XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS,
                                             nullptr, nullptr, &firstXkbEvent_, nullptr)) {
                usable_ = false;
                return nullptr;
            }
            usable_ = true;
        }
        if (!usable_)
            return nullptr;
        if (!keymap_) {
            if (!context_)
                context_.reset(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
            device_ = xkb_x11_get_core_keyboard_device_id(connection);
            if (!context_ || device_ < 0)
                return nullptr;
            keymap_.reset(
                xkb_x11_keymap_new_from_device(context_.get(), connection, device_, XKB_KEYMAP_COMPILE_NO_FLAGS));
        }
        *device = device_;
        return keymap_.get();
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (!usable_ || eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != firstXkbEvent_)
            return false;
        // The XKB event's own type is its second byte: 0 a new keyboard, 1 a
        // changed keymap. (xcb/xkb.h, which names them, cannot be compiled as C++.)
        const uint8_t xkbType = event->pad0;
        if (xkbType == 0 || xkbType == 1)
            keymap_.reset();
        return false;
    }

private:
    void forget()
    {
        keymap_.reset();
        usable_ = false;
    }

    QPointer<QCoreApplication> application_;
    xcb_connection_t* connection_ = nullptr;
    bool usable_ = false;
    uint8_t firstXkbEvent_ = 0;
    Context context_;
    Keymap keymap_;
    int32_t device_ = -1;
};

} // namespace

QString usLayoutKeyText(quint32 keyCode)
{
    const auto key = X11KeyTable::forKeyCode(keyCode);
    return key ? keysymText(key->keysym) : QString();
}

QString currentLayoutKeyText(quint32 keyCode)
{
    const auto key = X11KeyTable::forKeyCode(keyCode);
    if (!key)
        return {};
    xcb_connection_t* connection = x11::qtConnection();
    if (!connection)
        return usLayoutKeyText(keyCode);

    static KeymapCache cache;
    int32_t device = -1;
    xkb_keymap* keymap = cache.keymap(connection, &device);
    if (!keymap)
        return usLayoutKeyText(keyCode);
    const State deviceState(xkb_x11_state_new_from_device(keymap, connection, device));
    if (!deviceState)
        return usLayoutKeyText(keyCode);

    // The layout in use, but none of the modifiers that happen to be down.
    const xkb_layout_index_t layout = xkb_state_serialize_layout(deviceState.get(), XKB_STATE_LAYOUT_EFFECTIVE);
    const State plain(xkb_state_new(keymap));
    if (!plain)
        return {};
    xkb_state_update_mask(plain.get(), 0, 0, 0, 0, 0, layout);

    const xkb_keycode_t x11KeyCode = key->x11KeyCode();
    char buffer[16] = {};
    const int length = xkb_state_key_get_utf8(plain.get(), x11KeyCode, buffer, sizeof buffer);
    if (length > 0 && static_cast<size_t>(length) < sizeof buffer)
        return QString::fromUtf8(buffer, length);
    return deadKeyText(xkb_state_key_get_one_sym(plain.get(), x11KeyCode));
}

} // namespace pindle
