#include "windows/app_updater.h"

namespace pindle {

QString AppUpdater::menuItemTitle() const
{
    if (pendingVersion_)
        return QStringLiteral("Update Available: ") + *pendingVersion_ + QStringLiteral("…");
    return QStringLiteral("Check for Updates…");
}

} // namespace pindle
