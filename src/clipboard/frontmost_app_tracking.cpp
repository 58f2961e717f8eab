/*
 * Keeps activated apps in order, newest last.
 */
#include "clipboard/frontmost_app_tracking.h"

namespace pindle {

void RecentApps::note(const ActiveApplication& application)
{
    if (!application.isValid() || isOwn(application))
        return;
    // Dropping the old entry first keeps identifiers unique.
    apps_.removeIf([&](const ActiveApplication& app) { return app.identifier == application.identifier; });
    apps_.append(application);
}

void RecentApps::keepLatest()
{
    // Three apps lose the first two; an empty list stays empty.
    if (apps_.size() > 1)
        apps_.remove(0, apps_.size() - 1);
}

} // namespace pindle
