#pragma once

#include <QObject>

#include <cstdint>

namespace pindle {

// The X server time of the last key or button the user pressed or released
// in one of our windows (on X11, Qt's input events carry the server's time).
// A window we raise in answer to that input passes it as its user time, so
// the window manager's focus-stealing prevention treats it as the user's
// own doing. 0 until input is seen, and off X11.
class X11UserTime final : public QObject
{
    Q_OBJECT
public:
    explicit X11UserTime(QObject* parent = nullptr);
    ~X11UserTime() override;

    uint32_t lastInput() const { return lastInput_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    uint32_t lastInput_ = 0;
    bool onX11_ = false;
};

} // namespace pindle
