/*
 * Settles on the stage first and reads saved fractions against it, so one saved place can land on
 * different points on different stages.
 */
#include "system/placement_resolver.h"

namespace pindle::PlacementResolver {

std::optional<Resolution> resolve(const std::optional<RestingPosition>& last,
                                  const QMap<QString, RestingPosition>& byDisplay, const QList<DisplayStage>& stages,
                                  const std::optional<DisplayStage>& preferred)
{
    if (!preferred && stages.isEmpty())
        return std::nullopt;
    const DisplayStage stage = preferred ? *preferred : stages.first();

    const auto restAt = [&](const RestingPosition& position) -> std::optional<QPointF> {
        if (!position.isUserSelected)
            return std::nullopt;
        return stage.absolutePoint(QPointF(position.x, position.y));
    };

    // An entry the user did not choose still ends the search here: it yields no rest point, and
    // `last` is not consulted.
    if (const auto own = byDisplay.constFind(stage.displayID); own != byDisplay.constEnd())
        return Resolution{stage, restAt(*own)};
    if (last)
        return Resolution{stage, restAt(*last)};
    return Resolution{stage, std::nullopt};
}

} // namespace pindle::PlacementResolver
