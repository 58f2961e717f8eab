#include "livingnotch/living_notch_interaction.h"

#include "livingnotch/living_notch_model.h"

namespace pindle {

LivingNotchInteraction::LivingNotchInteraction(LivingNotchModel& model) : model_(model) {}
LivingNotchInteraction::~LivingNotchInteraction() = default;

void LivingNotchInteraction::configure(std::optional<QPointF>, bool) {}
void LivingNotchInteraction::pointerMoved(QPointF) {}
void LivingNotchInteraction::mouseDown(QPointF) {}
bool LivingNotchInteraction::fileDragMoved(QPointF) { return false; }
void LivingNotchInteraction::fileDragEnded() {}
bool LivingNotchInteraction::fileDropped(const QList<QUrl>&, QPointF) { return false; }
void LivingNotchInteraction::dropFinished(bool) {}
void LivingNotchInteraction::dwellElapsed() {}
void LivingNotchInteraction::notchSettled(LivingNotchStage) {}
bool LivingNotchInteraction::hitTest(QPointF) const { return false; }
QRectF LivingNotchInteraction::notchZone(bool) const { return {}; }
LivingNotchFrame LivingNotchInteraction::handedFrame() const { return {}; }
void LivingNotchInteraction::play(LivingNotchStage) {}
void LivingNotchInteraction::open() {}
void LivingNotchInteraction::finishDrop() {}
void LivingNotchInteraction::setAcceptsMouse(bool) {}
void LivingNotchInteraction::refreshReduceMotion() {}

} // namespace pindle
