#include "platform/x11_user_time.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputEvent>
#include <QWindow>

namespace pindle {

X11UserTime::X11UserTime(QObject* parent) : QObject(parent)
{
    onX11_ = QGuiApplication::platformName() == QLatin1String("xcb");
    if (onX11_)
        QCoreApplication::instance()->installEventFilter(this);
}

X11UserTime::~X11UserTime()
{
    if (onX11_)
        QCoreApplication::instance()->removeEventFilter(this);
}

bool X11UserTime::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // Each event reaches the window first and its widgets after: the
        // window's copy is enough.
        if (qobject_cast<QWindow*>(watched)) {
            const auto time = uint32_t(static_cast<QInputEvent*>(event)->timestamp());
            // Server time wraps after 49 days; a newer input is "later" in
            // the wrapping sense.
            if (time != 0 && (lastInput_ == 0 || int32_t(time - lastInput_) > 0))
                lastInput_ = time;
        }
        break;
    default:
        break;
    }
    return false;
}

} // namespace pindle
