#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

namespace pindle {

// Our own windows that must not appear in a screenshot (the paper host now;
// the mascot and the notch later). They are hidden for the moment of a grab
// and shown again afterwards.
class OwnWindows
{
public:
    void add(QWidget* window);
    // Hides every registered window that is on screen; true when any was.
    bool hide();
    // Shows again what hide() hid.
    void restore();

private:
    QList<QPointer<QWidget>> windows_;
    QList<QPointer<QWidget>> hidden_;
};

} // namespace pindle
