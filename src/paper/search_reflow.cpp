/*
 * Works out, for each row still listed, how far its old place lies from the new one, and lets that
 * distance shrink as a spring goes from 0 to 1. reflow() fills the shifts and arrivals; then
 * either the animation or the owner's step() moves progress_ on and emits frame(), after which
 * offset() and opacity() give the values to draw. Both maps are emptied at the end.
 */
#include "paper/search_reflow.h"

#include "paper/motion_curves.h"

#include "platform/reduce_motion.h"

#include <cmath>

namespace pindle {

namespace {

constexpr qreal response = 0.34;
constexpr qreal damping = 0.78;

} // namespace

SearchReflow::SearchReflow(QObject* parent) : QObject(parent)
{
    animation_.setStartValue(0.0);
    animation_.setEndValue(1.0);
    animation_.setDuration(durationMs);
    connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        progress_ = springProgress(value.toDouble() * durationMs / 1000.0);
        Q_EMIT frame();
    });
    connect(&animation_, &QVariantAnimation::finished, this, [this] {
        progress_ = 1;
        shifts_.clear();
        arrivals_.clear();
        Q_EMIT frame();
    });
}

bool SearchReflow::reducesMotion() const
{
    if (reduceMotion_)
        return *reduceMotion_;
    return ReduceMotion::shared().isOn();
}

qreal SearchReflow::springProgress(qreal t)
{
    return MotionCurves::springStep(t, response, damping);
}

void SearchReflow::reflow(const QHash<QUuid, qreal>& oldTops, const QHash<QUuid, qreal>& newTops)
{
    // A reflow that starts while another runs starts from where rows are drawn now.
    QHash<QUuid, qreal> shifts;
    QHash<QUuid, bool> arrivals;
    for (auto it = newTops.cbegin(); it != newTops.cend(); ++it) {
        const auto old = oldTops.constFind(it.key());
        if (old == oldTops.cend()) {
            arrivals.insert(it.key(), true);
            continue;
        }
        // From 100 to 40 the shift is 60. Halfway the row stands at 70; if it is then sent on to
        // 10, the new shift is 40 + 30 − 10 = 60, so it starts at 70 without a jump.
        const qreal shift = *old + offset(it.key()) - *it;
        if (!qFuzzyIsNull(shift))
            shifts.insert(it.key(), shift);
    }
    animation_.stop();
    stepping_ = false;
    if (reducesMotion() || (shifts.isEmpty() && arrivals.isEmpty())) {
        shifts_.clear();
        arrivals_.clear();
        progress_ = 1;
        Q_EMIT frame();
        return;
    }
    shifts_ = std::move(shifts);
    arrivals_ = std::move(arrivals);
    // Reset only after the loop, whose offset() calls need the earlier progress.
    progress_ = 0;
    if (steppedByOwner_)
        stepping_ = true;
    else
        animation_.start();
}

bool SearchReflow::step(qreal seconds)
{
    if (!stepping_)
        return false;
    if (seconds * 1000 >= durationMs) {
        stepping_ = false;
        progress_ = 1;
        shifts_.clear();
        arrivals_.clear();
    } else {
        progress_ = springProgress(seconds);
    }
    Q_EMIT frame();
    return stepping_;
}

qreal SearchReflow::offset(const QUuid& id) const
{
    const auto found = shifts_.constFind(id);
    return found == shifts_.cend() ? 0 : *found * (1 - progress_);
}

qreal SearchReflow::opacity(const QUuid& id) const
{
    // Clamped because a spring may run past 1, which offset() shows as overshoot but an opacity
    // cannot.
    return arrivals_.contains(id) ? std::clamp(progress_, 0.0, 1.0) : 1.0;
}

} // namespace pindle
