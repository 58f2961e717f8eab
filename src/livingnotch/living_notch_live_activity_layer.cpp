/*
 * Paints a live activity across the notch, fading, scaling and sharpening it as the notch opens.
 * Signals from the notch model and the workspace end in refresh, which hands a new activity to
 * live_, repaints only on a visible change and rearms the text timer. drawnActivity alone decides
 * whether anything shows, and painting, the device region and the spoken text all follow it. Two
 * timers work beside the signals: motion_ repaints during a transition of live_, and tick_ wakes
 * when the running time next changes.
 */
#include "livingnotch/living_notch_live_activity_layer.h"

#include "livingnotch/living_notch_model.h"
#include "workspace/notch_workspace_animator.h"
#include "workspace/notch_workspace_model.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace pindle {

namespace {

// Transitions of the icon and text repaint at about the display's rate.
constexpr Scheduler::Duration motionInterval{16};
// The widest blur, while the notch is all but closed.
constexpr qreal widestBlur = 10;

// Readers find what the layer draws, with its running time, while it does;
// nothing while it draws nothing.
void readAloud(QWidget& layer, const std::optional<NotchLiveActivity>& drawn, const QDateTime& wallNow)
{
    // The name is set only when the words differ, since refresh runs on every animation frame and
    // would otherwise set the same name again and again.
    const QString words = drawn ? NotchLiveActivityView::spokenText(*drawn, wallNow) : QString();
    if (words != layer.accessibleName())
        layer.setAccessibleName(words);
}

} // namespace

LivingNotchLiveActivityLayer::LivingNotchLiveActivityLayer(Services services, QWidget* parent)
    : QWidget(parent), services_(std::move(services))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    live_.setTiming(NotchWorkspaceTiming::standard());
    LivingNotchModel& peek = services_.peek;
    for (auto signal : {&LivingNotchModel::opennessChanged, &LivingNotchModel::stageSizeChanged,
                        &LivingNotchModel::notchSizeChanged, &LivingNotchModel::restsOpenChanged,
                        &LivingNotchModel::hasNotchChanged})
        connect(&peek, signal, this, &LivingNotchLiveActivityLayer::refresh);
    NotchWorkspaceModel& workspace = services_.workspace;
    connect(&workspace, &NotchWorkspaceModel::liveActivityChanged, this,
            &LivingNotchLiveActivityLayer::liveActivityChanged);
    connect(&workspace.animator(), &NotchWorkspaceAnimator::frameChanged, this,
            &LivingNotchLiveActivityLayer::refresh);
    // Picks up an activity that was already running before the connections were made.
    liveActivityChanged();
}

LivingNotchLiveActivityLayer::~LivingNotchLiveActivityLayer() = default;

void LivingNotchLiveActivityLayer::liveActivityChanged()
{
    // Only a present activity is stored, so lastLive_ still holds the last one after it ends and
    // the layer can draw it while the notch closes.
    if (const std::optional<NotchLiveActivity>& activity = services_.workspace.liveActivity())
        lastLive_ = activity;
    refresh();
}

double LivingNotchLiveActivityLayer::presence() const
{
    // Openness may go past 1, so 1.05 counts as 1; the lower end is not clamped, and drawnActivity
    // treats zero or less as absent.
    return std::min(1.0, services_.peek.openness());
}

std::optional<NotchLiveActivity> LivingNotchLiveActivityLayer::drawnActivity() const
{
    if (presence() <= 0)
        return std::nullopt;
    const std::optional<NotchLiveActivity>& current = services_.workspace.liveActivity();
    const std::optional<NotchLiveActivity>& activity = current ? current : lastLive_;
    if (!activity)
        return std::nullopt;
    // Content in the workspace hides the layer, except a hover notice, which may show together
    // with it.
    if (services_.showsWorkspace && services_.showsWorkspace()) {
        const NotchWorkspaceContent& shows = services_.workspace.animator().frame().shows;
        const NotchWorkspaceNotice* notice = shows.notice();
        if (!shows.isNone() && !(notice && notice->kind() == NotchWorkspaceNotice::Kind::hover))
            return std::nullopt;
    }
    // Applies only to a current activity; one remembered in lastLive_ is not held back by this
    // check.
    if (current && services_.workspaceDrawsActivity && services_.workspaceDrawsActivity())
        return std::nullopt;
    return activity;
}

QRectF LivingNotchLiveActivityLayer::activityRect() const
{
    const LivingNotchModel& peek = services_.peek;
    const QRectF pocket = peek.pocketRect(LivingNotchFrame{});
    // A notch 200 wide gives a box 312 wide, as high as the resting pocket and centred on it.
    QRectF rect(0, 0, peek.notchSize().width() + 112, pocket.height());
    rect.moveCenter(pocket.center());
    return rect;
}

// The box it paints in now, scaled about its centre, with room for the blur.
QRect LivingNotchLiveActivityLayer::paintedRect() const
{
    if (!drawnActivity())
        return {};
    const double t = presence();
    const QRectF full = activityRect();
    // The scale and blur must match those in paintEvent, or the repainted box would miss part of
    // the picture. At a presence of 0.5 the scale is 0.97 and the margin is 5 for the blur, plus 2
    // more after rounding outwards.
    const qreal scale = 0.94 + 0.06 * t;
    QRectF rect(0, 0, full.width() * scale, full.height() * scale);
    rect.moveCenter(full.center());
    const qreal blur = std::ceil((1 - t) * widestBlur);
    return rect.adjusted(-blur, -blur, blur, blur).toAlignedRect().adjusted(-2, -2, 2, 2);
}

QRegion LivingNotchLiveActivityLayer::drawnDeviceRegion() const
{
    // Below half presence the region is empty. From there on it is the unscaled box in device
    // pixels, rounded outwards: 312 wide at a ratio of 1.5 gives 468.
    if (!drawnActivity() || presence() < 0.5)
        return {};
    const qreal dpr = devicePixelRatioF();
    const QRectF rect = activityRect();
    return QRectF(rect.topLeft() * dpr, rect.size() * dpr).toAlignedRect();
}

void LivingNotchLiveActivityLayer::refresh()
{
    const std::optional<NotchLiveActivity> activity = drawnActivity();
    // live_ keeps its activity while nothing is drawn, so one that returns unchanged starts no new
    // transition.
    const bool showsNew = activity && live_.activity() != activity;
    if (showsNew) {
        const double now = services_.now();
        live_.setReduceMotion(services_.workspace.reduceMotion());
        live_.show(*activity, now);
        animateTransition();
    }
    // The workspace's frame moves on every animation frame: only a change
    // of what is drawn here repaints.
    const QRect painted = paintedRect();
    const double t = activity ? presence() : 0;
    // Presence is compared as well as the box, because the opacity can change while the rounded
    // box stays the same.
    if (painted != lastPainted_ || activity.has_value() != wasDrawn_ || t != lastPresence_ || showsNew) {
        // The old box is included so that pixels outside a smaller or empty new one are cleared.
        update(lastPainted_.united(painted));
        lastPainted_ = painted;
    }
    // Must be updated before scheduleTick, which reads it to decide whether a timer is needed.
    wasDrawn_ = activity.has_value();
    lastPresence_ = t;
    readAloud(*this, activity, services_.wallNow());
    scheduleTick();
}

void LivingNotchLiveActivityLayer::animateTransition()
{
    // One repeating timer is enough: if another activity arrives meanwhile, the running timer sees
    // live_ still animating and carries on.
    if (motion_.isPending() || !live_.isAnimating(services_.now()))
        return;
    motion_ = services_.scheduler.every(motionInterval, [this] {
        // Repaints before checking for the end, so the finished state is painted once too.
        update(lastPainted_);
        if (!wasDrawn_ || !live_.isAnimating(services_.now()))
            motion_ = WaitHandle();
    });
}

void LivingNotchLiveActivityLayer::scheduleTick()
{
    // The earlier wait is dropped first, so repeated refreshes leave at most one tick pending.
    tick_ = WaitHandle();
    if (!wasDrawn_ || !live_.activity())
        return;
    const QDateTime wall = services_.wallNow();
    const std::optional<QDateTime> next = NotchLiveActivityView::nextTick(*live_.activity(), wall);
    if (!next)
        return;
    // A tick already due would give zero or a negative wait; it becomes 1 ms.
    const qint64 wait = std::max<qint64>(1, wall.msecsTo(*next));
    tick_ = services_.scheduler.after(Scheduler::Duration(wait), [this] {
        // Fully in, only the text changes; still coming in, the openness
        // repaints the whole box anyway.
        update(presence() >= 1 ? live_.tickedRect(activityRect(), true, services_.wallNow()) : lastPainted_);
        readAloud(*this, drawnActivity(), services_.wallNow());
        scheduleTick();
    });
}

void LivingNotchLiveActivityLayer::paintEvent(QPaintEvent*)
{
    if (!drawnActivity() || !live_.activity())
        return;
    const double t = presence();
    const double now = services_.now();
    const QDateTime wall = services_.wallNow();
    const QRectF rect = activityRect();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(t);
    const qreal scale = 0.94 + 0.06 * t;
    // Moving the centre to the origin and back makes the scaling work about the middle of the box
    // instead of its corner.
    painter.translate(rect.center());
    painter.scale(scale, scale);
    painter.translate(-rect.center());
    const qreal blur = (1 - t) * widestBlur;
    // Above a presence of 0.95 the blur is under half a point, so the activity is painted directly
    // at full sharpness.
    if (blur < 0.5) {
        live_.paint(painter, rect, true, wall, now);
        return;
    }
    // A cheap blur: drawn small, then stretched back with smoothing; the
    // wider the blur, the fewer pixels carry the picture.
    const qreal shrink = 1 / (1 + blur / 2);
    // At a presence of 0.6 the blur is 4 and the shrink a third, so a 312 by 32 box is padded to
    // 320 by 40 and drawn into 107 by 13 pixels.
    const QRectF padded = rect.adjusted(-blur, -blur, blur, blur);
    const QSize size = (padded.size() * shrink).toSize().expandedTo(QSize(1, 1));
    QImage small(size, QImage::Format_ARGB32_Premultiplied);
    small.fill(Qt::transparent);
    {
        // The inner scope ends this painter before the image is drawn. Opacity and the outer scale
        // are not repeated here, because they apply when the image is stretched back.
        QPainter inside(&small);
        inside.setRenderHint(QPainter::Antialiasing);
        inside.scale(shrink, shrink);
        inside.translate(-padded.topLeft());
        live_.paint(inside, rect, true, wall, now);
    }
    painter.drawImage(padded, small);
}

} // namespace pindle
