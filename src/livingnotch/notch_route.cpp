/*
 * Decides which displays get a notch surface, which one the single workspace goes to, and how its
 * ownership changes. NotchRoute::resolve lines up candidates from strongest to weakest and takes
 * the first that a listed display stands for; its display and reason fit the arguments of present,
 * which records the owner. After a change of displays, reconcile repeats the same lookup for the
 * owner. Both ownership methods update the state first and return the change for the caller to act
 * on.
 */
#include "livingnotch/notch_route.h"

#include "system/display_stage.h"

#include <array>
#include <utility>

namespace pindle {

namespace {

// One table serves both directions, so a text made from a style reads back as that style. A new
// enum value needs a row here, or its text comes out empty.
constexpr std::array styleTexts{std::pair{NotchEntryStyle::hardware, "Hardware notch"},
                                std::pair{NotchEntryStyle::pill, "Pill"}, std::pair{NotchEntryStyle::lip, "Lip"}};

constexpr std::array reasonTexts{std::pair{NotchRouteReason::explicitLocation, "Explicit location"},
                                 std::pair{NotchRouteReason::initiatingUI, "Initiating UI"},
                                 std::pair{NotchRouteReason::pointer, "Pointer display"},
                                 std::pair{NotchRouteReason::lastDeliberate, "Last deliberate display"},
                                 std::pair{NotchRouteReason::fallback, "Connected-display fallback"}};

template <typename Table, typename Value>
QString textOf(const Table& table, Value value)
{
    for (const auto& [v, text] : table) {
        if (v == value)
            return QString::fromLatin1(text);
    }
    return {};
}

template <typename Value, typename Table>
std::optional<Value> valueOf(const Table& table, const QString& text)
{
    // The match is exact, including case: "Pill" is found, "pill" gives nullopt.
    for (const auto& [v, t] : table) {
        if (text == QLatin1String(t))
            return v;
    }
    return std::nullopt;
}

} // namespace

QString notchEntryStyleText(NotchEntryStyle style)
{
    return textOf(styleTexts, style);
}

std::optional<NotchEntryStyle> notchEntryStyleFromText(const QString& text)
{
    return valueOf<NotchEntryStyle>(styleTexts, text);
}

QString notchRouteReasonText(NotchRouteReason reason)
{
    return textOf(reasonTexts, reason);
}

std::optional<NotchRouteReason> notchRouteReasonFromText(const QString& text)
{
    return valueOf<NotchRouteReason>(reasonTexts, text);
}

QList<NotchEntry> NotchEntry::entries(const QList<NotchDisplay>& displays, bool virtualNotch)
{
    QList<NotchEntry> result;
    for (const NotchDisplay& display : NotchDisplay::distinct(displays)) {
        // A hardware notch gets its entry whatever virtualNotch says, and its rect is used as it
        // is.
        if (display.hardwareNotch) {
            result.append({display.id, NotchEntryStyle::hardware, *display.hardwareNotch});
        } else if (virtualNotch) {
            // The drawn notch is the mascot's too: both come from one rule.
            // Under a top panel it hangs from the panel's lower edge instead
            // of covering the panel's middle (often its clock).
            const bool underPanel = display.visibleFrame.maxY() < display.frame.maxY();
            // The top edge is maxY here. A frame reaching 1080 with a visible frame reaching 1050
            // gives a lip; a panel elsewhere leaves the two equal and gives a pill.
            result.append({display.id, underPanel ? NotchEntryStyle::lip : NotchEntryStyle::pill,
                           NotchGeometry::drawn(display.frame, display.visibleFrame).rect});
        }
    }
    return result;
}

std::optional<NotchRoute> NotchRoute::resolve(const NotchRouteRequest& request, std::optional<DesktopPoint> pointer,
                                              const std::optional<QString>& lastDeliberate,
                                              const QList<NotchDisplay>& displays)
{
    QList<std::pair<std::optional<QString>, NotchRouteReason>> candidates;
    switch (request.kind) {
    case NotchRouteRequest::Kind::explicitLocation:
        candidates.append({request.displayID, NotchRouteReason::explicitLocation});
        break;
    case NotchRouteRequest::Kind::initiatingUI:
        candidates.append({request.displayID, NotchRouteReason::initiatingUI});
        break;
    case NotchRouteRequest::Kind::none:
        break;
    }
    if (pointer) {
        std::optional<QString> under;
        for (const NotchDisplay& display : NotchDisplay::distinct(displays)) {
            if (display.frame.containsPointer(*pointer)) {
                under = display.id;
                break;
            }
        }
        // A pointer over no display adds an empty candidate, which the loop below skips.
        candidates.append({under, NotchRouteReason::pointer});
    }
    candidates.append({lastDeliberate, NotchRouteReason::lastDeliberate});
    // The primary is itself a distinct display, so it always stands for itself below. The result
    // is therefore empty only when there are no distinct displays.
    const std::optional<NotchDisplay> primary = NotchDisplay::primary(displays);
    candidates.append({primary ? std::optional<QString>(primary->id) : std::nullopt, NotchRouteReason::fallback});

    for (const auto& [id, reason] : candidates) {
        if (!id)
            continue;
        // A requested id that is no longer listed falls through to the next reason instead of
        // failing. A request for a display that mirrors B gives B, still with the reason of the
        // request.
        if (const std::optional<NotchDisplay> display = NotchDisplay::representative(*id, displays))
            return NotchRoute{display->id, reason};
    }
    return std::nullopt;
}

NotchWorkspaceOwnership::Change NotchWorkspaceOwnership::present(const QString& on, NotchRouteReason reason)
{
    // Going back to the last deliberate display or to the fallback is no new choice. Storing it
    // would overwrite the display that was picked on purpose, for instance while that one is
    // unplugged.
    if (reason != NotchRouteReason::lastDeliberate && reason != NotchRouteReason::fallback)
        lastDeliberate = on;
    const std::optional<QString> old = std::exchange(activeDisplay, on);
    if (!old)
        return Present{on};
    if (*old == on)
        return NoChange{};
    return Transfer{*old, on};
}

NotchWorkspaceOwnership::Change NotchWorkspaceOwnership::reconcile(const QList<NotchDisplay>& displays)
{
    if (!activeDisplay)
        return NoChange{};
    // This has to be a copy, since activeDisplay is reset or overwritten before the old id goes
    // into the returned change.
    const QString old = *activeDisplay;
    const std::optional<NotchDisplay> standsFor = NotchDisplay::representative(old, displays);
    if (!standsFor) {
        // lastDeliberate stays, so resolve can pick that display again once it is back.
        activeDisplay.reset();
        return Dismiss{old};
    }
    if (standsFor->id == old)
        return NoChange{};
    activeDisplay = standsFor->id;
    return Transfer{old, standsFor->id};
}

} // namespace pindle
