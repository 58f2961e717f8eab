#include "workspace/notch_tool_tab.h"

#include "workspace/notch_agents_tool.h"
#include "workspace/notch_captures_tool.h"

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
        return std::make_unique<NotchCapturesTool>(host);
    case NotchWorkspaceTab::agents:
        return std::make_unique<NotchAgentsTool>(host);
    }
    return nullptr;
}

} // namespace pindle
