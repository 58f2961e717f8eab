#pragma once

#include "character/vector2.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pindle {

// The unit vector of (x, y) (its length floored at 0.001), turned by minus
// `degrees`: a direction on the stage seen from a mascot that is itself
// rotated by `degrees`.
inline Vector2 rotatedUnitVector(double x, double y, double degrees)
{
    const double length = std::max(0.001, std::sqrt(x * x + y * y));
    const double ux = x / length;
    const double uy = y / length;
    const double theta = -degrees * std::numbers::pi / 180;
    return {std::cos(theta) * ux - std::sin(theta) * uy, std::sin(theta) * ux + std::cos(theta) * uy};
}

} // namespace pindle
