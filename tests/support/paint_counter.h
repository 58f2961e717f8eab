#pragma once

#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QRegion>

namespace pindle::testing {

// Counts the paint events a widget gets, once installed as its event
// filter, and keeps the area they covered together.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    QRegion region;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            region += static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }
};

} // namespace pindle::testing
