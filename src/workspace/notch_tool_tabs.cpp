#include "workspace/notch_tool_tab.h"

namespace pindle {

// One line per tab: the tab's tool, or none while the tab keeps its stand-in.
std::unique_ptr<NotchToolTab> makeNotchToolTab(NotchWorkspaceTab tab, NotchToolHost& host)
{
    (void)host;
    switch (tab) {
    case NotchWorkspaceTab::commands:
        return nullptr;
    case NotchWorkspaceTab::clipboard:
        return nullptr;
    case NotchWorkspaceTab::notes:
        return nullptr;
    case NotchWorkspaceTab::prompter:
        return nullptr;
    case NotchWorkspaceTab::shelf:
        return nullptr;
    case NotchWorkspaceTab::captures:
        return nullptr;
    case NotchWorkspaceTab::agents:
        return nullptr;
    }
    return nullptr;
}

} // namespace pindle
