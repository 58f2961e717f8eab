#pragma once

#include "screenshots/screen_capturing.h"

#include <QImage>
#include <QList>

namespace pindle {

// What the selection panels show under their dimming: the displays as they
// were the moment before the panels appeared, and the windows that can be
// picked.
class SelectionBackdrop
{
public:
    virtual ~SelectionBackdrop() = default;
    // Called before any panel maps.
    virtual void takeStills(const QList<CaptureDisplay>& displays) = 0;
    // Null when there is none.
    virtual QImage still(const CaptureDisplay& display) const = 0;
    // Nothing will be cut from the stills any more.
    virtual void releaseStills() = 0;
    // The windows the user can pick, topmost first.
    virtual QList<WindowTarget> windowsTopFirst() = 0;
};

} // namespace pindle
