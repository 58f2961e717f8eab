#pragma once

#include "screenshots/screen_capturing.h"
#include "screenshots/screen_selecting.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace pindle {

class SelectionBackdrop;
class SelectionPanel;

// Covers every display with a panel that shows the screen as it was,
// dimmed, and lets the user drag an area, click a display or a window.
// While the user chooses, the panels hold the keyboard and the pointer;
// both are let go on every way out (a choice, Esc, a right click, a display
// change, dismissal, destruction). When another program holds them the
// presentation retries for a moment and then answers `cancelled`.
class ScreenSelectionOverlay : public QObject, public ScreenSelecting
{
    Q_OBJECT
public:
    enum class Purpose { area, display, window };

    explicit ScreenSelectionOverlay(SelectionBackdrop& backdrop, QObject* parent = nullptr);
    ~ScreenSelectionOverlay() override;

    void present(SelectionPurpose purpose, const QList<CaptureDisplay>& displays, bool holding,
                 std::function<void(ScreenSelectionOutcome)> done) override;
    // Lets the user click one window, outlined under the pointer.
    void pickWindow(const QList<CaptureDisplay>& displays, std::function<void(std::optional<WindowTarget>)> done);
    // Takes the panels away; a presentation still running ends as cancelled.
    void dismissPanels() override;
    std::optional<std::pair<DesktopRect, CaptureDisplay>> held() const override { return held_; }
    void clearHeld() override { held_.reset(); }

    bool isPresenting() const { return bool(done_) || bool(windowDone_); }
    bool holdsGrabs() const { return keyboardGrabbed_ || pointerGrabbed_; }
    const QList<SelectionPanel*>& panels() const { return panels_; }
    // The panels put away for the next presentation, with their pictures.
    bool hasSparePanels() const { return !spare_.isEmpty(); }
    void dropSparePanels();

    // For the panels.
    Purpose purpose() const { return purpose_; }
    DesktopPoint pointer() const { return pointer_; }
    std::optional<std::pair<DesktopPoint, CaptureDisplay>> dragStart() const { return dragStart_; }
    std::optional<WindowTarget> hoveredWindow() const { return hovered_; }
    QImage stillFor(const CaptureDisplay& display) const;
    void pointerMoved(DesktopPoint p);
    void mouseDown(DesktopPoint p);
    void mouseUp(DesktopPoint p);
    void rightMouseDown();
    bool handleKey(int key);

    // How long a grab held by another program is retried.
    static constexpr int grabAttempts = 125;
    static constexpr int grabRetryMs = 4;

Q_SIGNALS:
    // After the panels are shown and painted (for measuring).
    void panelsShown();

private:
    void showPanels(Purpose purpose, const QList<CaptureDisplay>& displays, bool holding);
    void tryGrab();
    void releaseGrabs();
    void finish(const ScreenSelectionOutcome& outcome);
    void finishWindow(std::optional<WindowTarget> window);
    void endPresentation();
    void hold(const CaptureDisplay& display, const DesktopRect& rect);
    void redraw();
    void watchScreens(bool on);
    std::optional<WindowTarget> windowAt(DesktopPoint p) const;

    SelectionBackdrop& backdrop_;
    Purpose purpose_ = Purpose::area;
    QList<CaptureDisplay> displays_;
    QList<SelectionPanel*> panels_;
    QList<SelectionPanel*> spare_; // put away, kept for the next presentation
    std::function<void(ScreenSelectionOutcome)> done_;
    std::function<void(std::optional<WindowTarget>)> windowDone_;
    bool holdsSelection_ = false;
    std::optional<std::pair<DesktopRect, CaptureDisplay>> held_;
    std::optional<std::pair<DesktopPoint, CaptureDisplay>> dragStart_;
    DesktopPoint pointer_;
    QList<WindowTarget> windows_;
    std::optional<WindowTarget> hovered_;
    QPointer<SelectionPanel> keyPanel_;
    QTimer grabTimer_;
    int grabTries_ = 0;
    bool keyboardGrabbed_ = false;
    bool pointerGrabbed_ = false;
    QList<QMetaObject::Connection> screenConnections_;
};

} // namespace pindle
