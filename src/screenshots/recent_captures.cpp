#include "screenshots/recent_captures.h"

namespace pindle {

void RecentCaptures::add(const CapturedScreenshot& shot)
{
    shots_.removeIf([&](const CapturedScreenshot& kept) { return kept.id == shot.id; });
    shots_.prepend(shot);
    while (shots_.size() > limit)
        shots_.removeLast();
    Q_EMIT shotsChanged();
}

} // namespace pindle
