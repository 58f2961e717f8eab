/*
 * Ties each workspace tab to its tool: which class serves it, how many items it would show, and
 * which parts of a snapshot it depends on. The three functions keep no state and each goes by the
 * tab on its own, so a new tab or a newly read snapshot field has to be entered in each one it
 * concerns.
 */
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
    // One class serves both tabs, and the tab passed along tells it which of the two it is.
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

// Works on its own copy of `counts` and overwrites five entries; those for commands and agents
// come back as they were given. Clips are counted after shownClips() has chosen them, the other
// four by the full length of their lists.
QHash<NotchWorkspaceTab, int> notchToolItemCounts(const NotchWorkspaceData& data, QHash<NotchWorkspaceTab, int> counts)
{
    counts.insert(NotchWorkspaceTab::clipboard, int(NotchClipboardTool::shownClips(data).size()));
    counts.insert(NotchWorkspaceTab::notes, int(data.notes.size()));
    counts.insert(NotchWorkspaceTab::prompter, int(data.scripts.size()));
    counts.insert(NotchWorkspaceTab::shelf, int(data.shelf.size()));
    counts.insert(NotchWorkspaceTab::captures, int(data.captures.size()));
    return counts;
}

bool notchToolSeesChange(NotchWorkspaceTab tab, const NotchWorkspaceData& a, const NotchWorkspaceData& b)
{
    // The drags are closures and cannot be compared; only whether there is one matters.
    const auto sameDrag = [](const NotchWorkspaceData::Drag& x, const NotchWorkspaceData::Drag& y) {
        return bool(x) == bool(y);
    };
    // Checked ahead of the switch, so a changed tool note counts for every tab, commands included.
    // value() gives a default for a missing key, so without contains() a note equal to that
    // default would look the same as no note.
    if (a.toolNotes.contains(tab) != b.toolNotes.contains(tab) || a.toolNotes.value(tab) != b.toolNotes.value(tab))
        return true;
    switch (tab) {
    case NotchWorkspaceTab::commands:
        return false;
    case NotchWorkspaceTab::clipboard:
        return a.clips != b.clips || a.images != b.images || a.clipQuery != b.clipQuery
               || a.clipFilter != b.clipFilter || a.clipsAreFiltered != b.clipsAreFiltered
               || a.clipStatus != b.clipStatus || a.pendingClipDeletion != b.pendingClipDeletion;
    case NotchWorkspaceTab::notes:
        return a.notes != b.notes;
    case NotchWorkspaceTab::prompter:
        return a.scripts != b.scripts;
    case NotchWorkspaceTab::shelf:
        return a.shelf != b.shelf || a.missingShelfItems != b.missingShelfItems || a.shelfLimit != b.shelfLimit
               || a.shelfThumbnails != b.shelfThumbnails || a.isFileDragOver != b.isFileDragOver
               || !sameDrag(a.dragShelfItem, b.dragShelfItem);
    case NotchWorkspaceTab::captures:
        // The shortcuts are part of what this tab compares, so a changed shortcut repaints it even
        // when the captures stay the same.
        return a.captures != b.captures || a.images != b.images || a.tabShortcuts != b.tabShortcuts
               || !sameDrag(a.dragCapture, b.dragCapture);
    case NotchWorkspaceTab::agents:
        return a.agents != b.agents || a.agentConnections != b.agentConnections || a.agentsChanging != b.agentsChanging
               || a.agentsChecking != b.agentsChecking || a.agentNote != b.agentNote
               || a.agentSessionNote != b.agentSessionNote || a.agentUsageOn != b.agentUsageOn
               || a.agentUsage != b.agentUsage || a.agentUsageNotes != b.agentUsageNotes
               || a.agentUsageFound != b.agentUsageFound;
    }
    // Reached only by a value outside the enum: answering true costs a repaint, where false could
    // leave an old picture standing.
    return true;
}

} // namespace pindle
