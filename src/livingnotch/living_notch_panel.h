#pragma once

#include "clipboard/overlay_key_command.h"
#include "platform/desktop_coordinates.h"
#include "platform/x11_overlay_window.h"

#include <QList>
#include <QObject>
#include <QPainterPath>
#include <QPointer>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QMimeData;
class QWidget;

namespace pindle {

class X11OverlayKeyboard;

// The window of one notch: an override-redirect overlay over the top edge of
// its display that the controller alone moves, sizes and stacks. It hosts one
// content widget (the notch's live view) filling it, and routes the mouse
// presses, keys, wheel turns and file drags that reach it to its callbacks
// before the content sees them; what any of them means is the controller's
// business.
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
    // Shows the panel right under `window` (a window of ours), or above
    // every other window without one.
    void orderBelow(uint32_t window);
    void orderOut();
    bool isShown() const { return shown_; }
    // Gives the keyboard back and hides the panel for good.
    void close();

    // Takes the keyboard, while allowed.
    void makeKey();
    void giveBackKey();
    bool isKey() const;
    // An input method is composing in the content.
    bool isComposing() const { return composing_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class CompositionWatcher;

    void ensureCreated();
    void applyInputShape();
    bool handleMousePress(QEvent* event);
    bool handleKey(QEvent* event);
    bool handleWheel(QEvent* event);
    bool handleDrag(QEvent* event);
    DesktopPoint fromWindow(QPointF local) const;

    std::unique_ptr<X11OverlayWindow> window_;
    std::unique_ptr<X11OverlayKeyboard> keyboard_;
    std::unique_ptr<CompositionWatcher> compositionWatcher_;
    QPointer<QWidget> content_;
    DesktopRect frame_;
    QPainterPath mouseShape_;
    bool ignoresMouse_ = false;
    bool aboveFullScreen_ = true;
    bool shown_ = false;
    bool composing_ = false;
    bool key_ = false;
    // The answer to the drag's last position, which its drop keeps.
    std::optional<Qt::DropAction> dragAnswer_;
};

} // namespace pindle
