#include "windows/onboarding_window_controller.h"

#include "platform/activation_policy.h"
#include "platform/media_backend.h"
#include "platform/reduce_motion.h"
#include "platform/x11_full_screen_window.h"
#include "platform/x11_user_time.h"
#include "windows/onboarding_view.h"
#include "windows/settings_window_controller.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace pindle {

namespace {

// A frameless window that moves when its background is dragged: through the
// window manager where it can, else by following the pointer.
class OnboardingWindow : public QWidget
{
public:
    OnboardingWindow() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {}

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return QWidget::mousePressEvent(event);
        if (windowHandle() && windowHandle()->startSystemMove()) {
            dragFrom_.reset();
        } else {
            dragFrom_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
        }
        event->accept();
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (dragFrom_ && (event->buttons() & Qt::LeftButton))
            move(event->globalPosition().toPoint() - *dragFrom_);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        dragFrom_.reset();
        QWidget::mouseReleaseEvent(event);
    }

private:
    std::optional<QPoint> dragFrom_;
};

// Centred on the screen's free area, but never above or left of it: on a
// screen lower than the window its top stays in reach, to drag it.
QPoint centredOn(const QRect& available, const QSize& size)
{
    const QPoint centred = available.center() - QPoint(size.width() / 2, size.height() / 2);
    return {qMax(available.left(), centred.x()), qMax(available.top(), centred.y())};
}

} // namespace

OnboardingWindowController::OnboardingWindowController(AppSettings& settings, std::shared_ptr<LoginItem> loginItem,
                                                       std::shared_ptr<ActivationPolicy> policy, QObject* parent)
    : QObject(parent), settings_(settings), loginItem_(std::move(loginItem)), policy_(std::move(policy)),
      reduceMotion_(&ReduceMotion::shared()), userTime_(std::make_unique<X11UserTime>())
{
}

OnboardingWindowController::~OnboardingWindowController()
{
    if (window_)
        window_->removeEventFilter(this);
}

const OnboardingModel* OnboardingWindowController::model() const
{
    return view_ ? &view_->model() : nullptr;
}

void OnboardingWindowController::makeWindow()
{
    window_ = std::make_unique<OnboardingWindow>();
    window_->setObjectName(identifier);
    window_->setWindowTitle(title);
    window_->setFixedSize(OnboardingView::size);
    window_->installEventFilter(this);
}

void OnboardingWindowController::show(std::unique_ptr<OnboardingModel> model)
{
    if (!model)
        return;
    if (!window_)
        makeWindow();
    QWidget* window = window_.get();
    model->onClose = [window = QPointer<QWidget>(window)] {
        if (window)
            window->close();
    };
    const bool wasVisible = window->isVisible();
    dropContent();
    view_ = new OnboardingView(std::move(model), settings_, loginItem_.get(), reduceMotion_, window);
    view_->move(0, 0);
    view_->show();

    if (!wasVisible) {
        QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (screen)
            window->move(centredOn(screen->availableGeometry(), window->size()));
    }
    if (policy_)
        policy_->set(ActivationPolicy::Kind::regular);
    presentWindow(window);
    // A window shown from a background program is easily kept behind by
    // focus-stealing prevention: ask with the time of the user's last input.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        x11::activateWindow(window->winId(), userTime_->lastInput());
    view_->setFocus(Qt::ActiveWindowFocusReason);
}

void OnboardingWindowController::dropContent()
{
    if (!view_)
        return;
    // Later, not now: a close may come from inside the model or a button
    // of the view, which must not be freed under them.
    OnboardingView* view = view_;
    view_ = nullptr;
    view->hide();
    view->deleteLater();
}

bool OnboardingWindowController::eventFilter(QObject* watched, QEvent* event)
{
    if (window_ && watched == window_.get() && event->type() == QEvent::Hide && !event->spontaneous()) {
        dropContent();
        // Once the clips' players are gone (the content goes from the event
        // loop), the memory their decoders took is given back.
        QTimer::singleShot(releaseDelay, this, [] { releaseMediaMemory(); });
        if (policy_)
            restoreAccessoryPolicy(window_.get(), *policy_);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace pindle
