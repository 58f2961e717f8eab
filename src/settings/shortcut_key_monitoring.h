#pragma once

#include <QtGlobal>

#include <functional>
#include <optional>

namespace pindle {

// Listens to the key presses of the program's own window while a shortcut is
// being recorded. Between the shortcut recorder and the window system, so the
// recorder runs against a fake in tests.
class ShortcutKeyMonitoring
{
public:
    // A press: the key's stored key code (nothing for a key that shortcuts
    // can't hold, such as Print or a media key) and the modifier mask held
    // with it. True when the press was used; it then goes no further.
    using KeyHandler = std::function<bool(std::optional<quint32> keyCode, quint32 modifiers)>;
    // The watched window lost the keyboard or closed.
    using EndHandler = std::function<void()>;

    virtual ~ShortcutKeyMonitoring() = default;

    // Stops any earlier monitoring, then watches the window that has the
    // keyboard now (or every window of the program when none has).
    virtual void start(KeyHandler keyHandler, EndHandler endHandler) = 0;
    virtual void stop() = 0;
};

} // namespace pindle
