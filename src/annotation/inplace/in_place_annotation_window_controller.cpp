/*
 * Runs one quick-annotate panel at a time: presenting a session drops the panel that was up,
 * builds a new one over the session's display, fills it from the factory, then turns on a key
 * filter and a screen watch. A Ctrl chord goes from the filter to `handleCommand`, which asks the
 * content's handler or, without one, applies a small fallback for closing. The panel's unhandled
 * Escape enters by the same method. Panel and session are held weakly, so either may disappear
 * first, and the methods test them before acting.
 */
#include "annotation/inplace/in_place_annotation_window_controller.h"

#include "annotation/inplace/in_place_annotation_panel.h"
#include "annotation/inplace/in_place_annotation_session.h"
#include "platform/desktop_coordinates.h"
#include "platform/x11_user_time.h"
#include "screenshots/x11_screen_capturer.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

namespace pindle {

using Kind = AnnotationCommand::Kind;

InPlaceAnnotationWindowController::InPlaceAnnotationWindowController(ContentFactory content, QObject* parent)
    : QObject(parent), content_(std::move(content)), userTime_(std::make_unique<X11UserTime>())
{
}

InPlaceAnnotationWindowController::~InPlaceAnnotationWindowController()
{
    // The panel is deleted at once here, not a turn later as in `dismiss`, so the controller must
    // not be destroyed from inside one of the panel's own handlers.
    unwatchScreens();
    if (filtering_)
        QCoreApplication::instance()->removeEventFilter(this);
    delete panel_.data();
}

QRect InPlaceAnnotationWindowController::coverFor(const CaptureDisplay& display)
{
    if (QScreen* screen = screenOfCaptureDisplay(display))
        return screen->geometry();
    // Only the fallback needs converting, as a screen's geometry is already in Qt's coordinates.
    // Rounding goes outwards so that a fractional frame is covered whole: left 0.5 and width 100
    // become left 0 and width 101.
    return DesktopCoordinates::current().toQt(display.frame).toAlignedRect();
}

void InPlaceAnnotationWindowController::present(InPlaceAnnotationSession& session,
                                                const InPlaceAnnotationActions& actions)
{
    // Has to come before the fields are set, since it clears the session, the actions and the
    // content's handler.
    dismiss();
    session_ = &session;
    actions_ = actions;
    auto* panel = new InPlaceAnnotationPanel(coverFor(session.screen().display));
    panel_ = panel;
    if (content_) {
        Content content = content_(session, actions_, panel);
        panel->setContent(content.widget);
        contentCommands_ = std::move(content.handleCommand);
    }
    panel->onUnhandledEscape = [this] { handleCommand(AnnotationCommand::of(Kind::cancel)); };
    if (!filtering_) {
        QCoreApplication::instance()->installEventFilter(this);
        filtering_ = true;
    }
    panel->showOver(userTime_->lastInput());
    watchScreens();
}

void InPlaceAnnotationWindowController::dismiss()
{
    unwatchScreens();
    if (filtering_) {
        QCoreApplication::instance()->removeEventFilter(this);
        filtering_ = false;
    }
    session_ = nullptr;
    actions_ = {};
    contentCommands_ = nullptr;
    if (!panel_)
        return;
    // The queued call keeps its own weak pointer, so `present` can put a new panel in `panel_`
    // right away and the late deletion still hits the old one. It runs in the application's
    // context, so it happens even if the controller is gone by then.
    QPointer<InPlaceAnnotationPanel> panel = panel_;
    panel_ = nullptr;
    panel->onUnhandledEscape = nullptr;
    panel->hide();
    // A key handler or the view may still be running inside it: it goes
    // once they have returned.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [panel] {
            if (!panel)
                return;
            panel->hide();
            panel->setContent(nullptr);
            delete panel.data();
        },
        Qt::QueuedConnection);
}

InPlaceAnnotationPanel* InPlaceAnnotationWindowController::panel() const
{
    return panel_.data();
}

bool InPlaceAnnotationWindowController::hasPanel() const
{
    // A panel whose content is gone, or not set yet, does not count.
    return panel_ && panel_->content();
}

void InPlaceAnnotationWindowController::bringToFront()
{
    if (panel_)
        panel_->bringToFront(userTime_->lastInput());
}

void InPlaceAnnotationWindowController::orderOut()
{
    // Hides only: session, key filter and screen watch stay as they are.
    if (panel_)
        panel_->hide();
}

QWidget* InPlaceAnnotationWindowController::dialogParent() const
{
    return panel_.data();
}

bool InPlaceAnnotationWindowController::handleCommand(const AnnotationCommand& command)
{
    if (!session_ || !session_->editor())
        return false;
    if (contentCommands_) {
        // The handler may end the session and dismiss the panel: held by
        // value for the call.
        const auto handler = contentCommands_;
        return handler(command);
    }
    // No rules of the content's: Esc and Ctrl+W still get out.
    if (command.kind == Kind::cancel) {
        // `perform` may end in a dismissal that clears `session_`, so a weak copy is tested again
        // afterwards. The session is asked to close only if the editor answered false.
        const QPointer<InPlaceAnnotationSession> session = session_;
        if (!session->editor()->perform(command) && session)
            session->requestClose();
        return true;
    }
    if (command.kind == Kind::close) {
        session_->requestClose();
        return true;
    }
    return false;
}

bool InPlaceAnnotationWindowController::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return false;
    // Key events also pass the application filter on their way to the native window object; only
    // the delivery to a widget of this panel counts, so a chord is not handled twice.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !panel_ || widget->window() != panel_)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (!(key->modifiers() & Qt::ControlModifier))
        return false;
    const std::optional<AnnotationCommand> command = AnnotationCommand::fromKeyEvent(*key);
    if (!command)
        return false;
    if (type == QEvent::ShortcutOverride) {
        // The chord comes as a key press, to this filter, not to a shortcut.
        event->accept();
        return false;
    }
    // True swallows the key press; false lets it reach the focused widget.
    return handleCommand(*command);
}

void InPlaceAnnotationWindowController::watchScreens()
{
    unwatchScreens();
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    auto changed = [this] { screensChanged(); };
    screenConnections_ << connect(app, &QGuiApplication::screenAdded, this, [this](QScreen*) {
        // Watches first and reports second: a callback that dismisses the panel then also ends the
        // new watch.
        watchScreens();
        screensChanged();
    });
    screenConnections_ << connect(app, &QGuiApplication::screenRemoved, this, [this](QScreen*) {
        watchScreens();
        screensChanged();
    });
    screenConnections_ << connect(app, &QGuiApplication::primaryScreenChanged, this, changed);
    for (QScreen* screen : QGuiApplication::screens()) {
        screenConnections_ << connect(screen, &QScreen::geometryChanged, this, changed);
        screenConnections_ << connect(screen, &QScreen::logicalDotsPerInchChanged, this, changed);
        screenConnections_ << connect(screen, &QScreen::physicalDotsPerInchChanged, this, changed);
    }
}

void InPlaceAnnotationWindowController::unwatchScreens()
{
    for (const QMetaObject::Connection& connection : std::as_const(screenConnections_))
        disconnect(connection);
    screenConnections_.clear();
}

void InPlaceAnnotationWindowController::screensChanged()
{
    if (panel_ && onDisplaysChanged)
        onDisplaysChanged();
}

} // namespace pindle
