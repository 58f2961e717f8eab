#pragma once

#include "clipboard/overlay_key_command.h"
#include "platform/desktop_coordinates.h"
#include "platform/x11_overlay_window.h"

#include <QList>
#include <QObject>
#include <QPainterPath>
#include <QPointer>
#include <QRegion>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QMimeData;
class QWidget;

namespace pindle {

class X11OverlayKeyboard;
class X11OverlayWatcher;

// The window of one notch: an override-redirect overlay over the top edge of
// its display that the controller alone moves, sizes and stacks. It hosts one
// content widget (the notch's live view) filling it, and routes the mouse
// presses, keys, wheel turns and file drags that reach it to its callbacks
// before the content sees them; what any of them means is the controller's
// business.
//
// With a compositing manager it is translucent; without one it is cut to
// what its content draws (its bounding shape), so the desktop shows around
// the notch instead of black, and it follows a compositor starting and
// quitting. It keeps its place in the stack: once ordered in, it goes back
// there whenever a window is mapped or restacked over it or a window manager
// starts.
//
// It takes the mouse only inside the shape it is given (the notch's outline,
// or the open workspace): a click or a file drag anywhere else in its frame
// reaches the window below. It never takes the keyboard by itself: only
// `makeKey` while `allowsKey` is set gives it the X input focus, and
// `giveBackKey` returns it to the window that had it.
class LivingNotchPanel : public QObject
{
    Q_OBJECT
public:
    explicit LivingNotchPanel(QWidget* content = nullptr, QObject* parent = nullptr);
    ~LivingNotchPanel() override;

    // A left press the content does not take, at its desktop position.
    std::function<void(DesktopPoint)> onMouseDown;
    // The pointer came into, moved over or left the part of the panel that
    // takes the mouse. A program moving the pointer (a warp) makes these too,
    // though no raw motion.
    std::function<void()> onPointerCrossed;
    // Files are dragged over the panel at this position: true takes them.
    std::function<bool(DesktopPoint)> onFileDrag;
    // A vertical wheel turn (positive away from the user, in notches or
    // precise pixels) and whether it is precise: true uses it up.
    std::function<bool(double delta, bool precise)> onScroll;
    std::function<void()> onFileDragEnded;
    // Files dropped at this position: true takes them.
    std::function<bool(const QList<QUrl>&, DesktopPoint)> onFileDrop;
    // Asked on every left press: true lets the content have it.
    std::function<bool(DesktopPoint)> passesMouseToContent;
    // A key that is an overlay command: true uses it up.
    std::function<bool(const OverlayKeyCommand&)> onKeyCommand;
    // The panel lost the keyboard.
    std::function<void()> onResignKey;
    // Whether the panel may take the keyboard at all.
    bool allowsKey = false;
    // Where the content draws now, in the window's device pixels (at least
    // half opaque): without a compositor the window shows only that.
    std::function<QRegion()> drawnDeviceRegion;

    QWidget* window() const;
    QWidget* content() const { return content_; }
    uint32_t windowId() const;

    // Where the panel lies, in desktop coordinates.
    void setFrame(const DesktopRect& frame, bool redisplay = true);
    DesktopRect frame() const { return frame_; }
    // What takes the mouse, in window coordinates; nothing else does.
    void setMouseShape(const QPainterPath& shape);
    QPainterPath mouseShape() const { return mouseShape_; }
    void setIgnoresMouse(bool ignores);
    bool ignoresMouse() const { return ignoresMouse_; }

    // Stays above full-screen windows too, rather than only above normal ones.
    void setAboveFullScreen(bool above);
    bool isAboveFullScreen() const { return aboveFullScreen_; }

    // Shows the panel above every other window.
    void orderFront();
    // Shows the panel right under `window` (a window of ours) while that one
    // lies on top, or above every other window without one. Not above
    // full-screen windows, a full-screen active window keeps it below.
    void orderBelow(uint32_t window);
    // The same for a panel already shown, once its next frame is painted:
    // finding its place asks the server, and the frame need not wait for
    // that. A shown panel keeps its place in the stack meanwhile.
    void orderBelowAfterPaint(uint32_t window);
    void orderOut();
    bool isShown() const { return shown_; }
    // Gives the keyboard back and hides the panel for good.
    void close();

    // Takes the keyboard, while allowed.
    void makeKey();
    // The same, once the next frame is painted: taking the keyboard asks
    // the server which window had it, and the frame need not wait for that.
    void makeKeyAfterPaint();
    void giveBackKey();
    bool isKey() const;
    // An input method is composing in the content.
    bool isComposing() const { return composing_; }
    // Whether a compositing manager shows it translucent (else it is cut to
    // what it draws).
    bool isComposited() const { return composited_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class CompositionWatcher;

    void ensureCreated();
    void applyInputShape();
    void applyBoundingShape();
    void setComposited(bool composited);
    // Puts the window where it belongs in the stack, or checks it is there.
    void place();
    bool isInPlace() const;
    void reassertPlacement();
    void afterPaint();
    bool showsOwnMenu() const;
    bool staleDeactivation();
    bool handleMousePress(QEvent* event);
    bool handleKey(QEvent* event);
    bool handleWheel(QEvent* event);
    bool handleDrag(QEvent* event);
    DesktopPoint fromWindow(QPointF local) const;

    std::unique_ptr<X11OverlayWindow> window_;
    std::unique_ptr<X11OverlayKeyboard> keyboard_;
    std::unique_ptr<CompositionWatcher> compositionWatcher_;
    std::unique_ptr<X11OverlayWatcher> watcher_;
    X11BoundingShape bounding_;
    QPointer<QWidget> content_;
    DesktopRect frame_;
    QPainterPath mouseShape_;
    bool ignoresMouse_ = false;
    bool aboveFullScreen_ = true;
    bool shown_ = false;
    bool composited_ = true;
    bool placeQueued_ = false;
    // Placed again, or made key, once the next frame is painted.
    bool placeAfterPaint_ = false;
    bool keyAfterPaint_ = false;
    // The window of ours it stays under (0: on top).
    uint32_t below_ = 0;
    bool composing_ = false;
    bool key_ = false;
    // The answer to the drag's last position, which its drop keeps.
    std::optional<Qt::DropAction> dragAnswer_;
};

} // namespace pindle
