#pragma once

#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QRect>
#include <QRegion>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

namespace pindle {

class X11FocusHandBack;

// A frameless top-level window that no window manager handles: it is moved,
// sized and stacked by its owner alone, is in no task bar, pager or Alt+Tab,
// takes no focus when shown and accepts file drops. The overlays of the
// program (the companion's and the notch's panels) are built on it.
class X11OverlayWindow : public QWidget
{
public:
    X11OverlayWindow();
    // The X window, 0 before the window is created.
    uint32_t windowId() const;
};

namespace x11 {

// The rectangles that make up a region, as the shape extension takes them.
QList<QRect> regionRects(const QRegion& region);
// The area a path fills, in device pixels of a window drawn at `dpr`.
QRegion deviceRegion(const QPainterPath& path, qreal dpr);
// The runs of pixels at least half opaque, row by row, moved by `origin`:
// what a window cut to its drawing shows of an antialiased picture.
QRegion opaqueRegion(const QImage& image, QPoint origin);

} // namespace x11

// The bounding shape last given to a window. Most frames leave the outline
// as it was: a new shape, even the same one, has the server work out and
// repaint what lies around the window, so an unchanged one is not sent.
class X11BoundingShape
{
public:
    // No shape at all shows the whole window.
    void apply(uint32_t window, std::optional<QList<QRect>> shape);
    void forget() { sent_.reset(); }

private:
    std::optional<std::pair<uint32_t, std::optional<QList<QRect>>>> sent_;
};

// Takes the keyboard for an override-redirect window, which no window
// manager gives it, and hands it back to the window that had it.
class X11OverlayKeyboard
{
public:
    explicit X11OverlayKeyboard(QWidget& window);
    ~X11OverlayKeyboard();

    // Sets the input focus on the window (once it is exposed, when it was
    // mapped just now), remembering the window that had it.
    void take();
    // Hands the keyboard back to the window that had it, or lets it follow
    // the pointer when there was none.
    void giveBack(QObject* context);
    bool isKey() const;
    // Whether the X server has the keyboard on the window now, whatever Qt
    // last made of its focus events.
    bool holdsServerFocus() const;
    // Makes the window active again, later in this turn of the event loop,
    // when Qt deactivated it though the server still has the keyboard on it.
    void reclaimActivation(QObject* context);
    // Forgets a take still waiting for the window to be exposed.
    void cancelPending() { whenExposed_ = false; }
    // To be called on each expose event of the window.
    void exposed();

private:
    void catchUpActivation();

    QWidget& window_;
    std::unique_ptr<X11FocusHandBack> handBack_;
    // Asked for the keyboard before the window could take it.
    bool whenExposed_ = false;
};

} // namespace pindle
