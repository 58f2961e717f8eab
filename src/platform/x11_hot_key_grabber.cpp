/*
 * Turns passive key grabs on the root window into pressed and released signals. The constructor
 * asks the server for detectable auto-repeat, reads which modifier bits the keyboard map uses,
 * then lets a socket notifier drive readEvents. Grabbing translates a combination to X bits,
 * expands it over the lock states and records it in grabs_, the table in which readEvents looks up
 * a press. The modifier map has to be read before the first grab, since both the grabbed masks and
 * the matching of presses depend on it.
 */
#include "platform/x11_hot_key_grabber.h"

#include <QSocketNotifier>

#include <X11/keysym.h>
#include <xcb/xcb.h>
// xkb.h names a struct member "explicit"; it is C, not C++.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <cstdlib>
#include <memory>

namespace pindle {

using x11::Reply;

X11HotKeyGrabber::X11HotKeyGrabber(QObject* parent) : QObject(parent)
{
    if (!connection_.isOpen())
        return;

    // Without this a held hot key would fire again with every key repeat;
    // with it, repeats come as presses without releases in between.
    Reply<xcb_xkb_use_extension_reply_t> xkb(
        xcb_xkb_use_extension_reply(connection_.get(), xcb_xkb_use_extension(connection_.get(), 1, 0), nullptr));
    if (xkb && xkb->supported) {
        Reply<xcb_xkb_per_client_flags_reply_t> flags(xcb_xkb_per_client_flags_reply(
            connection_.get(),
            xcb_xkb_per_client_flags(connection_.get(), XCB_XKB_ID_USE_CORE_KBD,
                                     XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
                                     XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0, 0),
            nullptr));
    }
    readModifierMap();

    notifier_ = new QSocketNotifier(xcb_get_file_descriptor(connection_.get()), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &X11HotKeyGrabber::readEvents);
}

X11HotKeyGrabber::~X11HotKeyGrabber()
{
    // The notifier goes first: left to the QObject destructor, it would outlive the connection_
    // member whose descriptor it watches.
    delete notifier_;
    if (connection_.isOpen())
        ungrabAll();
}

uint8_t X11HotKeyGrabber::keycodeForKeysym(uint32_t keysym)
{
    return connection_.isOpen() ? x11::keycodeForKeysym(connection_.get(), keysym) : 0;
}

void X11HotKeyGrabber::readModifierMap()
{
    Reply<xcb_get_modifier_mapping_reply_t> modifiers(
        xcb_get_modifier_mapping_reply(connection_.get(), xcb_get_modifier_mapping(connection_.get()), nullptr));
    if (!modifiers)
        return;
    const uint8_t alt = keycodeForKeysym(XK_Alt_L);
    const uint8_t superKey = keycodeForKeysym(XK_Super_L);
    const uint8_t numLock = keycodeForKeysym(XK_Num_Lock);
    const uint8_t scrollLock = keycodeForKeysym(XK_Scroll_Lock);
    const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(modifiers.get());
    // The table has eight rows of perModifier entries each. With 4 per modifier, the Mod1 row
    // starts at index 12 and its bit is 1 << 3 = 8; Mod4 is row 6, bit 64.
    const int perModifier = modifiers->keycodes_per_modifier;
    // Rows 3 to 7 are Mod1 to Mod5.
    for (int row = 3; row < 8; ++row) {
        const auto bit = static_cast<uint16_t>(1u << row);
        for (int i = 0; i < perModifier; ++i) {
            const xcb_keycode_t keycode = keycodes[row * perModifier + i];
            // Zero marks an unused slot. It is also what keycodeForKeysym returns for a key the
            // map lacks, so without this skip a missing Num Lock would match the first empty slot.
            if (keycode == 0)
                continue;
            if (keycode == alt && !altMask_)
                altMask_ = bit;
            if (keycode == superKey && !superMask_)
                superMask_ = bit;
            if (keycode == numLock && !numLockMask_)
                numLockMask_ = bit;
            if (keycode == scrollLock && !scrollLockMask_)
                scrollLockMask_ = bit;
        }
    }
    // With a mask of 0 the modifier would drop out of the combination, and Alt+F4 would be grabbed
    // as plain F4. The lock masks get no such fallback: 0 there means there is no variant to grab.
    if (!altMask_)
        altMask_ = XCB_MOD_MASK_1;
    if (!superMask_)
        superMask_ = XCB_MOD_MASK_4;
}

uint16_t X11HotKeyGrabber::xMask(unsigned modifiers) const
{
    uint16_t mask = 0;
    if (modifiers & shift)
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & control)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & alt)
        mask |= altMask_;
    if (modifiers & super)
        mask |= superMask_;
    return mask;
}

// Each mapped lock bit doubles the list. With Num Lock on Mod2 (16) and no Scroll Lock, {0}
// becomes {0, 2} and then {0, 2, 16, 18}. The count is taken before the inner loop, which would
// otherwise run on over its own additions.
QList<uint16_t> X11HotKeyGrabber::lockVariants() const
{
    QList<uint16_t> variants{0};
    for (uint16_t lock : {uint16_t(XCB_MOD_MASK_LOCK), numLockMask_, scrollLockMask_}) {
        if (!lock)
            continue;
        const qsizetype count = variants.size();
        for (qsizetype i = 0; i < count; ++i)
            variants.append(variants[i] | lock);
    }
    return variants;
}

void X11HotKeyGrabber::release(const Grab& grab, const QList<uint16_t>& variants)
{
    for (uint16_t variant : variants)
        xcb_ungrab_key(connection_.get(), grab.keycode, connection_.root(), grab.mask | variant);
}

bool X11HotKeyGrabber::grab(int id, uint8_t keycode, unsigned modifiers)
{
    // The old combination goes before the new one is tried, so after a false return the id holds
    // nothing.
    ungrab(id);
    if (!connection_.isOpen() || keycode == 0)
        return false;
    const Grab wanted{keycode, xMask(modifiers)};
    const QList<uint16_t> variants = lockVariants();

    QList<xcb_void_cookie_t> cookies;
    for (uint16_t variant : variants) {
        // All requests are sent before any is checked, so the checks need not wait for a round
        // trip per variant.
        cookies.append(xcb_grab_key_checked(connection_.get(), 1, connection_.root(), wanted.mask | variant, keycode,
                                            XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    }
    QList<uint16_t> taken;
    bool refused = false;
    for (qsizetype i = 0; i < cookies.size(); ++i) {
        if (xcb_generic_error_t* error = xcb_request_check(connection_.get(), cookies[i])) {
            std::free(error);
            refused = true;
        } else {
            taken.append(variants[i]);
        }
    }
    if (refused) {
        release(wanted, taken);
        xcb_flush(connection_.get());
        return false;
    }
    grabs_.insert(id, wanted);
    xcb_flush(connection_.get());
    return true;
}

void X11HotKeyGrabber::ungrab(int id)
{
    const auto it = grabs_.find(id);
    if (it == grabs_.end())
        return;
    const Grab grab = *it;
    // Erased before the search, so that the loop finds only other ids. When one shares the
    // combination, the server's grab stays in place for it.
    grabs_.erase(it);
    // Another id may hold the very same combination (a binding being moved).
    for (const Grab& other : std::as_const(grabs_)) {
        if (other.keycode == grab.keycode && other.mask == grab.mask)
            return;
    }
    if (connection_.isOpen()) {
        release(grab, lockVariants());
        // Once this returns the combination is free: pressed at once (say,
        // while being recorded as a new shortcut), it reaches the window in
        // front, not a grab that nobody answers any more.
        x11::sync(connection_.get());
    }
}

void X11HotKeyGrabber::ungrabAll()
{
    // A copy of the keys, because ungrab erases from grabs_ while this loop runs.
    const QList<int> ids = grabs_.keys();
    for (int id : ids)
        ungrab(id);
}

void X11HotKeyGrabber::readEvents()
{
    const uint16_t relevant = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | altMask_ | superMask_;
    while (xcb_generic_event_t* raw = xcb_poll_for_event(connection_.get())) {
        Reply<xcb_generic_event_t> event(raw);
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_KEY_RELEASE) {
            // Only the key code is compared, so it doesn't matter whether the modifiers are let go
            // before or after the key. The field is cleared before the signal, so isHeld() is
            // already false in the slots.
            if (heldKeycode_ != 0 && reinterpret_cast<xcb_key_release_event_t*>(event.get())->detail == heldKeycode_) {
                heldKeycode_ = 0;
                Q_EMIT released();
            }
            continue;
        }
        if (type != XCB_KEY_PRESS)
            continue;
        auto* press = reinterpret_cast<xcb_key_press_event_t*>(event.get());
        if (press->detail == heldKeycode_)
            continue; // key repeat
        // Drops lock and pointer button bits. Ctrl with Num Lock on Mod2 arrives as 4 | 16 = 20
        // and is compared as 4, the mask stored without lock variants.
        const uint16_t state = press->state & relevant;
        for (auto it = grabs_.cbegin(); it != grabs_.cend(); ++it) {
            if (it->keycode == press->detail && it->mask == state) {
                heldKeycode_ = press->detail;
                Q_EMIT pressed(it.key());
                // The loop must end here: a slot may have called grab or ungrab, which would
                // invalidate the iterator.
                break;
            }
        }
    }
    // The descriptor of a broken connection can stay readable, and the notifier would then fire
    // without end.
    if (xcb_connection_has_error(connection_.get()))
        notifier_->setEnabled(false);
}

} // namespace pindle
