/*
 * Lists the displays of a screen layout and settles which of them stand for themselves. Both
 * primary and representative choose from the result of distinct, so neither returns a display that
 * distinct has dropped. representative needs the full list as well, because a dropped id must
 * still be looked up to learn what it mirrors or whose frame it shares.
 */
#include "livingnotch/notch_display.h"

#include "system/display_layout.h"

#include <QSet>

#include <algorithm>

namespace pindle {

QList<NotchDisplay> NotchDisplay::currentDisplays()
{
    return displays(DisplayLayout::current());
}

QList<NotchDisplay> NotchDisplay::displays(const DisplayLayout& layout)
{
    QList<NotchDisplay> result;
    for (qsizetype i = 0; i < layout.screens().size(); ++i) {
        const NotchGeometry notch = layout.notchGeometry(i);
        result.append({layout.identifier(i), layout.name(i), layout.frame(i), layout.visibleFrame(i),
                       layout.screens().at(i).scale, layout.isBuiltIn(i),
                       notch.isHardwareNotch ? std::optional<DesktopRect>(notch.rect) : std::nullopt,
                       layout.mirrors(i), layout.hasMenuBar(i)});
    }
    return result;
}

QList<NotchDisplay> NotchDisplay::distinct(const QList<NotchDisplay>& displays)
{
    // The ids are gathered first so that a mirror is recognised even when its target comes later
    // in the list.
    QSet<QString> ids;
    for (const NotchDisplay& display : displays)
        ids.insert(display.id);
    QList<NotchDisplay> result;
    for (const NotchDisplay& display : displays) {
        // A display that names itself, or a target outside the list, is kept here; otherwise
        // nothing in the list would stand for it.
        if (display.mirrors && *display.mirrors != display.id && ids.contains(*display.mirrors))
            continue;
        // Only displays already kept are compared, so the first of several equal frames wins.
        const bool repeats = std::any_of(result.cbegin(), result.cend(),
                                         [&](const NotchDisplay& taken) { return taken.frame == display.frame; });
        if (!repeats)
            result.append(display);
    }
    return result;
}

std::optional<NotchDisplay> NotchDisplay::primary(const QList<NotchDisplay>& displays)
{
    const QList<NotchDisplay> candidates = distinct(displays);
    if (candidates.isEmpty())
        return std::nullopt;
    for (const NotchDisplay& display : candidates) {
        if (display.frame.x == 0 && display.frame.y == 0)
            return display;
    }
    // Plain string order, not a numeric one: "DP-10" comes before "DP-2".
    return *std::min_element(candidates.cbegin(), candidates.cend(), [](const NotchDisplay& a, const NotchDisplay& b) {
        return QString::compare(a.id, b.id, Qt::CaseSensitive) < 0;
    });
}

std::optional<NotchDisplay> NotchDisplay::representative(const QString& id, const QList<NotchDisplay>& displays)
{
    const QList<NotchDisplay> candidates = distinct(displays);
    const auto findIn = [&](auto&& matches) -> std::optional<NotchDisplay> {
        const auto it = std::find_if(candidates.cbegin(), candidates.cend(), matches);
        return it == candidates.cend() ? std::nullopt : std::optional<NotchDisplay>(*it);
    };
    if (auto self = findIn([&](const NotchDisplay& d) { return d.id == id; }))
        return self;
    const auto named = std::find_if(displays.cbegin(), displays.cend(), [&](const NotchDisplay& d) { return d.id == id; });
    if (named == displays.cend())
        return std::nullopt;
    if (named->mirrors) {
        if (auto mirrored = findIn([&](const NotchDisplay& d) { return d.id == *named->mirrors; }))
            return mirrored;
    }
    // This also serves a mirror whose target was itself dropped: if A mirrors B and B mirrors C, A
    // can still reach C when their frames are equal.
    return findIn([&](const NotchDisplay& d) { return d.frame == named->frame; });
}

} // namespace pindle
