#pragma once

#include "settings/shortcut_key_monitoring.h"

#include <QList>
#include <QObject>
#include <QPointer>

class QKeyEvent;
class QWindow;

namespace pindle {

// Watches the key presses of the program's window that has the keyboard when
// monitoring starts, through an application-wide event filter. Keys are
// translated by position (the key's native scan code through the key table)
// and the Qt modifiers to the stored mask. Pressing a modifier key alone is
// not reported: it is part of the combination being typed.
//
// While it runs it also keeps the window's own keyboard shortcuts from
// firing, so that every combination reaches the handler. Monitoring ends (the
// end handler is called) when another window, or none, gets the keyboard, or
// when the watched window is hidden or destroyed; the end handler runs from
// the event loop right after, never inside a window's own teardown.
class QtKeyMonitor final : public QObject, public ShortcutKeyMonitoring
{
    Q_OBJECT
public:
    explicit QtKeyMonitor(QObject* parent = nullptr);
    ~QtKeyMonitor() override;

    void start(KeyHandler keyHandler, EndHandler endHandler) override;
    void stop() override;

    bool isRunning() const { return running_; }

    // The stored key code of the key a Qt key event is about; nothing when it
    // is outside the shortcut keys.
    static std::optional<quint32> keyCode(const QKeyEvent& event);
    // Shift, Ctrl, Alt, Super and the lock keys: pressed alone they only
    // begin a combination.
    static bool isModifierKey(int qtKey);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool watches(QObject* receiver) const;
    void endSoon();

    KeyHandler keyHandler_;
    EndHandler endHandler_;
    bool running_ = false;
    int generation_ = 0; // counts starts, so that a late end can't stop a later run
    bool hasWindow_ = false; // a window had the keyboard at the start
    QPointer<QWindow> window_;
    QList<QMetaObject::Connection> observers_;
};

} // namespace pindle
