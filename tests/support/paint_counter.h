#pragma once

#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QRegion>

#include <functional>

namespace pindle::testing {

// Counts the paint events a widget gets, once installed as its event
// filter, and keeps the area they covered together; `onPaint`, when set,
// is told of each before the widget paints.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    QRegion region;
    std::function<void()> onPaint;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            region += static_cast<QPaintEvent*>(event)->region();
            if (onPaint)
                onPaint();
        }
        return false;
    }
};

} // namespace pindle::testing
