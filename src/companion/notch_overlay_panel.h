#pragma once

#include "companion/companion_panel.h"
#include "platform/x11_overlay_window.h"

#include <QEvent>
#include <QObject>
#include <QPainterPath>
#include <QPointer>

#include <memory>
#include <optional>
#include <utility>

class QWidget;

namespace pindle {

class CompanionView;
class X11InputCatcher;
class X11OverlayKeyboard;
class X11OverlayWatcher;

// The companion's window on X11: one frameless window as large as its
// display, drawing the companion view.
//
// It is an override-redirect window: no window manager moves, shrinks,
// decorates or lists it (so it is in no task bar, pager or Alt+Tab, and it
// covers the top panel), and it raises itself again whenever a managed
// window is mapped or restacked above it, which keeps it over full-screen
// windows too; the windows of ours that belong above it (the prompter's
// band) stay above it. Clicks go through it everywhere but the input shape
// the controller gives (the mascot and its paper), and so do file drags. With a
// compositing manager it is translucent; without one its bounding shape is
// cut to what is drawn, so the desktop shows around the mascot instead of
// black (an invisible window above it then takes clicks and file drags in
// the gaps of the drawing); it follows the compositor as it starts and
// quits. It takes the keyboard only when a paper
// asks, setting the X input focus itself, and gives it back to the window
// that had it. Once mapped it stays mapped: between shows its input shape is
// empty, so every click passes, and it shows nothing (its bounding shape is
// empty too, or with a compositor what it drew is cleared), and a show
// repaints only what it draws rather than the whole display.
class NotchOverlayPanel : public QObject, public CompanionPanel
{
    Q_OBJECT
public:
    explicit NotchOverlayPanel(CharacterAnimator& animator, QObject* parent = nullptr);
    ~NotchOverlayPanel() override;

    // Makes the panel the companion uses.
    static CompanionPanelFactory factory();

    void setEvents(CompanionPanelEvents events) override;
    void setScene(const CompanionScene& scene) override;
    void setPaperView(QWidget* view) override;
    void setDisplayFrame(const DesktopRect& frame, bool redisplay) override;
    void setIgnoresMouse(bool ignores) override;
    bool ignoresMouse() const override { return ignoresMouse_; }
    void setMouseShape(const QPainterPath& shape) override;
    void orderFront() override;
    void orderOut() override;
    bool isShown() const override;
    void setStaysOnTop(bool staysOnTop) override;
    void makeKey() override;
    bool isKey() const override;
    void giveUpKeyFocus() override;
    bool isTrackingCharacter() const override { return tracking_; }
    void setTrackingCharacter(bool tracking) override { tracking_ = tracking; }
    uint32_t windowNumber() const override { return windowId(); }

    // For tests and the developer's tool.
    QWidget* window() const;
    CompanionView& view() const;
    const CompanionPanelEvents& events() const { return events_; }
    bool isComposited() const { return composited_; }
    // Whether the X display answers (off X11 the panel is an ordinary window).
    bool isOnX11() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class WidgetWatcher;

    void ensureCreated();
    void applyInputShape();
    void applyBoundingShape();
    void updateCatcher();
    void pointerCrossed();
    void catcherMouse(QEvent::Type type, QPoint root, int button);
    // Where the paper lies in the window, in device pixels; empty without one.
    QRect paperDeviceRect() const;
    // A position in root pixels as a desktop point.
    DesktopPoint fromRoot(QPoint root) const;
    void setComposited(bool composited);
    // Where the view may draw now (the mascot, the paper, the drop glow), in
    // window coordinates.
    QRegion drawnArea() const;
    // Repaints `area` of the window (all of it when empty), whatever covers it.
    void repaintWindow(const QRegion& area = {});
    void reassertPlacement();
    // While it does not stay on top: under the dialogs the program put up.
    void keepUnderDialogs();
    bool handleKey(QKeyEvent* event);
    bool handleMouse(QMouseEvent* event);
    bool handleDrag(QEvent* event);
    uint32_t windowId() const;

    CharacterAnimator& animator_;
    CompanionPanelEvents events_;
    std::unique_ptr<X11OverlayWindow> window_;
    std::unique_ptr<X11OverlayKeyboard> keyboard_;
    CompanionView* view_ = nullptr;
    std::unique_ptr<WidgetWatcher> widgetWatcher_;
    std::unique_ptr<X11OverlayWatcher> watcher_;
    std::unique_ptr<X11InputCatcher> catcher_;
    DesktopRect frame_;
    QPainterPath mouseShape_;
    // The paper's place the catcher was last kept out of.
    QRect catcherPaper_;
    X11BoundingShape bounding_;
    bool ignoresMouse_ = true;
    bool tracking_ = false;
    bool composited_ = true;
    // Shown, as against kept mapped with nothing in it between shows.
    bool shown_ = false;
    bool key_ = false;
    bool composing_ = false;
    bool boundingQueued_ = false;
    bool raiseQueued_ = false;
    // Puts itself back above windows restacked over it.
    bool staysOnTop_ = true;
    // The answer to the drag's last position, which a drop gets.
    std::optional<Qt::DropAction> lastAnswer_;
};

} // namespace pindle
