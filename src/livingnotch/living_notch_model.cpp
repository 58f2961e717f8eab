#include "livingnotch/living_notch_model.h"

namespace pindle {

LivingNotchModel::LivingNotchModel(FrameClock& notchClock, FrameClock& pindleClock, FrameClock& opennessClock,
                                   Scheduler& scheduler, QObject* parent)
    : QObject(parent),
      opennessClock_(opennessClock),
      notch_(std::make_unique<LivingNotchAnimator>(notchClock)),
      pindle_(std::make_unique<CharacterAnimator>(CharacterPose(), pindleClock, scheduler))
{
}

LivingNotchModel::~LivingNotchModel() = default;

void LivingNotchModel::setTiming(const LivingNotchTiming& timing) { timing_ = timing; }
void LivingNotchModel::setReduceMotion(bool on) { reduceMotion_ = on; }
void LivingNotchModel::setHasNotch(bool hasNotch) { hasNotch_ = hasNotch; }
void LivingNotchModel::setSpeed(double speed) { speed_ = speed; }
void LivingNotchModel::setStageSize(QSizeF size) { stageSize_ = size; }
void LivingNotchModel::setNotchSize(QSizeF size) { notchSize_ = size; }
void LivingNotchModel::setPaperWidth(double width) { paperWidth_ = width; }
void LivingNotchModel::setCatching(bool catching) { isCatching_ = catching; }
void LivingNotchModel::setPlaysCuriousPeek(bool on) { playsCuriousPeek_ = on; }
void LivingNotchModel::setCuriousPart(std::optional<CuriousPart> part) { curiousPart_ = part; }
void LivingNotchModel::setPlaysAnimationPack(bool on) { playsAnimationPack_ = on; }
void LivingNotchModel::setDeliveredPaper(PaperMode mode) { deliveredPaper_ = mode; }
void LivingNotchModel::setDeliversProudly(bool proudly) { deliversProudly_ = proudly; }
void LivingNotchModel::setShowsPindle(bool shows) { showsPindle_ = shows; }
void LivingNotchModel::setRestsOpen(bool restsOpen) { restsOpen_ = restsOpen; }
void LivingNotchModel::setOpenness(double openness) { openness_ = openness; }

void LivingNotchModel::show(LivingNotchStage) {}
void LivingNotchModel::catchDrop() {}
void LivingNotchModel::pointerMoved(bool, QPointF) {}
void LivingNotchModel::reset() {}
QRectF LivingNotchModel::pocketRect(const LivingNotchFrame&) const { return {}; }
QRectF LivingNotchModel::paperRect(const LivingNotchFrame&) const { return {}; }
double LivingNotchModel::pocketWidth(const LivingNotchFrame&) const { return 0; }
double LivingNotchModel::pocketDepth(const LivingNotchFrame&) const { return 0; }
QPointF LivingNotchModel::home() const { return {}; }
LivingNotchFrame LivingNotchModel::targetFrame(LivingNotchStage) const { return {}; }
double LivingNotchModel::paperWidening() const { return 0; }
bool LivingNotchModel::paperIsOut(const LivingNotchFrame&) { return false; }
ChoreographyGeometry LivingNotchModel::pocketGeometry() const { return {}; }
ChoreographyContext LivingNotchModel::choreographyContext() const { return {}; }
CharacterPose LivingNotchModel::sleepingPose() const { return {}; }
CharacterPose LivingNotchModel::peekPose(double) const { return {}; }
CharacterPose LivingNotchModel::restPose() const { return {}; }
CharacterPose LivingNotchModel::keyframePose(LivingNotchStage, const LivingNotchFrame&) const { return {}; }
std::vector<ChoreographyStep> LivingNotchModel::mascotKeyframes(const std::vector<Segment>&) const { return {}; }
std::optional<NotchSequenceBuilder> LivingNotchModel::packSequence(LivingNotchStage) const { return {}; }
void LivingNotchModel::animateOpenness(double) {}
void LivingNotchModel::playSegments(const std::vector<Segment>&) {}
void LivingNotchModel::playTracks(const std::vector<LivingNotchStep>&, const std::vector<ChoreographyStep>&,
                                  LivingNotchStage)
{
}
void LivingNotchModel::playPackSequence(const NotchSequenceBuilder&, LivingNotchStage) {}
void LivingNotchModel::playCuriousPart(CuriousPart) {}
void LivingNotchModel::startMascotTimeline(const std::vector<ChoreographyStep>&) {}
void LivingNotchModel::notchAdvanced(double) {}
void LivingNotchModel::sequenceFinished() {}
void LivingNotchModel::opennessTick(double) {}

} // namespace pindle
