#include "workspace/notch_tool_tab.h"

#include "workspace/notch_agents_tool.h"
#include "workspace/notch_captures_tool.h"
#include "workspace/notch_clipboard_tool.h"
#include "workspace/notch_notes_tool.h"
#include "workspace/notch_shelf_tool.h"

namespace pindle {

// One line per tab: the tab's tool, or none while the tab keeps its stand-in.
std::unique_ptr<NotchToolTab> makeNotchToolTab(NotchWorkspaceTab tab, NotchToolHost& host)
{
    switch (tab) {
    case NotchWorkspaceTab::commands:
        return nullptr;
    case NotchWorkspaceTab::clipboard:
        return std::make_unique<NotchClipboardTool>(host);
    case NotchWorkspaceTab::notes:
    case NotchWorkspaceTab::prompter:
        return std::make_unique<NotchNotesTool>(host, tab);
    case NotchWorkspaceTab::shelf:
        return std::make_unique<NotchShelfTool>(host);
    case NotchWorkspaceTab::captures:
        return std::make_unique<NotchCapturesTool>(host);
    case NotchWorkspaceTab::agents:
        return std::make_unique<NotchAgentsTool>(host);
    }
    return nullptr;
}

QHash<NotchWorkspaceTab, int> notchToolItemCounts(const NotchWorkspaceData& data, QHash<NotchWorkspaceTab, int> counts)
{
    counts.insert(NotchWorkspaceTab::clipboard, int(NotchClipboardTool::shownClips(data).size()));
    counts.insert(NotchWorkspaceTab::notes, int(data.notes.size()));
    counts.insert(NotchWorkspaceTab::prompter, int(data.scripts.size()));
    counts.insert(NotchWorkspaceTab::shelf, int(data.shelf.size()));
    return counts;
}

} // namespace pindle
