#pragma once

#include "clipboard/overlay_key_command.h"
#include "workspace/notch_workspace_notice.h"

#include <QJsonObject>
#include <QStringList>

#include <optional>

namespace pindle {
class NotchWorkspaceController;
}

// The script language of the workspace's trace and demo: one command a line.
namespace devtool {

// The notice a "notice KIND [ARGS]" line asks for, or none.
std::optional<pindle::NotchWorkspaceNotice> noticeFrom(const QStringList& words);
// "ctrl+shift+bracketright", "Escape", "Down": xdotool's names.
std::optional<pindle::OverlayKeyCommand> keyFrom(const QString& keys);
// What "print" writes: the model's state, its frame and the alarm's buzzes.
QJsonObject workspaceState(const pindle::NotchWorkspaceController& controller, int buzzes);

// Runs one of the commands both tools share (layout, notice, pointer,
// awake, click, expand, collapse, key): none when `words` is another
// command, else whether it could follow it.
std::optional<bool> runSharedCommand(const QStringList& words, pindle::NotchWorkspaceController& controller);

// The usage lines of the shared commands.
QString sharedCommandsUsage();

} // namespace devtool
