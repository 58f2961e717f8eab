#include "paper/notch_glow.h"

namespace pindle {

void NotchDropGlowFrame::paint(QPainter&) const {}
QRectF NotchDropGlowFrame::paintedRect() const { return {}; }

void NotchDropGlow::setOn(bool on, double) { isOn_ = on; }
void NotchDropGlow::setReduceMotion(bool reduceMotion, double) { reduceMotion_ = reduceMotion; }
NotchDropGlowFrame NotchDropGlow::frame(double) const { return {}; }
qreal NotchDropGlow::opacity(double) const { return 0; }
bool NotchDropGlow::needsFrames(double) const { return false; }
void NotchDropGlow::paint(QPainter&, double) const {}

} // namespace pindle
