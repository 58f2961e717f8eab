#pragma once

#include <QLayout>
#include <QList>

namespace pindle {

// Tiles of one size in rows of `columns`, each row (the short last one too)
// centred on the middle of the space, with no gap between the columns. Every
// cell takes the first item's preferred size.
class CenteredRowsLayout : public QLayout
{
    Q_OBJECT
public:
    CenteredRowsLayout(int columns, qreal rowSpacing, QWidget* parent = nullptr);
    ~CenteredRowsLayout() override;

    int columns() const { return columns_; }
    qreal rowSpacing() const { return rowSpacing_; }

    // The whole grid's size for n cells of `cell` size.
    static QSizeF fittingSize(int count, const QSizeF& cell, int columns, qreal rowSpacing);
    // Where cell i goes in `bounds`.
    static QRectF cellRect(int index, int count, const QSizeF& cell, int columns, qreal rowSpacing,
                           const QRectF& bounds);

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override { return int(items_.size()); }
    QSize sizeHint() const override;
    QSize minimumSize() const override { return sizeHint(); }
    void setGeometry(const QRect& rect) override;

private:
    QSizeF cellSize() const;

    int columns_;
    qreal rowSpacing_;
    QList<QLayoutItem*> items_;
};

} // namespace pindle
