#pragma once

#include "settings/hot_key_registering.h"

#include <QObject>

#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace pindle {

class X11HotKeyGrabber;

// System-wide hot keys: each registered combination works whichever window
// has the keyboard, and every press is reported as its action through
// onPressed. Knows nothing of settings or validation; the shortcut registry
// decides what is registered. Main thread only.
//
// The connection to the X server is opened by the first registration that has
// a combination and kept from then on. Each action's hot-key id is its raw
// value (1 to 11).
class GlobalHotKeyService final : public QObject, public HotKeyRegistering
{
    Q_OBJECT
public:
    using PressHandler = std::function<void(ShortcutAction)>;

    explicit GlobalHotKeyService(QObject* parent = nullptr);
    ~GlobalHotKeyService() override;

    // Called for every press (not for key repeats). Presses are dropped while
    // no handler is set.
    void setOnPressed(PressHandler handler) { onPressed_ = std::move(handler); }

    bool registerHotKey(std::optional<CarbonKeyCombination> combination, ShortcutAction action) override;
    void afterRelease(std::function<void()> action) override;
    // A release that never comes (the event was lost) holds nothing back
    // longer than this.
    static constexpr int releaseWaitLimitMs = 1500;

    // The X key code and grab modifiers of a stored combination: the key is
    // found by its position in the key table; Ctrl, Super, Alt and Shift
    // follow the stored mask. Nothing for a key the table does not know.
    struct X11Combination
    {
        quint8 keycode = 0;
        unsigned modifiers = 0; // X11HotKeyGrabber::Modifier flags
        friend bool operator==(const X11Combination&, const X11Combination&) = default;
    };
    static std::optional<X11Combination> x11Combination(const CarbonKeyCombination& combination);

private:
    void pressed(int id);
    void runAfterRelease();

    PressHandler onPressed_;
    std::unique_ptr<X11HotKeyGrabber> grabber_;
    std::set<ShortcutAction> registered_;
    std::vector<std::function<void()>> afterRelease_;
};

} // namespace pindle
