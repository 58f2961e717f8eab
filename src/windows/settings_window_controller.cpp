/*
 * Creates the settings window on demand, places it, and remembers its frame between runs. window()
 * builds the widget once and installs this object as its event filter; present() then switches the
 * activation policy to regular and shows it. Hiding comes back through the filter, which saves the
 * frame and returns the policy to accessory if no other settings or onboarding window is visible.
 * A stored frame is used only after savedFrame() has checked it against the current screens.
 */
#include "windows/settings_window_controller.h"

#include "platform/activation_policy.h"
#include "platform/user_defaults.h"
#include "platform/x11_window_title.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QWindow>

namespace pindle {

namespace {

// What must lie on a screen for a saved frame to count: enough of the top
// to grab the title bar.
constexpr int visibleWidth = 100;
constexpr int visibleHeight = 40;

QList<QRect> availableAreas()
{
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas << screen->availableGeometry();
    return areas;
}

} // namespace

SettingsWindowController::SettingsWindowController(RootViewMaker makeRootView, UserDefaults* frames,
                                                   std::shared_ptr<ActivationPolicy> policy, QObject* parent)
    : QObject(parent), makeRootView_(std::move(makeRootView)), frames_(frames), policy_(std::move(policy))
{
    // Quitting with the window open keeps where it was.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        if (window_ && window_->isVisible())
            saveFrame();
    });
}

// The window is destroyed with the members, after this body. Removing the filter first keeps its
// last events from reaching a controller that is already being torn down.
SettingsWindowController::~SettingsWindowController()
{
    if (window_)
        window_->removeEventFilter(this);
}

// An available area of 1920 × 1040 gives the full 540 × 640, while one of 560 × 600 gives 520 ×
// 540.
QSize SettingsWindowController::contentSize(const std::optional<QRect>& available)
{
    if (!available)
        return {500, 580};
    return {std::min(available->width() - 40, 540), std::min(available->height() - 60, 640)};
}

// The numbers are stored as qint64, one of the two integer types savedFrame() accepts. The keys
// must match the names read there.
QVariantMap SettingsWindowController::frameValue(const QRect& frame)
{
    return {{QStringLiteral("x"), qint64(frame.x())},
            {QStringLiteral("y"), qint64(frame.y())},
            {QStringLiteral("width"), qint64(frame.width())},
            {QStringLiteral("height"), qint64(frame.height())}};
}

// Treats the stored value as untrusted input: a wrong type, a missing part or an unreasonable
// number gives nullopt, and the caller keeps its default placement.
std::optional<QRect> SettingsWindowController::savedFrame(const QVariant& stored, const QList<QRect>& screens)
{
    if (stored.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = stored.toMap();
    int parts[4] = {};
    const char* names[4] = {"x", "y", "width", "height"};
    for (int i = 0; i < 4; ++i) {
        const QVariant value = map.value(QString::fromLatin1(names[i]));
        // A missing key yields an invalid variant, so it is turned away here along with strings
        // and floating-point numbers.
        if (value.typeId() != QMetaType::LongLong && value.typeId() != QMetaType::Int)
            return std::nullopt;
        const qint64 number = value.toLongLong();
        // The range is checked while the number is still 64 bits wide, so the narrowing to int
        // cannot change it and QRect's edge sums cannot overflow.
        if (number < -100000 || number > 100000)
            return std::nullopt;
        parts[i] = int(number);
    }
    const QRect frame(parts[0], parts[1], parts[2], parts[3]);
    if (frame.width() < 100 || frame.height() < 100)
        return std::nullopt;
    const QRect top(frame.x(), frame.y(), frame.width(), visibleHeight);
    for (const QRect& screen : screens) {
        const QRect shared = screen.intersected(top);
        // One screen has to show enough of the top strip by itself; parts on two screens are not
        // added up. On a screen spanning x from 0 to 1919, a 540 wide frame at x = 1800 shares 120
        // pixels and passes, but at x = 1850 it shares 70 and fails. Vertically, 20 of the strip's
        // 40 pixels are enough.
        if (shared.width() >= std::min(visibleWidth, frame.width()) && shared.height() >= visibleHeight / 2)
            return frame;
    }
    return std::nullopt;
}

QWidget* SettingsWindowController::window()
{
    if (!window_) {
        window_ = makeRootView_ ? makeRootView_() : std::make_unique<QWidget>();
        // The object name is more than a label: restoreAccessoryPolicy() recognises the open
        // settings window by it. The same string is the key the frame is stored under.
        window_->setObjectName(identifier);
        window_->setWindowTitle(title);
        window_->setWindowFlags(Qt::Window);
        window_->installEventFilter(this);
        placeWindow();
    }
    return window_.get();
}

// The default size and centred position are applied first, so they remain in force when there is
// no store or the saved frame is refused.
void SettingsWindowController::placeWindow()
{
    const QScreen* primary = QGuiApplication::primaryScreen();
    const std::optional<QRect> available =
        primary ? std::optional<QRect>(primary->availableGeometry()) : std::nullopt;
    const QSize size = contentSize(available);
    window_->resize(size);
    if (available)
        window_->move(available->center() - QPoint(size.width() / 2, size.height() / 2));
    if (!frames_)
        return;
    if (const std::optional<QRect> frame = savedFrame(frames_->object(identifier), availableAreas())) {
        window_->resize(frame->size());
        window_->move(frame->topLeft());
    }
}

void SettingsWindowController::saveFrame()
{
    if (!frames_ || !window_)
        return;
    // The position of the frame, the size of the content: what move() and
    // resize() take back.
    const QRect frame(window_->frameGeometry().topLeft(), window_->size());
    const QVariant value = frameValue(frame);
    // Writing only on a real difference spares the store a change each time the window is closed
    // where it was opened.
    if (frames_->object(identifier) != value)
        frames_->set(identifier, value);
}

// Only this path switches to the regular policy; calling window() alone creates the window without
// showing it or touching the policy.
void SettingsWindowController::present()
{
    QWidget* shown = window();
    if (policy_)
        policy_->set(ActivationPolicy::Kind::regular);
    presentWindow(shown);
}

bool SettingsWindowController::eventFilter(QObject* watched, QEvent* event)
{
    if (window_ && watched == window_.get()) {
        switch (event->type()) {
        case QEvent::Show:
            // The title is set at Show because the native window handle exists by then; before the
            // first show it may still be null.
            setExactWindowTitle(window_->windowHandle(), title);
            break;
        case QEvent::Hide:
            saveFrame();
            if (policy_)
                restoreAccessoryPolicy(window_.get(), *policy_);
            break;
        default:
            break;
        }
    }
    // The events are only observed: the base class returns false, so the window still handles its
    // own show and hide.
    return QObject::eventFilter(watched, event);
}

// The closing window is skipped whatever its visible state says, since this runs in the middle of
// its hide event. If settings closes while onboarding is visible, the function returns early and
// the policy stays as it is.
void restoreAccessoryPolicy(const QWidget* closing, ActivationPolicy& policy)
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (const QWidget* window : windows) {
        if (window == closing || !window->isVisible())
            continue;
        if (window->objectName() == SettingsWindowController::identifier
            || window->objectName() == SettingsWindowController::onboardingIdentifier)
            return;
    }
    policy.set(ActivationPolicy::Kind::accessory);
}

// Raising only changes the stacking order, so activation is requested separately to get the
// keyboard. Calling this on a window that is already open brings it forward again.
void presentWindow(QWidget* window)
{
    if (!window)
        return;
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace pindle
