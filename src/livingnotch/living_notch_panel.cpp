#include "livingnotch/living_notch_panel.h"

#include "fileshelf/file_shelf_bookmarking.h"
#include "paper/focused_control.h"
#include "platform/x11_connection.h"
#include "platform/x11_input_shape.h"
#include "platform/x11_overlay_watcher.h"

#include <QApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

namespace pindle {

// An input method composes in a field of the content by input method events,
// which go straight to the focused field: while one runs, every key belongs
// to the text being composed, Return and Escape too.
class LivingNotchPanel::CompositionWatcher : public QObject
{
public:
    explicit CompositionWatcher(LivingNotchPanel& panel) : panel_(panel) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::InputMethod)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || widget->window() != panel_.window_.get())
            return false;
        panel_.composing_ = !static_cast<QInputMethodEvent*>(event)->preeditString().isEmpty();
        return false;
    }

private:
    LivingNotchPanel& panel_;
};

LivingNotchPanel::LivingNotchPanel(QWidget* content, QObject* parent)
    : QObject(parent),
      window_(std::make_unique<X11OverlayWindow>()),
      keyboard_(std::make_unique<X11OverlayKeyboard>(*window_)),
      compositionWatcher_(std::make_unique<CompositionWatcher>(*this)),
      content_(content)
{
    window_->setWindowTitle(QStringLiteral("Pindle notch"));
    if (content_) {
        content_->setParent(window_.get());
        content_->move(0, 0);
        content_->show();
    }
    window_->installEventFilter(this);
    qApp->installEventFilter(compositionWatcher_.get());
    if (x11::qtConnection()) {
        watcher_ = std::make_unique<X11OverlayWatcher>();
        composited_ = !watcher_->isConnected() || watcher_->isCompositing();
        connect(watcher_.get(), &X11OverlayWatcher::compositingChanged, this, &LivingNotchPanel::setComposited);
        connect(watcher_.get(), &X11OverlayWatcher::windowManagerChanged, this,
                &LivingNotchPanel::reassertPlacement);
        connect(watcher_.get(), &X11OverlayWatcher::windowsRestacked, this, [this] {
            if (placeQueued_ || !shown_)
                return;
            // Once per turn of the event loop, after the companion's panel
            // has put itself back on top.
            placeQueued_ = true;
            QTimer::singleShot(0, this, [this] {
                placeQueued_ = false;
                if (shown_ && !isInPlace())
                    place();
            });
        });
    }
}

LivingNotchPanel::~LivingNotchPanel()
{
    qApp->removeEventFilter(compositionWatcher_.get());
    close();
    window_->removeEventFilter(this);
    if (QWindow* handle = window_->windowHandle())
        handle->removeEventFilter(this);
}

QWidget* LivingNotchPanel::window() const
{
    return window_.get();
}

uint32_t LivingNotchPanel::windowId() const
{
    return window_->windowId();
}

void LivingNotchPanel::ensureCreated()
{
    if (window_->windowHandle() && window_->testAttribute(Qt::WA_WState_Created))
        return;
    window_->winId();
    if (QWindow* handle = window_->windowHandle())
        handle->installEventFilter(this);
    if (x11::qtConnection()) {
        if (watcher_)
            watcher_->setOwnWindow(windowId());
        x11::markAsOverlay(windowId());
        applyInputShape();
        applyBoundingShape();
    }
}

void LivingNotchPanel::setFrame(const DesktopRect& frame, bool redisplay)
{
    frame_ = frame;
    const QRect geometry = DesktopCoordinates::current().toQt(frame).toAlignedRect();
    if (window_->geometry() != geometry)
        window_->setGeometry(geometry);
    if (content_ && content_->size() != geometry.size())
        content_->setGeometry(QRect(QPoint(), geometry.size()));
    if (redisplay && shown_)
        window_->update();
}

void LivingNotchPanel::setMouseShape(const QPainterPath& shape)
{
    if (shape == mouseShape_)
        return;
    mouseShape_ = shape;
    applyInputShape();
}

void LivingNotchPanel::setIgnoresMouse(bool ignores)
{
    if (ignores == ignoresMouse_)
        return;
    ignoresMouse_ = ignores;
    applyInputShape();
}

void LivingNotchPanel::applyInputShape()
{
    const uint32_t id = windowId();
    if (!id || !x11::qtConnection())
        return;
    QList<QRect> rects;
    if (!ignoresMouse_)
        rects = x11::regionRects(x11::deviceRegion(mouseShape_, window_->devicePixelRatioF()));
    setX11InputRegion(id, rects);
}

void LivingNotchPanel::applyBoundingShape()
{
    const uint32_t id = windowId();
    if (!id || !x11::qtConnection())
        return;
    std::optional<QList<QRect>> shape;
    if (!composited_) {
        QRegion drawn;
        if (shown_ && drawnDeviceRegion)
            drawn = drawnDeviceRegion();
        shape = x11::regionRects(drawn);
    }
    // Most frames (the mascot's eyes following the pointer) keep the outline.
    bounding_.apply(id, std::move(shape));
}

void LivingNotchPanel::setComposited(bool composited)
{
    if (composited == composited_)
        return;
    composited_ = composited;
    applyBoundingShape();
    // What was cut away was never painted for a compositor: all of it once.
    if (shown_)
        window_->update();
}

void LivingNotchPanel::reassertPlacement()
{
    if (!window_->windowHandle() || !x11::qtConnection())
        return;
    x11::markAsOverlay(windowId());
    applyInputShape();
    bounding_.forget();
    applyBoundingShape();
    if (shown_)
        place();
}

void LivingNotchPanel::setAboveFullScreen(bool above)
{
    aboveFullScreen_ = above;
}

void LivingNotchPanel::orderFront()
{
    orderBelow(0);
}

void LivingNotchPanel::orderBelow(uint32_t window)
{
    ensureCreated();
    below_ = window;
    shown_ = true;
    if (!window_->isVisible()) {
        // Cut to its drawing before it is mapped, so it never shows black.
        applyBoundingShape();
        window_->show();
        if (x11::qtConnection())
            x11::markAsOverlay(windowId());
    }
    if (x11::qtConnection())
        place();
}

void LivingNotchPanel::orderBelowAfterPaint(uint32_t window)
{
    if (!shown_ || !window_->isVisible()) {
        orderBelow(window);
        return;
    }
    below_ = window;
    placeAfterPaint_ = true;
    window_->update();
}

void LivingNotchPanel::afterPaint()
{
    if (placeAfterPaint_ && shown_ && x11::qtConnection())
        place();
    placeAfterPaint_ = false;
    if (keyAfterPaint_) {
        keyAfterPaint_ = false;
        makeKey();
    }
}

void LivingNotchPanel::place()
{
    placeAfterPaint_ = false;
    const uint32_t id = windowId();
    if (!id)
        return;
    if (!aboveFullScreen_) {
        if (const uint32_t fullScreen = x11::fullScreenActiveWindow()) {
            x11::stackUnder(id, fullScreen);
            return;
        }
    }
    // Under the companion's panel while that one is on top; when it is not
    // (it puts itself back there), on top until it does. The window that
    // catches the mascot's clicks above that panel shows nothing: the
    // mascot and its paper are on top all the same.
    if (below_ && x11::isOverlaySeenOnTop(below_, id))
        x11::stackUnder(id, below_);
    else
        x11::raiseOverlay(id);
}

bool LivingNotchPanel::isInPlace() const
{
    const uint32_t id = windowId();
    if (!aboveFullScreen_ && x11::fullScreenActiveWindow())
        return false;
    return x11::isOverlaySeenOnTop(id, below_);
}

void LivingNotchPanel::orderOut()
{
    keyboard_->cancelPending();
    if (isKey())
        giveBackKey();
    shown_ = false;
    placeAfterPaint_ = false;
    keyAfterPaint_ = false;
    dragAnswer_.reset();
    window_->hide();
    // The next show is cut afresh before it is mapped.
    applyBoundingShape();
}

void LivingNotchPanel::close()
{
    if (shown_ || window_->isVisible())
        orderOut();
}

void LivingNotchPanel::makeKey()
{
    if (!allowsKey)
        return;
    ensureCreated();
    key_ = true;
    keyboard_->take();
}

void LivingNotchPanel::makeKeyAfterPaint()
{
    if (!allowsKey)
        return;
    if (!shown_ || !window_->isVisible()) {
        makeKey();
        return;
    }
    keyAfterPaint_ = true;
    window_->update();
}

void LivingNotchPanel::giveBackKey()
{
    keyAfterPaint_ = false;
    key_ = false;
    keyboard_->giveBack(this);
}

bool LivingNotchPanel::isKey() const
{
    return keyboard_->isKey();
}

DesktopPoint LivingNotchPanel::fromWindow(QPointF local) const
{
    return DesktopCoordinates::current().fromQt(window_->mapToGlobal(local));
}

bool LivingNotchPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_->windowHandle()) {
        // Everything the server sends the window comes here before any
        // widget of the content sees it.
        switch (event->type()) {
        case QEvent::Expose:
            keyboard_->exposed();
            return false;
        case QEvent::Enter:
        case QEvent::Leave:
        case QEvent::MouseMove:
            if (onPointerCrossed)
                onPointerCrossed();
            return false;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            return handleMousePress(event);
        case QEvent::KeyPress:
            return handleKey(event);
        case QEvent::Wheel:
            return handleWheel(event);
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::DragLeave:
        case QEvent::Drop:
            return handleDrag(event);
        case QEvent::FocusOut:
            if (key_ && !showsOwnMenu() && !staleDeactivation()) {
                key_ = false;
                if (onResignKey)
                    onResignKey();
            }
            return false;
        default:
            return false;
        }
    }
    // Every repaint of the content comes after one of these: the outline
    // follows what is about to be drawn.
    if (watched == window_.get() && event->type() == QEvent::UpdateRequest && !composited_)
        applyBoundingShape();
    if (watched == window_.get() && event->type() == QEvent::UpdateRequest && (placeAfterPaint_ || keyAfterPaint_)) {
        // Queued now, it runs once this frame is painted and handed over.
        QTimer::singleShot(0, this, &LivingNotchPanel::afterPaint);
    }
    if (watched == window_.get() && event->type() == QEvent::WindowDeactivate && key_ && !showsOwnMenu()
        && !staleDeactivation()) {
        key_ = false;
        if (onResignKey)
            onResignKey();
    }
    return false;
}

bool LivingNotchPanel::showsOwnMenu() const
{
    // A card's menu takes the keyboard while it shows, but the notch is
    // still what the user works in: it is not left for another program.
    for (QWidget* widget = QApplication::activePopupWidget(); widget; widget = widget->parentWidget())
        if (widget->window() == window_.get())
            return true;
    return false;
}

bool LivingNotchPanel::staleDeactivation()
{
    // Qt deactivates a window a while after the server's word that the
    // focus left, when no word that it came back follows soon; a busy
    // program reads that late, after the notch took the keyboard again.
    // What counts is where the server has the keyboard now: while it is
    // still here, the notch keeps it.
    if (!shown_ || !keyboard_->holdsServerFocus())
        return false;
    keyboard_->reclaimActivation(this);
    return true;
}

bool LivingNotchPanel::handleMousePress(QEvent* event)
{
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    const DesktopPoint point = fromWindow(mouse->position());
    if (passesMouseToContent && passesMouseToContent(point))
        return false;
    // Taken here whether or not anyone listens: the content never sees it.
    if (onMouseDown && event->type() == QEvent::MouseButtonPress)
        onMouseDown(point);
    return true;
}

bool LivingNotchPanel::handleKey(QEvent* event)
{
    if (composing_)
        return false;
    if (focusedControlTakesEnter(window_.get(), static_cast<QKeyEvent*>(event)))
        return true;
    const std::optional<OverlayKeyCommand> command = OverlayKeyCommand::from(*static_cast<QKeyEvent*>(event));
    return command && onKeyCommand && onKeyCommand(*command);
}

bool LivingNotchPanel::handleWheel(QEvent* event)
{
    auto* wheel = static_cast<QWheelEvent*>(event);
    // The glide after the fingers left the pad is no turn of the user's.
    if (wheel->phase() == Qt::ScrollMomentum)
        return false;
    const bool precise = !wheel->pixelDelta().isNull();
    double delta = precise ? wheel->pixelDelta().y() : wheel->angleDelta().y() / 120.0;
    if (wheel->inverted())
        delta = -delta;
    if (delta == 0 || !onScroll)
        return false;
    return onScroll(delta, precise);
}

bool LivingNotchPanel::handleDrag(QEvent* event)
{
    if (event->type() == QEvent::DragLeave) {
        dragAnswer_.reset();
        if (onFileDragEnded)
            onFileDragEnded();
        event->accept();
        return true;
    }
    auto* drag = static_cast<QDropEvent*>(event);
    const DesktopPoint point = fromWindow(drag->position());
    const QList<QUrl> files = drag->mimeData() ? fileURLsOnPasteboard(*drag->mimeData()) : QList<QUrl>();
    if (event->type() == QEvent::Drop) {
        const bool taken = dragAnswer_ && !files.isEmpty() && onFileDrop && onFileDrop(files, point);
        if (taken) {
            drag->setDropAction(*dragAnswer_);
            drag->accept();
        } else {
            drag->ignore();
        }
        dragAnswer_.reset();
        if (onFileDragEnded)
            onFileDragEnded();
        return true;
    }
    dragAnswer_.reset();
    if (!files.isEmpty() && onFileDrag && onFileDrag(point))
        dragAnswer_ = fileDropAction(drag->possibleActions());
    if (dragAnswer_) {
        drag->setDropAction(*dragAnswer_);
        drag->accept();
    } else {
        drag->ignore();
    }
    return true;
}

} // namespace pindle
