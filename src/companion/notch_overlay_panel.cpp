#include "companion/notch_overlay_panel.h"

#include "character/character_animator.h"
#include "companion/companion_view.h"
#include "paper/focused_control.h"
#include "platform/desktop_coordinates.h"
#include "platform/x11_connection.h"
#include "platform/x11_input_catcher.h"
#include "platform/x11_input_shape.h"
#include "platform/x11_overlay_watcher.h"
#include "platform/x11_overlay_window.h"
#include "settings/qt_key_monitor.h"

#include <QApplication>
#include <QDialog>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace pindle {

// Watches the window's widgets application-wide: an input method composing
// in one of the paper's fields keeps its keys (they are part of the text
// being composed; input method events go straight to the focused field),
// and between shows no widget paints, so what a repaint touches is left
// clear (the window stays mapped, and a compositor may show its contents
// whatever its shape).
class NotchOverlayPanel::WidgetWatcher : public QObject
{
public:
    explicit WidgetWatcher(NotchOverlayPanel& panel) : panel_(panel) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::InputMethod && (type != QEvent::Paint || panel_.shown_))
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || widget->window() != panel_.window_.get())
            return false;
        if (type == QEvent::Paint)
            return true;
        panel_.composing_ = !static_cast<QInputMethodEvent*>(event)->preeditString().isEmpty();
        return false;
    }

private:
    NotchOverlayPanel& panel_;
};

NotchOverlayPanel::NotchOverlayPanel(CharacterAnimator& animator, QObject* parent)
    : QObject(parent),
      animator_(animator),
      window_(std::make_unique<X11OverlayWindow>()),
      keyboard_(std::make_unique<X11OverlayKeyboard>(*window_))
{
    view_ = new CompanionView(animator, window_.get());
    view_->move(0, 0);
    view_->onAccessibilityPress = [this] {
        if (events_.onAccessibilityPress)
            events_.onAccessibilityPress();
    };
    window_->installEventFilter(this);
    widgetWatcher_ = std::make_unique<WidgetWatcher>(*this);
    qApp->installEventFilter(widgetWatcher_.get());
    if (isOnX11()) {
        watcher_ = std::make_unique<X11OverlayWatcher>();
        catcher_ = std::make_unique<X11InputCatcher>();
        connect(catcher_.get(), &X11InputCatcher::pressed, this,
                [this](QPoint root, int button) { catcherMouse(QEvent::MouseButtonPress, root, button); });
        connect(catcher_.get(), &X11InputCatcher::moved, this, [this](QPoint root) {
            pointerCrossed();
            catcherMouse(QEvent::MouseMove, root, 0);
        });
        connect(catcher_.get(), &X11InputCatcher::released, this,
                [this](QPoint root, int button) { catcherMouse(QEvent::MouseButtonRelease, root, button); });
        // Files dragged over the gaps of the mascot come through it too.
        catcher_->onDragMoved = [this](QPoint root, Qt::DropActions allowed) -> std::optional<Qt::DropAction> {
            if (!events_.onFileDragUpdated)
                return std::nullopt;
            return events_.onFileDragUpdated(allowed, fromRoot(root));
        };
        catcher_->onDragLeft = [this] {
            if (events_.onFileDragEnded)
                events_.onFileDragEnded();
        };
        catcher_->onDrop = [this](const QList<QUrl>& urls, QPoint root) {
            return events_.onFileDrop && events_.onFileDrop(urls, fromRoot(root));
        };
        composited_ = !watcher_->isConnected() || watcher_->isCompositing();
        connect(watcher_.get(), &X11OverlayWatcher::compositingChanged, this, &NotchOverlayPanel::setComposited);
        connect(watcher_.get(), &X11OverlayWatcher::windowManagerChanged, this, &NotchOverlayPanel::reassertPlacement);
        connect(watcher_.get(), &X11OverlayWatcher::windowsRestacked, this, [this] {
            if (raiseQueued_ || !isShown())
                return;
            raiseQueued_ = true;
            QTimer::singleShot(0, this, [this] {
                raiseQueued_ = false;
                if (!staysOnTop_) {
                    keepUnderDialogs();
                    return;
                }
                // Windows moving about below it need nothing.
                if (isShown() && !x11::isOverlayOnTop(windowId(), catcher_ ? catcher_->window() : 0)) {
                    x11::raiseOverlay(windowId());
                    updateCatcher();
                }
            });
        });
    }
    view_->setComposited(composited_);
    connect(view_, &CompanionView::drawnRegionChanged, this, [this] {
        if (composited_ || boundingQueued_ || !window_->windowHandle())
            return;
        // Once per turn of the event loop, however many parts moved.
        boundingQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            boundingQueued_ = false;
            applyBoundingShape();
            // The paper came out, moved or changed size after the mouse
            // shape was given: the catcher must not lie over it.
            if (catcher_ && catcher_->isShown() && paperDeviceRect() != catcherPaper_)
                updateCatcher();
        });
    });
}

NotchOverlayPanel::~NotchOverlayPanel()
{
    qApp->removeEventFilter(widgetWatcher_.get());
    // The keyboard goes back where it came from before the window goes.
    if (isKey())
        giveUpKeyFocus();
    if (window_) {
        window_->removeEventFilter(this);
        if (QWindow* handle = window_->windowHandle())
            handle->removeEventFilter(this);
        // The paper belongs to its owner.
        view_->setPaperView(nullptr);
        window_->hide();
    }
}

CompanionPanelFactory NotchOverlayPanel::factory()
{
    return [](CharacterAnimator& animator) -> std::unique_ptr<CompanionPanel> {
        return std::make_unique<NotchOverlayPanel>(animator);
    };
}

QWidget* NotchOverlayPanel::window() const
{
    return window_.get();
}

CompanionView& NotchOverlayPanel::view() const
{
    return *view_;
}

bool NotchOverlayPanel::isOnX11() const
{
    return x11::qtConnection() != nullptr;
}

uint32_t NotchOverlayPanel::windowId() const
{
    return window_->windowId();
}

void NotchOverlayPanel::setEvents(CompanionPanelEvents events)
{
    events_ = std::move(events);
}

void NotchOverlayPanel::setScene(const CompanionScene& scene)
{
    view_->setScene(scene);
}

void NotchOverlayPanel::setPaperView(QWidget* view)
{
    view_->setPaperView(view);
}

void NotchOverlayPanel::setDisplayFrame(const DesktopRect& frame, bool redisplay)
{
    frame_ = frame;
    const QRect geometry = DesktopCoordinates::current().toQt(frame).toAlignedRect();
    if (window_->geometry() != geometry)
        window_->setGeometry(geometry);
    updateCatcher();
    if (redisplay && isShown())
        repaintWindow();
}

void NotchOverlayPanel::setIgnoresMouse(bool ignores)
{
    if (ignores == ignoresMouse_)
        return;
    ignoresMouse_ = ignores;
    applyInputShape();
}

void NotchOverlayPanel::setMouseShape(const QPainterPath& shape)
{
    if (shape == mouseShape_)
        return;
    mouseShape_ = shape;
    if (!ignoresMouse_)
        applyInputShape();
}

void NotchOverlayPanel::applyInputShape()
{
    const uint32_t id = windowId();
    if (!id || !isOnX11())
        return;
    QList<QRect> rects;
    if (!ignoresMouse_ && shown_) {
        rects = x11::regionRects(x11::deviceRegion(mouseShape_, window_->devicePixelRatioF()));
    }
    setX11InputRegion(id, rects);
    updateCatcher();
}

void NotchOverlayPanel::updateCatcher()
{
    if (!catcher_ || !catcher_->isConnected())
        return;
    const uint32_t id = windowId();
    if (!id || composited_ || ignoresMouse_ || !isShown()) {
        catcher_->hide();
        return;
    }
    // A press on the catcher holds the pointer until it is released; a new
    // shape meanwhile would drop that hold and the drag with it.
    if (tracking_)
        return;
    // Cut to what is drawn, the window takes the mouse only on drawn pixels:
    // the invisible window above it takes it in the gaps of the mascot. The
    // paper takes its own clicks.
    const qreal dpr = window_->devicePixelRatioF();
    QRegion region = x11::deviceRegion(mouseShape_, dpr);
    catcherPaper_ = paperDeviceRect();
    region -= catcherPaper_;
    const QRect geometry(QPointF(QPointF(window_->geometry().topLeft()) * dpr).toPoint(),
                         (QSizeF(window_->size()) * dpr).toSize());
    catcher_->show(id, geometry, x11::regionRects(region));
}

QRect NotchOverlayPanel::paperDeviceRect() const
{
    QWidget* paper = view_->paperView();
    if (!paper || !paper->isVisibleTo(view_))
        return {};
    const qreal dpr = window_->devicePixelRatioF();
    return QRectF(QPointF(paper->geometry().topLeft()) * dpr, QSizeF(paper->size()) * dpr).toAlignedRect();
}

DesktopPoint NotchOverlayPanel::fromRoot(QPoint root) const
{
    return DesktopCoordinates::current().fromQt(QPointF(root) / window_->devicePixelRatioF());
}

void NotchOverlayPanel::pointerCrossed()
{
    if (events_.onPointerCrossed)
        events_.onPointerCrossed();
}

void NotchOverlayPanel::catcherMouse(QEvent::Type type, QPoint root, int button)
{
    const DesktopPoint point = fromRoot(root);
    switch (type) {
    case QEvent::MouseButtonPress:
        if (button == 1 && events_.onCharacterMouseDown && events_.onCharacterMouseDown(point))
            tracking_ = true;
        break;
    case QEvent::MouseMove:
        if (tracking_ && events_.onCharacterMouseDragged)
            events_.onCharacterMouseDragged(point);
        break;
    default:
        if (button == 1 && tracking_) {
            tracking_ = false;
            if (events_.onCharacterMouseUp)
                events_.onCharacterMouseUp(point);
            updateCatcher();
        }
        break;
    }
}

void NotchOverlayPanel::applyBoundingShape()
{
    const uint32_t id = windowId();
    if (!id || !isOnX11())
        return;
    std::optional<QList<QRect>> shape;
    if (!composited_)
        shape = shown_ ? x11::regionRects(view_->drawnDeviceRegion()) : QList<QRect>();
    // Most frames (a blink, the eyes following the pointer) leave the outline
    // as it was.
    bounding_.apply(id, std::move(shape));
}

QRegion NotchOverlayPanel::drawnArea() const
{
    const CompanionScene& scene = view_->scene();
    if (!scene.stage)
        return {};
    QRegion area;
    if (const QRectF mascot = CompanionView::mascotBounds(animator_.pose(), scene.characterCenter); mascot.isValid())
        area += mascot.toAlignedRect();
    if (scene.fileDropTarget) {
        // The glow reaches past the mascot's box, or rings the shelf's paper.
        QRectF glow(QPointF(), CompanionView::glowSize);
        glow.moveCenter(view_->displayedCharacterCenter());
        const double reach = 1.5 * CompanionView::glowBlurRadius + 1;
        area += glow.adjusted(-reach, -reach, reach, reach).toAlignedRect();
        area += CompanionView::placementInUse(scene, animator_.paperStage()).frame.adjusted(-1, -1, 1, 1).toAlignedRect();
    }
    if (QWidget* paper = view_->paperView(); paper && paper->isVisibleTo(view_))
        area += paper->geometry();
    return area.translated(view_->pos()) & window_->rect();
}

void NotchOverlayPanel::setComposited(bool composited)
{
    if (composited == composited_)
        return;
    composited_ = composited;
    view_->setComposited(composited);
    applyBoundingShape();
    updateCatcher();
    // What was cut away was never painted for a compositor: paint it all once.
    if (isShown())
        repaintWindow();
}

void NotchOverlayPanel::ensureCreated()
{
    if (window_->windowHandle() && window_->testAttribute(Qt::WA_WState_Created))
        return;
    if (frame_.width <= 0 || frame_.height <= 0)
        window_->resize(std::max(1, view_->width()), std::max(1, view_->height()));
    window_->winId();
    if (QWindow* handle = window_->windowHandle())
        handle->installEventFilter(this);
    if (isOnX11()) {
        if (watcher_)
            watcher_->setOwnWindow(windowId());
        x11::markAsOverlay(windowId());
        applyInputShape();
        applyBoundingShape();
    }
}

void NotchOverlayPanel::reassertPlacement()
{
    if (!window_->windowHandle() || !isOnX11())
        return;
    x11::markAsOverlay(windowId());
    applyInputShape();
    applyBoundingShape();
    if (isShown()) {
        x11::raiseOverlay(windowId());
        updateCatcher();
    }
}

void NotchOverlayPanel::orderFront()
{
    ensureCreated();
    const bool wasShown = isShown();
    shown_ = true;
    if (!window_->isVisible()) {
        window_->show();
        if (isOnX11())
            x11::markAsOverlay(windowId());
    }
    if (isOnX11()) {
        if (!wasShown) {
            view_->setMascotAccessible(true);
            applyBoundingShape();
            applyInputShape();
            // What was cleared at the last sleep is drawn again, and the
            // first frame of this show comes at once: where the mascot is,
            // down through the band at the top it rises from (it may still
            // be above the display's edge, and draws nothing yet).
            QRegion area = drawnArea();
            QRectF mascot = CompanionView::mascotBounds(animator_.pose(), view_->scene().characterCenter);
            if (mascot.isValid()) {
                mascot.setTop(std::max(0.0, mascot.top()));
                mascot.setBottom(std::max({mascot.bottom(), CompanionView::topClipHeight(view_->scene()), 1.0}));
                area += mascot.toAlignedRect().translated(view_->pos());
            }
            if (!area.isEmpty())
                repaintWindow(area);
        }
        x11::raiseOverlay(windowId());
        updateCatcher();
    }
}

void NotchOverlayPanel::orderOut()
{
    tracking_ = false;
    keyboard_->cancelPending();
    if (isKey())
        giveUpKeyFocus();
    shown_ = false;
    if (isOnX11() && windowId()) {
        // Hiding would end the window's activation at once; kept mapped, it
        // would last until the server's word that the focus went elsewhere.
        if (window_->isActiveWindow())
            QApplication::setActiveWindow(nullptr);
        // The window stays mapped: it takes no clicks, and shows nothing
        // (cut to no shape without a compositor, cleared where it drew with
        // one), and the next show repaints only what it draws instead of
        // the whole display a fresh map exposes.
        view_->setMascotAccessible(false);
        applyBoundingShape();
        applyInputShape();
        if (const QRegion area = drawnArea(); !area.isEmpty())
            repaintWindow(area);
    } else {
        window_->hide();
    }
    if (catcher_)
        catcher_->hide();
}

void NotchOverlayPanel::repaintWindow(const QRegion& area)
{
    window_->update(area.isEmpty() ? window_->rect() : area);
    view_->repaintArea(area.translated(-view_->pos()));
}

bool NotchOverlayPanel::isShown() const
{
    return shown_ && window_->isVisible();
}

void NotchOverlayPanel::setStaysOnTop(bool staysOnTop)
{
    if (staysOnTop == staysOnTop_)
        return;
    staysOnTop_ = staysOnTop;
    if (staysOnTop_)
        reassertPlacement();
}

void NotchOverlayPanel::keepUnderDialogs()
{
    if (staysOnTop_ || !isShown() || !isOnX11())
        return;
    // A window manager stacks the dialog's frame among its own windows, all
    // under this one: the panel steps under it instead.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<QDialog*>(widget) && widget->isVisible() && widget->windowHandle())
            x11::stackUnder(windowId(), uint32_t(widget->winId()));
    }
    updateCatcher();
}

void NotchOverlayPanel::makeKey()
{
    ensureCreated();
    if (!isShown())
        orderFront();
    keyboard_->take();
}

bool NotchOverlayPanel::isKey() const
{
    return window_ && keyboard_->isKey();
}

void NotchOverlayPanel::giveUpKeyFocus()
{
    keyboard_->giveBack(this);
}

bool NotchOverlayPanel::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == window_.get()) {
        if (type == QEvent::WindowDeactivate) {
            // Qt deactivates a window a while after the server's word that
            // the focus left, when no word that it came back follows soon;
            // a busy program reads that late, after a paper took the keyboard
            // again. What counts is where the server has the keyboard now:
            // while it is still here, the paper keeps it.
            if (key_ && shown_ && keyboard_->holdsServerFocus()) {
                keyboard_->reclaimActivation(this);
                return false;
            }
            composing_ = false;
            if (key_) {
                key_ = false;
                if (events_.onResignKey)
                    events_.onResignKey();
            }
        } else if (type == QEvent::WindowActivate) {
            key_ = true;
        }

        return false;
    }
    if (!window_->windowHandle() || watched != window_->windowHandle())
        return false;
    switch (type) {
    case QEvent::Expose:
        keyboard_->exposed();
        return false;

    case QEvent::KeyPress:
        return handleKey(static_cast<QKeyEvent*>(event));
    case QEvent::Enter:
    case QEvent::Leave:
        pointerCrossed();
        return false;
    case QEvent::MouseMove:
        pointerCrossed();
        return handleMouse(static_cast<QMouseEvent*>(event));
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
        return handleMouse(static_cast<QMouseEvent*>(event));
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop:
        return handleDrag(event);
    default:
        return false;
    }
}

bool NotchOverlayPanel::handleKey(QKeyEvent* event)
{
    // A modifier alone is no key of its own: it begins a chord such as
    // Ctrl+E, which must find the paper still open.
    if (composing_ || QtKeyMonitor::isModifierKey(event->key()))
        return false;
    if (focusedControlTakesEnter(window_.get(), event))
        return true;
    if (const std::optional<OverlayKeyCommand> command = OverlayKeyCommand::from(*event))
        if (events_.onKeyCommand && events_.onKeyCommand(*command))
            return true;
    QWidget* focus = QApplication::focusWidget();
    const bool typesText = focus && focus->window() == window_.get() && focus->testAttribute(Qt::WA_InputMethodEnabled);
    if (!typesText && events_.onUnhandledKeyDown)
        events_.onUnhandledKeyDown();
    return false;
}

bool NotchOverlayPanel::handleMouse(QMouseEvent* event)
{
    const DesktopPoint point = DesktopCoordinates::current().fromQt(event->globalPosition());
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (event->button() != Qt::LeftButton)
            return tracking_;
        if (events_.onCharacterMouseDown && events_.onCharacterMouseDown(point)) {
            tracking_ = true;
            return true;
        }
        return false;
    case QEvent::MouseMove:
        if (!tracking_)
            return false;
        if (event->buttons() & Qt::LeftButton) {
            if (events_.onCharacterMouseDragged)
                events_.onCharacterMouseDragged(point);
        }
        return true;
    case QEvent::MouseButtonRelease:
        if (!tracking_ || event->button() != Qt::LeftButton)
            return tracking_;
        tracking_ = false;
        if (events_.onCharacterMouseUp)
            events_.onCharacterMouseUp(point);
        return true;
    default:
        return false;
    }
}

bool NotchOverlayPanel::handleDrag(QEvent* event)
{
    if (event->type() == QEvent::DragLeave) {
        lastAnswer_.reset();
        if (events_.onFileDragEnded)
            events_.onFileDragEnded();
        return true;
    }
    auto* drop = static_cast<QDropEvent*>(event);
    const QMimeData* data = drop->mimeData();
    const bool files = data && data->hasUrls();
    const DesktopPoint point =
        DesktopCoordinates::current().fromQt(QPointF(window_->mapToGlobal(drop->position())));
    if (event->type() == QEvent::Drop) {
        bool taken = false;
        if (files && events_.onFileDrop) {
            // Parsing the list is quick even for thousands of files; which of
            // them are files the controller decides.
            taken = events_.onFileDrop(data->urls(), point);
        }
        if (taken) {
            drop->setDropAction(lastAnswer_.value_or(Qt::CopyAction));
            drop->accept();
        } else {
            drop->setDropAction(Qt::IgnoreAction);
            drop->ignore();
        }
        lastAnswer_.reset();
        if (events_.onFileDragEnded)
            events_.onFileDragEnded();
        return true;
    }
    auto* move = static_cast<QDragMoveEvent*>(event);
    if (event->type() == QEvent::DragEnter) {
        // Every position, the first one too, comes as a move next: the answer
        // is given there. Accepting the entry keeps the moves coming.
        move->setDropAction(Qt::IgnoreAction);
        move->accept();
        return true;
    }
    // The controller's answer for this point.
    std::optional<Qt::DropAction> answer;
    if (files && events_.onFileDragUpdated)
        answer = events_.onFileDragUpdated(drop->possibleActions(), point);
    if (answer && *answer != Qt::IgnoreAction) {
        lastAnswer_ = answer;
        move->setDropAction(*answer);
        move->accept();
    } else {
        lastAnswer_.reset();
        move->setDropAction(Qt::IgnoreAction);
        move->ignore();
    }
    return true;
}

} // namespace pindle
