#include "livingnotch/living_notch_stage_view.h"

#include "character/frame_clock.h"
#include "character/paperclip_character_view.h"
#include "livingnotch/living_notch_model.h"
#include "paper/continuous_shapes.h"

#include <QPainter>

#include <algorithm>
#include <chrono>

namespace pindle {

namespace {

constexpr LivingNotchFrame restingFrame{0, 0, 1, 0};
constexpr double openRestExtra = 112; // how much wider a notch resting open is

} // namespace

LivingNotchStageView::LivingNotchStageView(const LivingNotchModel& model, qreal restingShoulder, bool isLive,
                                           bool drawsPaper)
    : model_(model), restingShoulder_(restingShoulder), isLive_(isLive), drawsPaper_(drawsPaper)
{
}

LivingNotchStageView::Measures LivingNotchStageView::measure() const
{
    const LivingNotchFrame& f = model_.notch().frame();
    Measures m;
    m.pocket = model_.pocketRect(f);
    m.corner = f.pocket <= 0 ? 9 : 9 + 5 * std::min(1.0, f.pocket);
    m.opening = std::clamp(std::max(model_.openness(), f.pocket), 0.0, 1.0);
    m.inset = std::max<qreal>(0, restingShoulder_ - 8 * m.opening);
    m.shoulder = std::max<qreal>(restingShoulder_, 8 * m.opening);
    m.active = f != restingFrame || model_.notch().isPlaying();
    m.drawsMascot = m.active && model_.showsPindle();
    m.drawsHousing = m.active || model_.openness() > 0;
    const qreal width = model_.pocketWidth(f) + (model_.openness() - (model_.restsOpen() ? 1 : 0)) * openRestExtra
                        - 2 * m.inset;
    const QPointF centre = m.pocket.center();
    m.housing = QRectF(centre.x() - width / 2, centre.y() - m.pocket.height() / 2, width, m.pocket.height());
    m.glowRect = m.pocket.adjusted(m.inset, 0, -m.inset, 0);
    return m;
}

QRectF LivingNotchStageView::stageRect(const QRectF& bounds) const
{
    const QSizeF size = model_.stageSize();
    return {bounds.center() - QPointF(size.width() / 2, size.height() / 2), size};
}

void LivingNotchStageView::updateGlow(NotchDropGlow& glow, double now) const
{
    const Measures m = measure();
    glow.rect = m.glowRect;
    glow.cornerRadius = m.corner;
    glow.shoulder = m.shoulder;
    glow.setReduceMotion(model_.reduceMotion(), now);
    glow.setOn(model_.isCatching(), now);
}

void LivingNotchStageView::paint(QPainter& painter, const QRectF& bounds, const NotchDropGlow& glow, double now) const
{
    // This view is only built live and without the paper; the other uses
    // of the stage are not drawn here.
    Q_UNUSED(isLive_);
    Q_UNUSED(drawsPaper_);
    const Measures m = measure();
    painter.save();
    painter.translate(stageRect(bounds).topLeft());
    painter.setRenderHint(QPainter::Antialiasing);

    glow.paint(painter, now);

    if (m.drawsMascot) {
        const QPointF home = model_.home();
        const PaperclipCharacterView mascot(model_.pindle().pose(), model_.pindle().pointerGaze());
        mascot.paint(painter, home - QPointF(PaperclipCharacterView::designWidth / 2,
                                             PaperclipCharacterView::designHeight / 2));
    }

    // Over the mascot, so that it comes out from under the notch.
    if (m.drawsHousing && ContinuousShapes::isDrawable(m.housing)) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawPath(NotchHousingShape{m.corner, m.shoulder, false}.path(m.housing));
    }
    painter.restore();
}

LivingNotchStageWidget::LivingNotchStageWidget(LivingNotchModel& model, FrameClock& glowClock, qreal restingShoulder,
                                               QWidget* parent)
    : QWidget(parent), model_(model), glowClock_(glowClock), view_(model, restingShoulder)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(QString()); // decoration: nothing here for screen readers
    now = [] { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); };

    const auto repaint = [this] { update(); };
    LivingNotchAnimator& notch = model_.notch();
    connect(&notch, &LivingNotchAnimator::frameChanged, this, repaint);
    connect(&notch, &LivingNotchAnimator::playingChanged, this, repaint);
    connect(&model_.pindle(), &CharacterAnimator::poseChanged, this, repaint);
    connect(&model_.pindle(), &CharacterAnimator::pointerGazeChanged, this, repaint);
    for (auto signal : {&LivingNotchModel::stageSizeChanged, &LivingNotchModel::hasNotchChanged,
                        &LivingNotchModel::opennessChanged, &LivingNotchModel::restsOpenChanged,
                        &LivingNotchModel::showsPindleChanged, &LivingNotchModel::notchSizeChanged})
        connect(&model_, signal, this, repaint);
    connect(&model_, &LivingNotchModel::isCatchingChanged, this, &LivingNotchStageWidget::glowChanged);
    connect(&model_, &LivingNotchModel::reduceMotionChanged, this, &LivingNotchStageWidget::glowChanged);
    connect(&notch, &LivingNotchAnimator::frameChanged, this, [this] { view_.updateGlow(glow_, now()); });

    glowClock_.onFrame = [this](double time) { glowFrame(time); };
    // A drag that is over the notch already when the stage appears starts
    // the glow's highlight now.
    glowChanged();
}

LivingNotchStageWidget::~LivingNotchStageWidget()
{
    glowClock_.stop();
    glowClock_.onFrame = nullptr;
}

QSize LivingNotchStageWidget::sizeHint() const
{
    return model_.stageSize().toSize();
}

void LivingNotchStageWidget::glowChanged()
{
    const double time = now();
    view_.updateGlow(glow_, time);
    glowNow_ = time;
    if (glow_.needsFrames(time))
        glowClock_.start();
    update();
}

void LivingNotchStageWidget::glowFrame(double time)
{
    glowNow_ = time;
    if (!glow_.needsFrames(time))
        glowClock_.stop();
    update();
}

void LivingNotchStageWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    view_.paint(painter, rect(), glow_, glowNow_);
}

} // namespace pindle
