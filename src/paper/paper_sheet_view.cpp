#include "paper/paper_sheet_view.h"

#include "paper/paper_painter.h"

#include <QPainter>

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
    PaperPainter::paintSheet(painter, sheetRect(), ruledLineLimit_);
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
