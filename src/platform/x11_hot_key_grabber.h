#pragma once

#include "platform/x11_connection.h"

#include <QHash>
#include <QList>
#include <QObject>

#include <cstdint>

class QSocketNotifier;

namespace pindle {

// System-wide hot keys on X11: passive key grabs on the root window, made on
// a connection of its own so that presses reach us whichever window has the
// keyboard.
//
// A combination is grabbed once for every state of Caps Lock and Num Lock, so
// it works whether those are on or off. Each grab is a checked request: when
// another client holds any variant already, the whole combination fails and
// the variants taken so far are released again.
class X11HotKeyGrabber : public QObject
{
    Q_OBJECT
public:
    // Our own modifier flags; the X modifier bits behind Alt and Super depend
    // on the keyboard map and are looked up.
    enum Modifier : unsigned {
        shift = 1,
        control = 2,
        alt = 4,
        super = 8,
    };

    explicit X11HotKeyGrabber(QObject* parent = nullptr);
    ~X11HotKeyGrabber() override;

    bool isConnected() const { return connection_.isOpen(); }

    // The key code that types this keysym in the current keyboard map, 0 when none does.
    uint8_t keycodeForKeysym(uint32_t keysym);

    // Grabs the combination under the given id (replacing what the id had).
    // False when the display refuses any variant, usually because another
    // program has taken the same combination.
    bool grab(int id, uint8_t keycode, unsigned modifiers);
    void ungrab(int id);
    void ungrabAll();

    // Whether a grabbed key is down: the desktop then sends every key to
    // this connection, and nobody else can take the keyboard.
    bool isHeld() const { return heldKeycode_ != 0; }

Q_SIGNALS:
    // A grabbed combination was pressed (once per press, not per key repeat).
    void pressed(int id);
    // The grabbed key that was held is let go; the keyboard is free again.
    void released();

private:
    struct Grab
    {
        uint8_t keycode;
        uint16_t mask; // X modifier bits, without the lock variants
    };
    void readModifierMap();
    uint16_t xMask(unsigned modifiers) const;
    QList<uint16_t> lockVariants() const;
    void release(const Grab& grab, const QList<uint16_t>& variants);
    void readEvents();

    x11::Connection connection_;
    QSocketNotifier* notifier_ = nullptr;
    uint16_t altMask_ = 0;
    uint16_t superMask_ = 0;
    uint16_t numLockMask_ = 0;
    uint16_t scrollLockMask_ = 0;
    QHash<int, Grab> grabs_;
    uint8_t heldKeycode_ = 0; // a pressed hot key not yet released: later presses are repeats
};

} // namespace pindle
