#pragma once

#include "platform/desktop_coordinates.h"

#include <QList>
#include <QString>

#include <optional>

namespace pindle {

class DisplayLayout;

// One display as the living notch builds its surfaces from it.
struct NotchDisplay
{
    QString id; // the display identifier
    QString name;
    DesktopRect frame;
    DesktopRect visibleFrame;
    double scale = 1;
    bool isBuiltIn = false;
    // A hardware notch; Linux displays have none, so this stays empty and the
    // drawn notch is worked out from the frame.
    std::optional<DesktopRect> hardwareNotch;
    std::optional<QString> mirrors; // the id of the display this one mirrors
    bool hasMenuBar = false;

    friend bool operator==(const NotchDisplay&, const NotchDisplay&) = default;

    // One per screen, in the system's screen order; empty without screens.
    static QList<NotchDisplay> currentDisplays();
    static QList<NotchDisplay> displays(const DisplayLayout& layout);

    // The displays that stand for themselves, in input order: one that
    // mirrors a display in the list, or repeats an earlier display's frame
    // exactly, is no place of its own.
    static QList<NotchDisplay> distinct(const QList<NotchDisplay>& displays);
    // The fallback: the distinct display carrying the origin, else the one
    // with the smallest id; none without displays.
    static std::optional<NotchDisplay> primary(const QList<NotchDisplay>& displays);
    // The distinct display that stands for `id`: itself, the display it
    // mirrors, or the earlier one with its frame.
    static std::optional<NotchDisplay> representative(const QString& id, const QList<NotchDisplay>& displays);
};

} // namespace pindle
