#pragma once

#include <QAbstractButton>
#include <QColor>

namespace pindle {

// A plain button on paper that shows one symbol, centred in an area that is
// clickable as a whole, in ink at the given opacity (brighter while hovered).
// Its accessible name and tooltip are given by the paper.
class PaperSymbolButton : public QAbstractButton
{
    Q_OBJECT
public:
    PaperSymbolButton(const QString& symbol, qreal symbolSize, const QSizeF& area, qreal inkOpacity,
                      QWidget* parent = nullptr);

    const QString& symbol() const { return symbol_; }
    void setSymbol(const QString& symbol);
    void setColor(const QColor& color);

    QSize sizeHint() const override { return area_.toSize(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString symbol_;
    qreal symbolSize_;
    QSizeF area_;
    QColor color_;
    bool hovering_ = false;
};

} // namespace pindle
