#pragma once

#include "system/display_stage.h"
#include "system/resting_position.h"

#include <QList>
#include <QMap>
#include <QPointF>

#include <optional>

namespace pindle {

// Picks the display for the mascot and the point it rests on there.
namespace PlacementResolver {

struct Resolution
{
    DisplayStage stage;
    // In stage coordinates; nothing means the home spot under the notch.
    std::optional<QPointF> rest;

    friend bool operator==(const Resolution&, const Resolution&) = default;
};

// The preferred stage, else the first stage (nothing without either). The
// display's own saved place decides when it has one (a snapped one means the
// home spot); otherwise the last place the user chose on any display, at the
// same fractions of this display's resting area.
std::optional<Resolution> resolve(const std::optional<RestingPosition>& last,
                                  const QMap<QString, RestingPosition>& byDisplay, const QList<DisplayStage>& stages,
                                  const std::optional<DisplayStage>& preferred);

} // namespace PlacementResolver

} // namespace pindle
