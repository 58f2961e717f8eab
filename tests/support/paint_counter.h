#pragma once

#include <QEvent>
#include <QObject>

namespace pindle::testing {

// Counts the paint events a widget gets, once installed as its event filter.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace pindle::testing
