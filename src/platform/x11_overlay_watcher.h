#pragma once

#include "platform/x11_connection.h"

#include <QObject>

#include <cstdint>
#include <memory>

class QSocketNotifier;

namespace pindle {

// What an always-on-top overlay of ours must follow on its X display, on a
// private connection: whether a compositing manager runs (the owner of
// _NET_WM_CM_S<screen>, told through XFixes as it comes and goes), a window
// manager starting or restarting (_NET_SUPPORTING_WM_CHECK changing on the
// root), and managed windows mapped, restacked or made active (which may
// now lie above the overlay, or be full-screen). Another program's pop-ups (override-redirect windows) are
// left alone, so two overlays never fight over the top.
class X11OverlayWatcher : public QObject
{
    Q_OBJECT
public:
    explicit X11OverlayWatcher(QObject* parent = nullptr);
    ~X11OverlayWatcher() override;

    bool isConnected() const { return connection_.isOpen(); }
    bool isCompositing() const { return compositing_; }
    // The window manager's check window (0 without a window manager).
    uint32_t windowManager() const { return windowManager_; }

    // Our overlay window, whose own restacking is no news.
    void setOwnWindow(uint32_t window) { ownWindow_ = window; }

    // Reads everything again and reports what changed; the events do this by
    // themselves, tests may call it to avoid waiting on the socket.
    void poll();

Q_SIGNALS:
    void compositingChanged(bool compositing);
    void windowManagerChanged();
    void windowsRestacked();

private:
    void readEvents();
    bool readCompositing();
    uint32_t readWindowManager();

    x11::Connection connection_;
    std::unique_ptr<QSocketNotifier> notifier_;
    uint32_t compositorSelection_ = 0;
    uint32_t wmCheckAtom_ = 0;
    uint32_t activeWindowAtom_ = 0;
    uint8_t xfixesFirstEvent_ = 0;
    bool hasXFixes_ = false;
    bool compositing_ = false;
    uint32_t windowManager_ = 0;
    uint32_t ownWindow_ = 0;
};

// Small requests for an overlay window of ours, on Qt's connection.
namespace x11 {

// Names a window of ours that belongs above the overlay while it shows (the
// prompter's band), or no longer does.
void setAboveOverlay(uint32_t window, bool above);
// Puts the overlay above every other window but those set above it, which
// stay above it: just under them where a window manager stacks them (and
// keeps them over other windows), else on top with them raised over it.
void raiseOverlay(uint32_t overlay);
// Whether the overlay lies where raiseOverlay puts it: no window above it
// but `companion` (a window of ours that belongs with it) and those set
// above it, and none of those below it.
bool isOverlayOnTop(uint32_t overlay, uint32_t companion = 0);
// The same for what the screen shows: windows that show nothing (unmapped,
// or taking input only, as the companion's catcher above its panel) may lie
// anywhere.
bool isOverlaySeenOnTop(uint32_t overlay, uint32_t companion = 0);
// Gives the window the keyboard now (not at the time of the last event Qt
// saw, which the server would ignore when someone changed the focus since).
void focusWindow(uint32_t window);
// The window that has the keyboard (0 for none or the root).
uint32_t focusedWindow();
// Lets the keyboard follow the pointer (no window holds it).
void focusPointerRoot();
// Gives the keyboard to another program's window, when it is still shown.
// On a private connection, so a window that went away meanwhile raises no
// error on Qt's.
bool focusOtherWindow(uint32_t window);
// Tells compositors and pagers what the window is: a dock-like part of the
// desktop on every desktop, above the rest, in no task bar or pager.
void markAsOverlay(uint32_t window);

// Puts the window right under the top-level window that holds `other` (a
// window manager's frame around it, where there is one).
void stackUnder(uint32_t window, uint32_t other);
// The active window (_NET_ACTIVE_WINDOW) when it is full-screen, else 0.
uint32_t fullScreenActiveWindow();

} // namespace x11

} // namespace pindle
