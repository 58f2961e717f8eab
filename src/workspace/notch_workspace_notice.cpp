/*
 * Answers questions about a notice from its kind and payload: the minutes of an alarm, the tab it
 * belongs to and whether it is sticky.
 */
#include "workspace/notch_workspace_notice.h"

namespace pindle {

std::optional<int> NotchWorkspaceNotice::alarmMinutes() const
{
    // Only alarm() stores an int, so the payload alone tells; a notice made by plain() gives none.
    if (const int* minutes = std::get_if<int>(&payload_))
        return *minutes;
    return std::nullopt;
}

std::optional<NotchWorkspaceTab> NotchWorkspaceNotice::tab() const
{
    // Without a default case, a compiler's switch warning can point out a kind added later.
    switch (kind_) {
    case Kind::fileAdded:
    case Kind::shelfFull:
        return NotchWorkspaceTab::shelf;
    case Kind::copied:
        return NotchWorkspaceTab::clipboard;
    case Kind::agentAsks:
    case Kind::agentDone:
        return NotchWorkspaceTab::agents;
    case Kind::captured:
    case Kind::captureFailed:
    case Kind::noTextFound:
    case Kind::capturePermission:
    case Kind::captureCancelled:
        return NotchWorkspaceTab::captures;
    case Kind::alarm:
    case Kind::welcome:
    case Kind::network:
    case Kind::hover:
    case Kind::keepAwakeOff:
        break;
    }
    return std::nullopt;
}

bool NotchWorkspaceNotice::isSticky() const
{
    return kind_ == Kind::alarm || kind_ == Kind::agentAsks || kind_ == Kind::welcome;
}

} // namespace pindle
