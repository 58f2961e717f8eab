/*
 * Carries a clip back to the app the user came from, by joining the copy service, the paste
 * environment and the X11 focus. The target is remembered while that app is still in front; later
 * the paste is checked, the keyboard handed back and the keys sent, in that order. Failures from
 * the lower layers are translated into the results the interface knows. The choice at the end
 * builds this implementation on first use.
 */
#include "clipboard/system_clipboard_returning.h"

#include "clipboard/clipboard_action_service.h"
#include "clipboard/clipboard_service.h"
#include "clipboard/frontmost_app_tracking.h"

#include <QCoreApplication>

namespace pindle {

SystemClipboardReturning::SystemClipboardReturning(ClipboardActionService& actions, qint64 ownProcessId)
    : actions_(actions), ownProcessId_(ownProcessId)
{
}

SystemClipboardReturning::~SystemClipboardReturning() = default;

ClipboardReturning::PasteResult SystemClipboardReturning::resultOf(const std::optional<PasteFailure>& failure)
{
    // The same mapping serves checkPaste(), where pasted means that a paste would be tried, not
    // that keys were sent.
    if (!failure)
        return PasteResult::pasted;
    switch (*failure) {
    case PasteFailure::needsAccessibility:
        return PasteResult::needsAccessibility;
    case PasteFailure::noTarget:
        return PasteResult::noTarget;
    case PasteFailure::targetClosed:
        return PasteResult::targetClosed;
    case PasteFailure::otherAppInFront:
        return PasteResult::otherAppInFront;
    case PasteFailure::secureInput:
        return PasteResult::secureInput;
    case PasteFailure::keystrokeFailed:
        return PasteResult::keystrokeFailed;
    }
    return PasteResult::keystrokeFailed;
}

void SystemClipboardReturning::copy(const ClipEntry& entry, QObject* context, std::function<void(CopyResult)> done)
{
    actions_.copy(entry.id, context, [done = std::move(done)](std::optional<ClipboardActionService::CopyFailure> failure) {
        if (!failure) {
            done(CopyResult::copied);
            return;
        }
        // Each failure must lead to a call of done, or the caller would wait for an answer; a new
        // CopyFailure value needs its own case here.
        switch (*failure) {
        case ClipboardActionService::CopyFailure::missingPayload:
            done(CopyResult::missingPayload);
            break;
        case ClipboardActionService::CopyFailure::writeFailed:
            done(CopyResult::writeFailed);
            break;
        case ClipboardActionService::CopyFailure::unreadable:
            done(CopyResult::unreadable);
            break;
        }
    });
}

std::optional<PasteTarget> SystemClipboardReturning::rememberTarget()
{
    focus_.remember();
    return actions_.environment().frontmostTarget();
}

ClipboardReturning::PasteResult SystemClipboardReturning::checkPaste(const std::optional<PasteTarget>& target)
{
    const std::optional<PasteFailure> failure = actions_.environment().checkPaste(target);
    // The paper itself has the keyboard while it asks; it gives the keyboard
    // back before the keys go, and the paste checks the app in front again.
    if (failure == PasteFailure::otherAppInFront) {
        // With own process 500, a front app of 500 or no valid front app counts as ready, while
        // 700 stays otherAppInFront. The environment tests the front app last, so the key and
        // target checks have already passed.
        const ActiveApplication front = actions_.service().apps().frontmost();
        if (front.processId == ownProcessId_ || !front.isValid())
            return PasteResult::pasted;
    }
    return resultOf(failure);
}

ClipboardReturning::PasteResult SystemClipboardReturning::paste(const std::optional<PasteTarget>& target)
{
    return resultOf(actions_.environment().paste(target));
}

void SystemClipboardReturning::handBackKeyboard()
{
    focus_.handBack();
}

ClipboardReturning* ClipboardReturningChoice::get(ClipboardActionService* actions)
{
    // An existing choice is returned whatever actions is. With no choice and null actions the
    // answer is null, and a later call can still create one. The new object keeps a reference to
    // the service, which must outlive it.
    if (!chosen_ && actions) {
        own_ = std::make_unique<SystemClipboardReturning>(*actions, QCoreApplication::applicationPid());
        chosen_ = own_.get();
    }
    return chosen_;
}

} // namespace pindle
