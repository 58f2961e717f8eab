#include "settings/qt_key_monitor.h"

#include "platform/x11_key_table.h"
#include "settings/carbon_key_combination.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

namespace pindle {

namespace {

QWindow* windowOf(QObject* object)
{
    if (object->isWindowType())
        return static_cast<QWindow*>(object);
    if (object->isWidgetType())
        return static_cast<QWidget*>(object)->window()->windowHandle();
    return nullptr;
}

} // namespace

bool QtKeyMonitor::isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Mode_switch:
        return true;
    default:
        return false;
    }
}

QtKeyMonitor::QtKeyMonitor(QObject* parent) : QObject(parent) {}

QtKeyMonitor::~QtKeyMonitor()
{
    stop();
}

std::optional<quint32> QtKeyMonitor::keyCode(const QKeyEvent& event)
{
    std::optional<X11Key> key;
    if (event.nativeScanCode() != 0)
        key = X11KeyTable::forX11KeyCode(event.nativeScanCode());
    else // made by the program itself, not typed: only the key's symbol is known
        key = X11KeyTable::forKeysym(event.nativeVirtualKey());
    if (!key)
        return std::nullopt;
    return key->keyCode;
}

void QtKeyMonitor::start(KeyHandler keyHandler, EndHandler endHandler)
{
    stop();
    ++generation_;
    keyHandler_ = std::move(keyHandler);
    endHandler_ = std::move(endHandler);
    window_ = QGuiApplication::focusWindow();
    hasWindow_ = window_ != nullptr;
    running_ = true;
    QCoreApplication::instance()->installEventFilter(this);

    if (!hasWindow_)
        return;
    observers_.append(connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focused) {
        if (focused != window_)
            endSoon();
    }));
    observers_.append(connect(window_, &QWindow::visibleChanged, this, [this](bool visible) {
        if (!visible)
            endSoon();
    }));
    observers_.append(connect(window_, &QObject::destroyed, this, &QtKeyMonitor::endSoon));
}

void QtKeyMonitor::stop()
{
    if (!running_)
        return;
    running_ = false;
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
    for (const QMetaObject::Connection& observer : std::as_const(observers_))
        disconnect(observer);
    observers_.clear();
    window_.clear();
    hasWindow_ = false;
    keyHandler_ = nullptr;
    endHandler_ = nullptr;
}

void QtKeyMonitor::endSoon()
{
    // A window being closed or destroyed tells us from inside its own
    // teardown, where the views that follow the recording may be half gone.
    const int generation = generation_;
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
            if (!running_ || generation != generation_)
                return;
            // A copy: the handler usually stops this monitor, which drops the original.
            const EndHandler handler = endHandler_;
            if (handler)
                handler();
        },
        Qt::QueuedConnection);
}

bool QtKeyMonitor::watches(QObject* receiver) const
{
    if (!hasWindow_)
        return true;
    QWindow* window = windowOf(receiver);
    return window && window == window_;
}

bool QtKeyMonitor::eventFilter(QObject* watched, QEvent* event)
{
    if (!running_)
        return false;
    if (event->type() == QEvent::ShortcutOverride) {
        // Taking the override keeps the window's own shortcuts (and menus)
        // from acting on the combination; it then comes as a key press.
        auto* key = static_cast<QKeyEvent*>(event);
        if (!isModifierKey(key->key()) && watches(watched)) {
            event->accept();
            return true;
        }
        return false;
    }
    // Each press reaches the window first, then its widgets; take it there, once.
    if (event->type() != QEvent::KeyPress || !watched->isWindowType() || !watches(watched))
        return false;
    const auto* press = static_cast<QKeyEvent*>(event);
    if (isModifierKey(press->key()))
        return false;
    // A copy: the handler may stop this monitor, which drops the original.
    const KeyHandler handler = keyHandler_;
    return handler && handler(keyCode(*press), CarbonKeyCombination::modifiersFromQt(press->modifiers()));
}

} // namespace pindle
