#pragma once

// Notes the next paint inside a widget, or, without one, anywhere in the
// window of a given object name (one that is not made yet).

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace pindle::bench {

class PaintWatch : public QObject
{
public:
    explicit PaintWatch(QWidget* widget, QString windowName = {}) : widget_(widget), windowName_(std::move(windowName))
    {
        qApp->installEventFilter(this);
    }
    ~PaintWatch() override { qApp->removeEventFilter(this); }
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (widget_ ? (widget == widget_ || widget_->isAncestorOf(widget)) : widget->window()->objectName() == windowName_)
            painted = true;
        return false;
    }

private:
    QPointer<QWidget> widget_;
    QString windowName_;
};

} // namespace pindle::bench
