#include "livingnotch/living_notch_stage_view.h"

#include "character/frame_clock.h"
#include "character/paperclip_character_view.h"
#include "livingnotch/living_notch_model.h"
#include "livingnotch/notch_sequence_builder.h"
#include "paper/continuous_shapes.h"
#include "paper/kept_picture_memory.h"
#include "platform/x11_overlay_window.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>

namespace pindle {

namespace {

constexpr LivingNotchFrame restingFrame{0, 0, 1, 0};
constexpr double openRestExtra = 112; // how much wider a notch resting open is
// A stage area this close below the cover's top edge starts on it.
constexpr qreal edgeTolerance = 1.0 / 64;
// How far a notch opening to rest open may swing past its width, at most.
constexpr double openingOvershoot = 0.3;
// Samples a second of a track when finding where it goes: a frame at 120 Hz.
constexpr double reachSamplesPerSecond = 120;

// Calls `at` for times from `from` to `to` a sample apart, and at `to`.
void sampleSpan(double from, double to, const std::function<void(double)>& at)
{
    if (!std::isfinite(from) || !std::isfinite(to))
        return;
    const double length = std::min(to - from, 60.0);
    const int samples = length > 0 ? int(std::ceil(length * reachSamplesPerSecond)) : 0;
    for (int i = 0; i < samples; ++i)
        at(from + length * i / samples);
    at(to);
}

// The memory the stage is drawn into on the side: a moving stage is drawn
// there every frame, and memory the system hands over afresh costs about as
// much as the drawing. Let go of once the stage draws nothing.
thread_local QImage sideDrawing;

// `paint` inside `area` of a window drawn at `dpr`, drawn on the side in
// `memory` on whole device pixels, as a repaint would draw it; `origin` is
// where the picture's top left goes, in device pixels. Null when nothing
// could be drawn.
QImage drawOnTheSide(const QRectF& area, qreal dpr, QImage& memory, const std::function<void(QPainter&)>& paint,
                     QPoint& origin)
{
    if (area.isEmpty())
        return {};
    const QRect pixels = QRectF(area.topLeft() * dpr, area.size() * dpr).toAlignedRect();
    QImage image = pictureInKeptMemory(memory, pixels.size());
    if (image.isNull())
        return {};
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.translate(-QPointF(pixels.topLeft()));
    painter.scale(dpr, dpr);
    paint(painter);
    painter.end();
    origin = pixels.topLeft();
    return image;
}

// What `paint` covers at least half opaque inside `area`, in device pixels
// of a window drawn at `dpr`: drawn once more on the side, so the pixels
// decide (antialiased edges, the mascot's wire, a glow's rim alike).
QRegion paintedRegion(const QRectF& area, qreal dpr, const std::function<void(QPainter&)>& paint)
{
    QPoint origin;
    const QImage image = drawOnTheSide(area, dpr, sideDrawing, paint, origin);
    return image.isNull() ? QRegion() : x11::opaqueRegion(image, origin);
}

// Where a glow paints now, when it shows at all.
QRectF glowArea(const NotchDropGlow& glow, double now)
{
    if (!(glow.opacity(now) > 0))
        return {};
    const NotchDropGlowFrame frame = glow.frame(now);
    return frame.shown > 0 ? frame.paintedRect() : QRectF();
}

} // namespace

LivingNotchStageView::LivingNotchStageView(const LivingNotchModel& model, qreal restingShoulder, bool isLive,
                                           bool drawsPaper)
    : model_(model), restingShoulder_(restingShoulder), isLive_(isLive), drawsPaper_(drawsPaper)
{
}

LivingNotchStageView::Measures LivingNotchStageView::measure() const
{
    return measure(model_.notch().frame(), model_.openness());
}

LivingNotchStageView::Measures LivingNotchStageView::measure(const LivingNotchFrame& f, double openness) const
{
    Measures m;
    m.pocket = model_.pocketRect(f);
    m.corner = f.pocket <= 0 ? 9 : 9 + 5 * std::min(1.0, f.pocket);
    m.opening = std::clamp(std::max(openness, f.pocket), 0.0, 1.0);
    m.inset = std::max<qreal>(0, restingShoulder_ - 8 * m.opening);
    m.shoulder = std::max<qreal>(restingShoulder_, 8 * m.opening);
    m.active = f != restingFrame || model_.notch().isPlaying();
    m.drawsMascot = m.active && model_.showsPindle();
    m.drawsHousing = m.active || openness > 0;
    const qreal width = model_.pocketWidth(f) + (openness - (model_.restsOpen() ? 1 : 0)) * openRestExtra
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

QRegion LivingNotchStageView::drawnDeviceRegion(const QRectF& bounds, const NotchDropGlow& glow, double now,
                                                qreal dpr) const
{
    return paintedRegion(paintedArea(bounds, glow, now), dpr,
                         [&](QPainter& painter) { paint(painter, bounds, glow, now); });
}

QRectF LivingNotchStageView::paintedArea(const QRectF& bounds, const NotchDropGlow& glow, double now) const
{
    const Measures m = measure();
    const QPointF origin = stageRect(bounds).topLeft();
    QRectF area;
    if (m.drawsHousing)
        area |= NotchHousingShape{m.corner, m.shoulder, false}.path(m.housing).boundingRect();
    if (m.drawsMascot)
        area |= mascotArea(model_.pindle().pose());
    area |= glowArea(glow, now);
    return area.translated(origin) & bounds;
}

QRectF LivingNotchStageView::mascotArea(const CharacterPose& pose) const
{
    const QPointF scale = PaperclipCharacterView(pose, {}).bodyScale();
    const qreal reach = 0.5 * std::hypot(PaperclipCharacterView::designWidth + 40,
                                         PaperclipCharacterView::designHeight + 40)
                        * std::max({std::abs(scale.x()), std::abs(scale.y()), 1.0});
    const QPointF centre = model_.home() + QPointF(pose.offset.x, pose.offset.y);
    if (!std::isfinite(centre.x()) || !std::isfinite(centre.y()) || !std::isfinite(reach))
        return {};
    return {centre - QPointF(reach, reach), QSizeF(2 * reach, 2 * reach)};
}

QRectF LivingNotchStageView::reach(const NotchDropGlow& glow, double now, bool peeking) const
{
    QRectF area = paintedArea(QRectF(QPointF(), model_.stageSize()), glow, now);
    // A notch opening to rest open swings past its width.
    const double openness = model_.restsOpen() ? std::max(model_.openness(), 1 + openingOvershoot)
                                               : model_.openness();
    const auto notchAt = [&](const LivingNotchFrame& f) {
        const Measures m = measure(f, openness);
        if (ContinuousShapes::isDrawable(m.housing))
            area |= NotchHousingShape{m.corner, m.shoulder, false}.path(m.housing).boundingRect();
        // The glow, should files come over the notch meanwhile.
        NotchDropGlowFrame lit;
        lit.rect = m.glowRect;
        lit.cornerRadius = m.corner;
        lit.shoulder = m.shoulder;
        lit.shown = 1;
        area |= lit.paintedRect();
        // The paper is not drawn, but it takes clicks.
        if (LivingNotchModel::paperIsOut(f))
            area |= model_.paperRect(f);
    };
    const bool mascot = model_.showsPindle();
    const auto notchTrack = [&](const LivingNotchTimeline& track, double from) {
        sampleSpan(from, track.duration, [&](double time) { notchAt(track.sample(time)); });
    };
    const auto mascotTrack = [&](const PoseTimeline& track, double from) {
        if (mascot)
            sampleSpan(from, track.duration, [&](double time) { area |= mascotArea(track.pose(time)); });
    };
    notchAt(model_.notch().frame());
    if (const std::optional<LivingNotchTimeline>& track = model_.notch().timeline())
        notchTrack(*track, model_.notch().time());
    if (const std::optional<TimelinePlayer>& player = model_.pindle().player())
        mascotTrack(player->timeline, player->time);
    if (peeking) {
        // Whichever way the notch would peek from where it is now.
        const LivingNotchFrame& frame = model_.notch().frame();
        const CharacterPose& base = model_.pindle().basePose();
        std::vector<NotchSequenceBuilder> peeks;
        if (model_.playsCuriousPeek()) {
            NotchSequenceBuilder curious;
            curious.current = {frame.pocket, 0, 1, 0};
            CharacterChoreography::appendCuriousPeek(curious, base, model_.choreographyContext(), frame.pocket);
            peeks.push_back(std::move(curious));
        }
        if (model_.playsAnimationPack()) {
            if (std::optional<NotchSequenceBuilder> pack = model_.packSequence(LivingNotchStage::peek))
                peeks.push_back(std::move(*pack));
        }
        NotchSequenceBuilder plain;
        plain.notch = LivingNotchStep::makeSteps(LivingNotchStage::peek, model_.timing(), model_.reduceMotion(), frame,
                                                 model_.paperWidening());
        plain.mascot = model_.mascotKeyframes({{plain.notch, LivingNotchStage::peek}});
        peeks.push_back(std::move(plain));
        for (const NotchSequenceBuilder& peek : peeks) {
            notchTrack(LivingNotchTimeline(peek.notch, frame), 0);
            mascotTrack(PoseTimeline::fromSteps(peek.mascot, base), 0);
        }
    }
    return area;
}

LivingNotchStageWidget::LivingNotchStageWidget(LivingNotchModel& model, FrameClock& glowClock, qreal restingShoulder,
                                               QWidget* parent)
    : QWidget(parent), model_(model), glowClock_(glowClock), view_(model, restingShoulder)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(QString()); // decoration: nothing here for screen readers
    now = [] { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); };

    const auto repaint = [this] { modelChanged(); };
    LivingNotchAnimator& notch = model_.notch();
    // The glow follows the pocket first, so what is drawn is judged whole.
    connect(&notch, &LivingNotchAnimator::frameChanged, this, [this] { view_.updateGlow(glow_, now()); });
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

QRegion LivingNotchStageWidget::drawnDeviceRegion() const
{
    const qreal dpr = devicePixelRatioF();
    if (drawnRegion_ && drawnRegion_->size == size() && drawnRegion_->ratio == dpr)
        return drawnRegion_->region;
    ++drawnRegionWorkings_;
    if (paintedArea().isEmpty()) {
        sideDrawing = QImage();
        sideMemory_ = QImage();
    }
    QRegion region;
    // Kept for the repaint that follows, which puts it in place.
    sideDrawing_ = drawOnTheSide(
        covered_ ? QRectF() : view_.paintedArea(rect(), glow_, glowNow_), dpr, sideMemory_,
        [&](QPainter& painter) { view_.paint(painter, rect(), glow_, glowNow_); }, sideOrigin_);
    if (!sideDrawing_.isNull()) {
        region = x11::opaqueRegion(sideDrawing_, sideOrigin_);
        sideDrawing_.setDevicePixelRatio(dpr);
    }
    const QPointF origin = view_.stageRect(rect()).topLeft();
    region += paintedRegion(glowArea(workspaceGlow_, glowNow_).translated(origin) & QRectF(rect()), dpr,
                            [&](QPainter& painter) {
                                painter.translate(origin);
                                workspaceGlow_.paint(painter, glowNow_);
                            });
    drawnRegion_ = DrawnRegion{region, size(), dpr};
    return region;
}

QRect LivingNotchStageWidget::paintedArea() const
{
    QRectF area = covered_ ? QRectF() : view_.paintedArea(rect(), glow_, glowNow_);
    area |= glowArea(workspaceGlow_, glowNow_).translated(view_.stageRect(rect()).topLeft());
    if (area.isEmpty())
        return {};
    // A point more on each side for the antialiased rims.
    return area.adjusted(-1, -1, 1, 1).toAlignedRect() & rect();
}

void LivingNotchStageWidget::repaintChanged()
{
    drawnRegion_.reset();
    sideDrawing_ = QImage();
    // The window this sits in is flushed where it is repainted: while the
    // workspace grows over the stage, a whole stage is several MB a frame.
    const QRect painted = paintedArea();
    const QRegion changed = QRegion(painted_) + painted;
    painted_ = painted;
    if (!changed.isEmpty())
        update(changed);
}

void LivingNotchStageWidget::setCover(const QPainterPath& cover)
{
    if (cover == cover_)
        return;
    cover_ = cover;
    // The stage paints the same beside a housing that grows over part of
    // it (the housing paints itself): only hiding it or showing it again
    // repaints.
    const bool covered = isCovered();
    if (covered == covered_)
        return;
    covered_ = covered;
    repaintChanged();
}

bool LivingNotchStageWidget::isCovered() const
{
    if (cover_.isEmpty())
        return false;
    QRectF area = view_.paintedArea(rect(), glow_, glowNow_);
    if (area.isEmpty())
        return true;
    // The stage and the housing both hang from the window's top edge, where
    // nothing is drawn above them: an area whose top lies on the outline's
    // top edge is inside it, though a path counts its own edge as outside.
    const qreal top = cover_.boundingRect().top();
    if (area.top() >= top && area.top() < top + edgeTolerance)
        area.setTop(top + edgeTolerance);
    return cover_.contains(area);
}

void LivingNotchStageWidget::modelChanged()
{
    drawnRegion_.reset();
    sideDrawing_ = QImage();
    // What it drew last is hidden, and so is what it would draw now.
    const bool covered = isCovered();
    if (covered && covered_)
        return;
    covered_ = covered;
    repaintChanged();
}

void LivingNotchStageWidget::setWorkspaceGlow(const QRectF& rect, qreal cornerRadius, qreal shoulder, bool on,
                                              bool reduceMotion)
{
    const double time = now();
    const bool moved = rect != workspaceGlow_.rect || cornerRadius != workspaceGlow_.cornerRadius
                       || shoulder != workspaceGlow_.shoulder;
    workspaceGlow_.rect = rect;
    workspaceGlow_.cornerRadius = cornerRadius;
    workspaceGlow_.shoulder = shoulder;
    const bool switched = on != workspaceGlow_.isOn() || reduceMotion != workspaceGlow_.reduceMotion();
    workspaceGlow_.setReduceMotion(reduceMotion, time);
    workspaceGlow_.setOn(on, time);
    if (!switched && !(moved && glowArea(workspaceGlow_, time).isValid()))
        return;
    glowNow_ = time;
    if (glowsMove(time))
        glowClock_.start();
    repaintChanged();
}

bool LivingNotchStageWidget::glowsMove(double time) const
{
    return glow_.needsFrames(time) || workspaceGlow_.needsFrames(time);
}

void LivingNotchStageWidget::glowChanged()
{
    const double time = now();
    view_.updateGlow(glow_, time);
    glowNow_ = time;
    if (glowsMove(time))
        glowClock_.start();
    covered_ = isCovered();
    repaintChanged();
}

void LivingNotchStageWidget::glowFrame(double time)
{
    glowNow_ = time;
    if (!glowsMove(time))
        glowClock_.stop();
    covered_ = isCovered();
    repaintChanged();
}

void LivingNotchStageWidget::paintEvent(QPaintEvent*)
{
    // A resize repaints all without a change of its own: what it paints
    // then is what the next change repaints.
    painted_ |= paintedArea();
    QPainter painter(this);
    const qreal dpr = devicePixelRatioF();
    if (covered_) {
        // the workspace's housing hides it all
    } else if (!sideDrawing_.isNull() && drawnRegion_ && drawnRegion_->size == size() && drawnRegion_->ratio == dpr
               && sideDrawing_.devicePixelRatio() == dpr) {
        painter.drawImage(QPointF(sideOrigin_) / dpr, sideDrawing_);
    } else {
        ++stagePaints_;
        view_.paint(painter, rect(), glow_, glowNow_);
    }
    // Over the stage, under the workspace that is drawn above this widget.
    painter.translate(view_.stageRect(rect()).topLeft());
    painter.setRenderHint(QPainter::Antialiasing);
    workspaceGlow_.paint(painter, glowNow_);
}

} // namespace pindle
