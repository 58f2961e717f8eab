#pragma once

#include "support/root_properties_kept.h"

#include <QProcess>

#include <cstdint>

namespace pindle::testing {

// Runs openbox on the display for as long as this lives, once it manages
// windows; the root's properties are put back as they were when it ends.
class OpenboxSession
{
public:
    OpenboxSession();
    ~OpenboxSession();
    OpenboxSession(const OpenboxSession&) = delete;
    OpenboxSession& operator=(const OpenboxSession&) = delete;

    // False when openbox is not installed or never named itself.
    bool isRunning() const { return running_; }

private:
    RootPropertiesKept rootProperties_; // first: put back after openbox ends
    QProcess process_;
    bool running_ = false;
};

// Where the window, or the frame a window manager put it in, lies among the
// root's children, bottom first; -1 when it is not there.
int stackingIndex(uint32_t window);

} // namespace pindle::testing
