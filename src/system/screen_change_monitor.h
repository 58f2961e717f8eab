#pragma once

#include <QObject>

class QScreen;

namespace pindle {

// Tells when the displays change: one added or removed, the primary one
// switched, or a display's frame, the part its panels leave free, or its
// scale changed. Changes that arrive together are reported once, after the
// system has finished telling Qt about them, so a display that went away is
// gone from the screen list by then.
class ScreenChangeMonitor : public QObject
{
    Q_OBJECT
public:
    explicit ScreenChangeMonitor(QObject* parent = nullptr);

Q_SIGNALS:
    void screensChanged();

private:
    void watch(QScreen* screen);
    void changed();

    bool pending_ = false;
};

} // namespace pindle
