/*
 * Connects the application's and each screen's change signals to changed(), which folds a burst
 * into one queued screensChanged().
 */
#include "system/screen_change_monitor.h"

#include <QGuiApplication>
#include <QScreen>

namespace pindle {

ScreenChangeMonitor::ScreenChangeMonitor(QObject* parent) : QObject(parent)
{
    // Without an application object nothing is connected, so the monitor must be created after it
    // to report anything.
    if (!qGuiApp)
        return;
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
        watch(screen);
        changed();
    });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &ScreenChangeMonitor::changed);
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, &ScreenChangeMonitor::changed);
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (QScreen* screen : screens)
        watch(screen);
}

void ScreenChangeMonitor::watch(QScreen* screen)
{
    connect(screen, &QScreen::geometryChanged, this, &ScreenChangeMonitor::changed);
    connect(screen, &QScreen::availableGeometryChanged, this, &ScreenChangeMonitor::changed);
    connect(screen, &QScreen::logicalDotsPerInchChanged, this, &ScreenChangeMonitor::changed);
}

void ScreenChangeMonitor::changed()
{
    if (pending_)
        return;
    pending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the signal, so a change made while a slot runs queues another report
            // instead of being lost.
            pending_ = false;
            Q_EMIT screensChanged();
        },
        Qt::QueuedConnection);
}

} // namespace pindle
