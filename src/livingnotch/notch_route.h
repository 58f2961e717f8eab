#pragma once

#include "livingnotch/notch_display.h"
#include "platform/desktop_coordinates.h"

#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace pindle {

// How a display's notch is shown: a hardware notch (none on Linux), a pill
// at the display's top edge, or a lip hanging below a top panel. A lip
// behaves as a pill everywhere.
enum class NotchEntryStyle { hardware, pill, lip };

QString notchEntryStyleText(NotchEntryStyle style);
std::optional<NotchEntryStyle> notchEntryStyleFromText(const QString& text);

// One notch surface to be built: the panel at rest covers exactly `rect`.
struct NotchEntry
{
    QString displayID;
    NotchEntryStyle style = NotchEntryStyle::pill;
    DesktopRect rect;

    friend bool operator==(const NotchEntry&, const NotchEntry&) = default;

    // One entry per distinct display, in their order; displays without a
    // hardware notch get one only while the drawn notch is switched on.
    static QList<NotchEntry> entries(const QList<NotchDisplay>& displays, bool virtualNotch);
};

// Why a display was chosen for the workspace, in the order they are tried.
enum class NotchRouteReason { explicitLocation, initiatingUI, pointer, lastDeliberate, fallback };

QString notchRouteReasonText(NotchRouteReason reason);
std::optional<NotchRouteReason> notchRouteReasonFromText(const QString& text);

// What the caller of `NotchRoute::resolve` asks for.
struct NotchRouteRequest
{
    enum class Kind { none, explicitLocation, initiatingUI };
    Kind kind = Kind::none;
    QString displayID;

    static NotchRouteRequest none() { return {}; }
    static NotchRouteRequest explicitLocation(const QString& id) { return {Kind::explicitLocation, id}; }
    static NotchRouteRequest initiatingUI(const QString& id) { return {Kind::initiatingUI, id}; }
};

// The display the one workspace goes to, and why.
struct NotchRoute
{
    QString displayID;
    NotchRouteReason reason = NotchRouteReason::fallback;

    friend bool operator==(const NotchRoute&, const NotchRoute&) = default;

    // `displays` are those that have a notch surface. The reason is the
    // candidate's, the display the one that stands for it.
    static std::optional<NotchRoute> resolve(const NotchRouteRequest& request, std::optional<DesktopPoint> pointer,
                                             const std::optional<QString>& lastDeliberate,
                                             const QList<NotchDisplay>& displays);
};

// Which display owns the workspace now, and the last one chosen on purpose
// (explicitly, by the interface that started it, or by the pointer), to
// which it may return.
struct NotchWorkspaceOwnership
{
    std::optional<QString> activeDisplay;
    std::optional<QString> lastDeliberate;

    friend bool operator==(const NotchWorkspaceOwnership&, const NotchWorkspaceOwnership&) = default;

    struct Present
    {
        QString on;
        friend bool operator==(const Present&, const Present&) = default;
    };
    struct Transfer
    {
        QString from;
        QString to;
        friend bool operator==(const Transfer&, const Transfer&) = default;
    };
    struct Dismiss
    {
        QString from;
        friend bool operator==(const Dismiss&, const Dismiss&) = default;
    };
    struct NoChange
    {
        friend bool operator==(const NoChange&, const NoChange&) = default;
    };
    using Change = std::variant<Present, Transfer, Dismiss, NoChange>;

    Change present(const QString& on, NotchRouteReason reason);
    // After the displays changed: follows the active display to the one that
    // stands for it now, or drops it when it is gone.
    Change reconcile(const QList<NotchDisplay>& displays);
};

} // namespace pindle
