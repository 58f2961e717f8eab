#include "livingnotch/living_notch_stage_view.h"

#include "character/frame_clock.h"
#include "livingnotch/living_notch_model.h"

namespace pindle {

LivingNotchStageView::LivingNotchStageView(const LivingNotchModel& model, qreal restingShoulder, bool isLive,
                                           bool drawsPaper)
    : model_(model), restingShoulder_(restingShoulder), isLive_(isLive), drawsPaper_(drawsPaper)
{
}

LivingNotchStageView::Measures LivingNotchStageView::measure() const { return {}; }
QRectF LivingNotchStageView::stageRect(const QRectF& bounds) const { return bounds; }
void LivingNotchStageView::updateGlow(NotchDropGlow&, double) const {}
void LivingNotchStageView::paint(QPainter&, const QRectF&, const NotchDropGlow&, double) const {}

LivingNotchStageWidget::LivingNotchStageWidget(LivingNotchModel& model, FrameClock& glowClock, qreal restingShoulder,
                                               QWidget* parent)
    : QWidget(parent), model_(model), glowClock_(glowClock), view_(model, restingShoulder)
{
}

LivingNotchStageWidget::~LivingNotchStageWidget() = default;
QSize LivingNotchStageWidget::sizeHint() const { return model_.stageSize().toSize(); }
void LivingNotchStageWidget::paintEvent(QPaintEvent*) {}
void LivingNotchStageWidget::catchingChanged() {}
void LivingNotchStageWidget::glowFrame(double) {}

} // namespace pindle
