/*
 * Holds the shared default timings, built once on first use.
 */
#include "workspace/notch_workspace_timing.h"

namespace pindle {

const NotchWorkspaceTiming& NotchWorkspaceTiming::standard()
{
    static const NotchWorkspaceTiming timing;
    return timing;
}

} // namespace pindle
