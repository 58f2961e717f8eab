#pragma once

#include <QRectF>
#include <QWidget>

namespace pindle {

// Dims the frozen display outside the region being marked up and outlines
// the region. Takes no pointer input; repaints only what a move of the
// region uncovers or covers.
class InPlaceRegionFrame final : public QWidget
{
    Q_OBJECT
public:
    explicit InPlaceRegionFrame(QWidget* parent = nullptr);

    // In this widget's points.
    void setRegion(const QRectF& region);
    const QRectF& region() const { return region_; }

    // Black at 45 %: the dimming outside the region.
    static QColor dimColor();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF region_;
};

} // namespace pindle
