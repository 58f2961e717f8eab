/*
 * Turns stored key combinations into X11 key grabs and passes the grabber's presses and releases
 * on to callbacks. registerHotKey drops the action's old grab, creates the grabber when first
 * needed, and lists the action in registered_ only once the new grab succeeds. A press goes from
 * the grabber's signal through pressed to the handler. Work given to afterRelease waits in a list
 * that runAfterRelease empties on a release or a timeout.
 */
#include "settings/global_hot_key_service.h"

#include "platform/x11_hot_key_grabber.h"
#include "platform/x11_key_table.h"

#include <QTimer>

namespace pindle {

GlobalHotKeyService::GlobalHotKeyService(QObject* parent) : QObject(parent) {}

GlobalHotKeyService::~GlobalHotKeyService() = default;

std::optional<GlobalHotKeyService::X11Combination>
GlobalHotKeyService::x11Combination(const CarbonKeyCombination& combination)
{
    const auto key = X11KeyTable::forKeyCode(combination.keyCode);
    // The result holds the key code in 8 bits, so a larger one is refused here rather than cut
    // down by the cast below.
    if (!key || key->x11KeyCode() > 255)
        return std::nullopt;
    X11Combination result;
    result.keycode = static_cast<quint8>(key->x11KeyCode());
    // The roles shift: stored command becomes Ctrl and stored control becomes Super, so control
    // plus shift is grabbed as Super+Shift.
    if (combination.modifiers & CarbonKeyCombination::command)
        result.modifiers |= X11HotKeyGrabber::control;
    if (combination.modifiers & CarbonKeyCombination::control)
        result.modifiers |= X11HotKeyGrabber::super;
    if (combination.modifiers & CarbonKeyCombination::option)
        result.modifiers |= X11HotKeyGrabber::alt;
    if (combination.modifiers & CarbonKeyCombination::shift)
        result.modifiers |= X11HotKeyGrabber::shift;
    return result;
}

bool GlobalHotKeyService::registerHotKey(std::optional<CarbonKeyCombination> combination, ShortcutAction action)
{
    const int id = static_cast<int>(action);
    // The old grab goes before the new one is tried, so a refused combination leaves the action
    // without a hot key.
    if (registered_.erase(action) > 0 && grabber_)
        grabber_->ungrab(id);
    if (!combination)
        return true;

    if (!grabber_) {
        grabber_ = std::make_unique<X11HotKeyGrabber>();
        connect(grabber_.get(), &X11HotKeyGrabber::pressed, this, &GlobalHotKeyService::pressed);
        connect(grabber_.get(), &X11HotKeyGrabber::released, this, &GlobalHotKeyService::runAfterRelease);
    }
    const auto x11 = x11Combination(*combination);
    if (!x11 || !grabber_->grab(id, x11->keycode, x11->modifiers))
        return false;
    registered_.insert(action);
    return true;
}

void GlobalHotKeyService::afterRelease(std::function<void()> action)
{
    if (!action)
        return;
    if (!grabber_ || !grabber_->isHeld()) {
        action();
        return;
    }
    afterRelease_.push_back(std::move(action));
    if (afterRelease_.size() == 1)
        QTimer::singleShot(releaseWaitLimitMs, this, &GlobalHotKeyService::runAfterRelease);
}

void GlobalHotKeyService::runAfterRelease()
{
    std::vector<std::function<void()>> actions;
    // Swapping first lets an action call afterRelease again without changing the vector being
    // looped over.
    actions.swap(afterRelease_);
    for (const auto& action : actions)
        action();
}

void GlobalHotKeyService::pressed(int id)
{
    if (id < 0)
        return;
    const auto action = shortcutActionFromHotKeyID(static_cast<quint32>(id));
    if (action && onPressed_)
        onPressed_(*action);
}

} // namespace pindle
