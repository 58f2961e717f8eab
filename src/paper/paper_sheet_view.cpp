/*
 * Shows the two paper decorations as translucent widgets. The sheet is painted into an image the
 * first time and that image is copied on later repaints; paintEvent() decides whether it still
 * fits, while setRuledLineLimit() discards it. The folded note keeps no image and is painted
 * afresh.
 */
#include "paper/paper_sheet_view.h"

#include "paper/paper_painter.h"

#include <QPainter>
#include <QtMath>

namespace pindle {

PaperSheetView::PaperSheetView(QWidget* parent, std::optional<int> ruledLineLimit)
    : QWidget(parent), ruledLineLimit_(ruledLineLimit)
{
    const int m = int(PaperPainter::sheetShadowMargin);
    setContentsMargins(m, m, m, m);
    setAttribute(Qt::WA_TranslucentBackground);
}

void PaperSheetView::setRuledLineLimit(std::optional<int> limit)
{
    if (limit == ruledLineLimit_)
        return;
    ruledLineLimit_ = limit;
    // The limit is not among the things paintEvent() compares, so a change has to drop the image
    // here.
    drawn_ = QImage();
    update();
}

QRectF PaperSheetView::sheetRect() const
{
    const qreal m = PaperPainter::sheetShadowMargin;
    return QRectF(rect()).adjusted(m, m, -m, -m);
}

void PaperSheetView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const qreal ratio = PaperPainter::pixelsPerPoint(painter);
    // Rounded up so that a fraction still gets a pixel: 101 points at ratio 1.5 need 152.
    const QSize pixels(qCeil(width() * ratio), qCeil(height() * ratio));
    if (pixels.isEmpty())
        return;
    if (drawn_.isNull() || drawnSize_ != size() || drawn_.devicePixelRatio() != ratio) {
        drawnSize_ = size();
        drawn_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        drawn_.setDevicePixelRatio(ratio);
        drawn_.fill(Qt::transparent);
        QPainter sheet(&drawn_);
        PaperPainter::paintSheet(sheet, sheetRect(), ruledLineLimit_);
    }
    painter.drawImage(QPointF(), drawn_);
}

FoldedPaperView::FoldedPaperView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void FoldedPaperView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    PaperPainter::paintFoldedPaper(painter, QRectF(rect()).adjusted(4, 4, -4, -4));
}

} // namespace pindle
