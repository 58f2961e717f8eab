#pragma once

#include "agents/agent_center.h"
#include "agents/agent_session.h"
#include "agents/agent_usage.h"
#include "clipboard/clip_entry.h"
#include "clipboard/clip_kind.h"
#include "clipboard/clipboard_status.h"
#include "commands/command_descriptor.h"
#include "fileshelf/file_shelf_item.h"
#include "quicknotes/quick_note.h"
#include "settings/screenshot_settings.h"
#include "workspace/notch_workspace_tab.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

class QWidget;

namespace pindle {

// One recent capture as the workspace shows it.
struct NotchCapture
{
    QUuid id; // also the key of its thumbnail among the snapshot's images
    CaptureMode mode = CaptureMode::area;
    int pixelWidth = 0;
    int pixelHeight = 0;
    QDateTime capturedAt;

    friend bool operator==(const NotchCapture&, const NotchCapture&) = default;
};

// Everything the workspace's views read, made afresh for every redraw.
// Every list, table and picture in it is implicitly shared, so making one
// copies handles, never the elements. Views never change it.
struct NotchWorkspaceData
{
    // Starts dragging an item (a shelf file, a capture) out of the program
    // from the view under the pressed mouse button.
    using Drag = std::function<void(const QUuid& id, QWidget* source)>;

    QList<CommandDescriptor> commands;              // registration order
    std::optional<QList<CommandDescriptor>> choices; // while one command's choices are shown
    std::optional<QString> choicesTitle;
    QHash<CommandID, QString> shortcutLabels;
    CaptureMode screenshotDefaultMode = CaptureMode::area;
    QList<ClipEntry> clips; // pinned first, then the recent ones
    QList<QuickNote> notes;
    QList<QuickNote> scripts;
    QList<FileShelfItem> shelf;
    QSet<QUuid> missingShelfItems;
    int shelfLimit = 50;
    QList<NotchCapture> captures; // newest first
    QHash<QUuid, QImage> images;  // thumbnails of image clips and captures
    bool isFileDragOver = false;
    QString clipQuery;
    ClipboardFilter clipFilter = ClipboardFilter::all;
    bool clipsAreFiltered = true; // `clips` already follow the query and the filter
    ClipboardStatus clipStatus;
    std::optional<QUuid> pendingClipDeletion;
    QHash<NotchWorkspaceTab, QString> toolNotes;
    // The particulars behind the commands tab's note (a tool's own words
    // about a failure); empty when there are none.
    QString commandNoteDetails;
    QHash<QUuid, QImage> shelfThumbnails;
    bool returnPastes = false;
    QHash<NotchWorkspaceTab, QString> tabShortcuts;
    Drag dragShelfItem;
    Drag dragCapture;
    QList<AgentSession> agents;
    AgentCenter::Connections agentConnections;
    QList<AgentKind> agentsChanging; // being connected or disconnected now
    bool agentsChecking = false;     // the agents' files not read yet
    std::optional<QString> agentNote;
    std::optional<AgentSessionNote> agentSessionNote;
    bool agentUsageOn = false;
    QHash<AgentUsageProvider, AgentUsageReading> agentUsage;
    QHash<AgentUsageProvider, QString> agentUsageNotes;
    QSet<AgentUsageProvider> agentUsageFound;
};

} // namespace pindle
