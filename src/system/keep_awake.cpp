/*
 * Turns keep awake on and off through the inhibitor and, on request, holds the lid as well. The
 * token in activity_ is what makes it on, and a lid hold exists only beside it. set() makes every
 * change first and sends its signals last, so listeners see a finished state. The lid hold is also
 * recorded in the defaults, where releaseStaleLidHold() finds it in a later run.
 */
#include "system/keep_awake.h"

#include "platform/test_run_guard.h"
#include "platform/system_power_inhibitor.h"
#include "platform/user_defaults.h"

namespace pindle {

namespace {
const QString notHeldProblem =
    QStringLiteral("Your desktop didn't take the keep-awake request, so your computer may still go to sleep.");
}

KeepAwake::KeepAwake(std::unique_ptr<PowerInhibiting> inhibitor, UserDefaults& defaults, Scheduler& scheduler,
                     QObject* parent)
    : QObject(parent), inhibitor_(std::move(inhibitor)), defaults_(defaults), scheduler_(scheduler)
{
    // The QPointer lets an answer that arrives after this object is gone be ignored.
    inhibitor_->queryLidPresence([self = QPointer<KeepAwake>(this)](bool present) {
        if (!self || self->hasLid_ == present)
            return;
        self->hasLid_ = present;
        Q_EMIT self->hasLidChanged();
    });
}

KeepAwake::~KeepAwake() = default;

std::unique_ptr<PowerInhibiting> KeepAwake::makeSystemInhibitor()
{
    return std::make_unique<SystemPowerInhibitor>(isRunningTests() ? SystemPowerInhibitor::LidAccess::never
                                                                   : SystemPowerInhibitor::LidAccess::allowed);
}

void KeepAwake::set(bool on, bool holdLid)
{
    // holdLid is not compared, so set(true, true) while already on with the lid open returns here.
    if (on == isOn())
        return;

    // The old values are kept to decide at the end which signals are due.
    const bool wasOn = isOn();
    const bool heldLid = holdsLid_;
    const QString oldProblem = problem_;

    // Past the check above, a token exists only when turning off.
    if (activity_)
        inhibitor_->endKeepAwake(*activity_);
    if (on) {
        const PowerInhibiting::Activity activity = inhibitor_->beginKeepAwake(reason);
        if (activity.held) {
            activity_ = activity.token;
            problem_.clear();
        } else {
            // Nothing on this desktop took the request: nothing keeps the
            // computer awake, so keep awake is not on, and says why.
            inhibitor_->endKeepAwake(activity.token);
            problem_ = notHeldProblem;
            holdLid = false;
        }
    } else {
        activity_.reset();
        problem_.clear();
        holdLid = false;
    }

    // After a refused request holdLid is false, so the lid is not touched unless a hold has to be
    // released.
    if (holdLid != holdsLid_) {
        // A refused hold leaves the lid open; releasing always counts.
        const bool accepted = inhibitor_->setLidHold(holdLid);
        holdsLid_ = holdLid && accepted;
        // Stores what was really obtained, so a refused hold leaves no record to clean up.
        defaults_.set(holdsLidKey, holdsLid_);
        // The old repeat has to stop before a release, or it would take the hold again within 30
        // seconds.
        reassert_.cancel();
        if (holdsLid_) {
            // The hold is re-applied now and then, in case the system dropped it.
            reassert_ = scheduler_.every(reassertInterval, [this] { inhibitor_->setLidHold(true); });
        }
    }

    if (wasOn != isOn())
        Q_EMIT isOnChanged();
    if (heldLid != holdsLid_)
        Q_EMIT holdsLidChanged();
    if (oldProblem != problem_)
        Q_EMIT problemChanged();
}

void KeepAwake::releaseStaleLidHold()
{
    if (!defaults_.boolValue(holdsLidKey).value_or(false))
        return;
    // The record then belongs to this run's own hold, which must stay.
    if (holdsLid_)
        return;
    inhibitor_->setLidHold(false);
    defaults_.remove(holdsLidKey);
}

} // namespace pindle
