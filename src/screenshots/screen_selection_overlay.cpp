/*
 * Runs one presentation at a time: present() or pickWindow() stores its completion, showPanels()
 * takes the stills and puts a panel on each display, and tryGrab() gets the keyboard and the
 * pointer. Input from the panels then leads to finish() or finishWindow(). A stored completion is
 * what marks a presentation as running; both finishers move it out first, so it is answered once.
 * Dismissed panels are not deleted but go to spare_, from where a later presentation takes those
 * of the right size.
 */
#include "screenshots/screen_selection_overlay.h"

#include "platform/x11_input_shape.h"
#include "platform/x11_overlay_watcher.h"
#include "screenshots/selection_backdrop.h"
#include "screenshots/selection_panel.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace pindle {

ScreenSelectionOverlay::ScreenSelectionOverlay(SelectionBackdrop& backdrop, QObject* parent)
    : QObject(parent), backdrop_(backdrop)
{
    grabTimer_.setInterval(grabRetryMs);
    connect(&grabTimer_, &QTimer::timeout, this, &ScreenSelectionOverlay::tryGrab);
}

ScreenSelectionOverlay::~ScreenSelectionOverlay()
{
    // The completions are emptied before dismissPanels(), which would otherwise call them during
    // destruction. It also moves the panels into spare_, so deleting that list covers them all.
    watchScreens(false);
    releaseGrabs();
    done_ = nullptr;
    windowDone_ = nullptr;
    dismissPanels();
    qDeleteAll(spare_);
}

QImage ScreenSelectionOverlay::stillFor(const CaptureDisplay& display) const
{
    return backdrop_.still(display);
}

void ScreenSelectionOverlay::present(SelectionPurpose purpose, const QList<CaptureDisplay>& displays, bool holding,
                                     std::function<void(ScreenSelectionOutcome)> done)
{
    // A request made while another is running is turned down at once, and the running one goes on
    // undisturbed.
    if (isPresenting() || displays.isEmpty()) {
        done(ScreenSelectionOutcome::cancelled());
        return;
    }
    held_.reset();
    // Removes panels still held from an earlier choice. The new completion is stored after this,
    // since dismissPanels() would answer it as cancelled.
    dismissPanels();
    done_ = std::move(done);
    showPanels(purpose == SelectionPurpose::display ? Purpose::display : Purpose::area, displays, holding);
}

void ScreenSelectionOverlay::pickWindow(const QList<CaptureDisplay>& displays,
                                        std::function<void(std::optional<WindowTarget>)> done)
{
    if (isPresenting() || displays.isEmpty()) {
        done(std::nullopt);
        return;
    }
    held_.reset();
    dismissPanels();
    windowDone_ = std::move(done);
    showPanels(Purpose::window, displays, false);
}

void ScreenSelectionOverlay::showPanels(Purpose purpose, const QList<CaptureDisplay>& displays, bool holding)
{
    purpose_ = purpose;
    holdsSelection_ = holding;
    displays_ = displays;
    dragStart_.reset();
    hovered_.reset();
    // Read from the cursor here, so that Return or the window outline works before the mouse has
    // moved.
    pointer_ = DesktopCoordinates::current().fromQt(QPointF(QCursor::pos()));
    // The stills (and the windows) are read before any panel is on screen.
    backdrop_.takeStills(displays);
    windows_ = purpose == Purpose::window ? backdrop_.windowsTopFirst() : QList<WindowTarget>();
    if (purpose == Purpose::window)
        hovered_ = windowAt(pointer_);

    const std::optional<CaptureDisplay> under = CaptureDisplay::displayAt(pointer_, displays);
    for (const CaptureDisplay& display : displays) {
        SelectionPanel* panel = nullptr;
        const QSize size = DesktopCoordinates::current().toQt(display.frame).toAlignedRect().size();
        // A spare panel fits when its size in Qt's coordinates is the same; it leaves the spare
        // list, so two displays of equal size never share one.
        for (qsizetype i = 0; i < spare_.size(); ++i) {
            if (spare_[i]->size() == size) {
                panel = spare_.takeAt(i);
                panel->attach(this, display);
                break;
            }
        }
        if (!panel)
            panel = new SelectionPanel(this, display);
        panels_ << panel;
        if (!keyPanel_ && under && *under == display)
            keyPanel_ = panel;
    }
    // With the pointer outside the displays the first panel takes the grabs. Both callers have
    // ruled out an empty list.
    if (!keyPanel_)
        keyPanel_ = panels_.constFirst();
    for (SelectionPanel* panel : std::as_const(panels_)) {
        // Our windows that keep themselves on top (the notch, the
        // paperclip) stay under the panels while they show.
        x11::setAboveOverlay(uint32_t(panel->winId()), true);
        panel->show();
        panel->raise();
    }
    // The keys come through the keyboard grab: the app in front keeps the
    // input focus, and has it still when the panels go.
    watchScreens(true);
    grabTries_ = 0;
    tryGrab();
    Q_EMIT panelsShown();
}

void ScreenSelectionOverlay::tryGrab()
{
    if (!isPresenting() || !keyPanel_) {
        grabTimer_.stop();
        return;
    }
    QWindow* window = keyPanel_->windowHandle();
    if (window) {
        // The window's grab reports whether it succeeded; the widget's grab then sends the keys to
        // this panel. Keyboard and pointer are tracked apart, so a retry asks just for the one
        // still lacking.
        if (!keyboardGrabbed_ && window->setKeyboardGrabEnabled(true)) {
            keyboardGrabbed_ = true;
            keyPanel_->grabKeyboard();
        }
        if (!pointerGrabbed_ && window->setMouseGrabEnabled(true)) {
            pointerGrabbed_ = true;
            keyPanel_->grabMouse();
        }
    }
    if (keyboardGrabbed_ && pointerGrabbed_) {
        grabTimer_.stop();
        return;
    }
    // The first try is immediate and the others come 4 ms apart, so 125 tries span about half a
    // second.
    if (++grabTries_ >= grabAttempts) {
        // Someone else holds the keyboard or the pointer (a menu that is
        // open, a screen locker): give up rather than wait on them.
        grabTimer_.stop();
        if (windowDone_)
            finishWindow(std::nullopt);
        else
            finish(ScreenSelectionOutcome::cancelled());
        return;
    }
    if (!grabTimer_.isActive())
        grabTimer_.start();
}

// Needs keyPanel_ still set, as the grabs are released through it; dismissPanels() therefore calls
// this before clearing the pointer.
void ScreenSelectionOverlay::releaseGrabs()
{
    grabTimer_.stop();
    if (keyPanel_) {
        if (keyboardGrabbed_)
            keyPanel_->releaseKeyboard();
        if (pointerGrabbed_)
            keyPanel_->releaseMouse();
    }
    keyboardGrabbed_ = false;
    pointerGrabbed_ = false;
}

void ScreenSelectionOverlay::watchScreens(bool on)
{
    // Old connections go first, so switching on twice does not make one change arrive twice.
    for (const QMetaObject::Connection& connection : std::as_const(screenConnections_))
        disconnect(connection);
    screenConnections_.clear();
    if (!on)
        return;
    // The panels and the stored displays describe the old layout, so the presentation ends rather
    // than adapting to the new one.
    auto changed = [this] {
        if (windowDone_)
            finishWindow(std::nullopt);
        else
            finish(ScreenSelectionOutcome::displaysChanged());
    };
    screenConnections_ << connect(qGuiApp, &QGuiApplication::screenAdded, this, changed);
    screenConnections_ << connect(qGuiApp, &QGuiApplication::screenRemoved, this, changed);
    screenConnections_ << connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, changed);
    for (QScreen* screen : QGuiApplication::screens()) {
        screenConnections_ << connect(screen, &QScreen::geometryChanged, this, changed);
        screenConnections_ << connect(screen, &QScreen::physicalDotsPerInchChanged, this, changed);
    }
}

void ScreenSelectionOverlay::endPresentation()
{
    watchScreens(false);
    releaseGrabs();
    dragStart_.reset();
    hovered_.reset();
}

void ScreenSelectionOverlay::finish(const ScreenSelectionOutcome& outcome)
{
    if (!done_)
        return;
    // With the member empty, isPresenting() is false, and dismissPanels() below goes on to hide
    // the panels instead of coming back here.
    std::function<void(ScreenSelectionOutcome)> done = std::move(done_);
    done_ = nullptr;
    endPresentation();
    if (outcome.kind != ScreenSelectionOutcome::Kind::area && outcome.kind != ScreenSelectionOutcome::Kind::display)
        backdrop_.releaseStills();
    if (outcome.kind == ScreenSelectionOutcome::Kind::area && holdsSelection_)
        hold(outcome.area.display, outcome.area.rect);
    else if (outcome.kind == ScreenSelectionOutcome::Kind::display && holdsSelection_)
        hold(outcome.display, outcome.display.frame);
    else
        dismissPanels();
    // The completion runs last, because it may start another presentation at once, whose state
    // must not be overwritten here.
    holdsSelection_ = false;
    done(outcome);
}

void ScreenSelectionOverlay::finishWindow(std::optional<WindowTarget> window)
{
    if (!windowDone_)
        return;
    std::function<void(std::optional<WindowTarget>)> done = std::move(windowDone_);
    windowDone_ = nullptr;
    endPresentation();
    dismissPanels();
    backdrop_.releaseStills();
    done(window);
}

void ScreenSelectionOverlay::hold(const CaptureDisplay& display, const DesktopRect& rect)
{
    // The panels stay in panels_, so a later dismissPanels() or presentation still finds and
    // removes them.
    held_ = std::make_pair(rect, display);
    for (SelectionPanel* panel : std::as_const(panels_)) {
        // Clicks now go to the windows below; the keyboard is let go.
        setX11ClickThrough(uint32_t(panel->winId()), true);
        panel->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        panel->clearFocus();
        panel->update();
    }
}

void ScreenSelectionOverlay::dismissPanels()
{
    // Without its panels a presentation could never be answered: it ends.
    if (done_) {
        finish(ScreenSelectionOutcome::cancelled());
        return;
    }
    if (windowDone_) {
        finishWindow(std::nullopt);
        return;
    }
    // Reached with no completion pending: the finishers call back into this method once they have
    // moved theirs out.
    const QList<SelectionPanel*> panels = std::exchange(panels_, {});
    if (keyPanel_ && (keyboardGrabbed_ || pointerGrabbed_))
        releaseGrabs();
    keyPanel_ = nullptr;
    for (SelectionPanel* panel : panels) {
        if (const WId id = panel->internalWinId())
            x11::setAboveOverlay(uint32_t(id), false);
        panel->hide();
        panel->detach();
        spare_ << panel;
    }
}

void ScreenSelectionOverlay::dropSparePanels()
{
    qDeleteAll(std::exchange(spare_, {}));
}

void ScreenSelectionOverlay::redraw()
{
    for (SelectionPanel* panel : std::as_const(panels_))
        panel->refresh();
}

std::optional<WindowTarget> ScreenSelectionOverlay::windowAt(DesktopPoint p) const
{
    // The list is topmost first, so the first hit is the window the user sees. Edges belong to one
    // side only: of two frames meeting at x = 100, that point is in the right one; of two meeting
    // at y = 100, in the one with the smaller y values.
    for (const WindowTarget& window : windows_) {
        const DesktopRect& f = window.frame;
        if (p.x >= f.minX() && p.x < f.maxX() && p.y > f.minY() && p.y <= f.maxY())
            return window;
    }
    return std::nullopt;
}

void ScreenSelectionOverlay::pointerMoved(DesktopPoint p)
{
    if (held_)
        return;
    pointer_ = p;
    if (purpose_ == Purpose::window) {
        const std::optional<WindowTarget> under = windowAt(p);
        // Same means no window before and now, or the same window id; the panels are then not
        // redrawn for each movement.
        const bool same = under.has_value() == hovered_.has_value() && (!under || under->window == hovered_->window);
        hovered_ = under;
        if (same)
            return;
    }
    redraw();
}

void ScreenSelectionOverlay::mouseDown(DesktopPoint p)
{
    pointer_ = p;
    if (purpose_ != Purpose::area || !isPresenting())
        return;
    if (const std::optional<CaptureDisplay> display = CaptureDisplay::displayAt(p, displays_)) {
        dragStart_ = std::make_pair(p, *display);
        redraw();
    }
}

void ScreenSelectionOverlay::mouseUp(DesktopPoint p)
{
    pointer_ = p;
    if (!isPresenting())
        return;
    if (purpose_ == Purpose::window) {
        // A click where no window lies answers none, just as a cancel does.
        finishWindow(windowAt(p));
        return;
    }
    if (purpose_ == Purpose::display) {
        // A click outside the known displays is ignored and the presentation goes on.
        if (const std::optional<CaptureDisplay> display = CaptureDisplay::displayAt(p, displays_))
            finish(ScreenSelectionOutcome::ofDisplay(*display));
        return;
    }
    if (!dragStart_)
        return;
    // The area is built on the display where the drag began, even if the button is released over
    // another.
    const auto [start, display] = *std::exchange(dragStart_, std::nullopt);
    const DesktopRect r = display.rectBetween(start, p);
    // Both sides must reach 4 before pixel alignment: a 3 × 50 drag counts as a slip, and the user
    // can drag again.
    if (r.width >= 4 && r.height >= 4) {
        finish(ScreenSelectionOutcome::ofArea(AreaSelection{display, display.pixelAligned(r)}));
        return;
    }
    redraw();
}

void ScreenSelectionOverlay::rightMouseDown()
{
    // Asks which completion is waiting, as each finisher does nothing without its own.
    if (windowDone_)
        finishWindow(std::nullopt);
    else
        finish(ScreenSelectionOutcome::cancelled());
}

bool ScreenSelectionOverlay::handleKey(int key)
{
    if (!isPresenting())
        return false;
    if (key == Qt::Key_Escape) {
        rightMouseDown();
        return true;
    }
    if (purpose_ == Purpose::window)
        return false;
    const bool isSpace = key == Qt::Key_Space;
    const bool isReturn = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (!isSpace && !isReturn)
        return false;
    // While choosing an area, Space asks the caller to switch to picking a window. During a drag
    // it is swallowed without effect.
    if (isSpace && purpose_ == Purpose::area) {
        if (!dragStart_)
            finish(ScreenSelectionOutcome::window());
        return true;
    }
    if (dragStart_)
        return true;
    // Return takes the whole display under the pointer, also when an area was asked for; Space
    // does so for a display choice. The first display stands in when the pointer is on none.
    std::optional<CaptureDisplay> display = CaptureDisplay::displayAt(pointer_, displays_);
    if (!display && !displays_.isEmpty())
        display = displays_.constFirst();
    if (display)
        finish(ScreenSelectionOutcome::ofDisplay(*display));
    return true;
}

} // namespace pindle
