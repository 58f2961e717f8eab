#pragma once

#include "commands/command_descriptor.h"
#include "settings/screenshot_settings.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace pindle {

// One row of the workspace's commands tab: a command, a choice of one (a
// timer length), or the screenshot command in one capture mode.
struct NotchCommandRow
{
    CommandDescriptor command;
    std::optional<CaptureMode> mode; // set on the rows of the capture-mode chooser

    // The command's id, followed by "." and the mode on a chooser row
    // ("screenshot.window").
    QString id() const;

    // The commands whose tabs the tab bar shows already.
    static const QSet<QString>& tabCommandIDs();

    // The rows the tab shows, in order: the choices while a command's
    // choices are shown (none when it has none); the screenshot command in
    // every capture mode while the chooser is open; else the commands ranked
    // against the query, those with tabs of their own left out while the
    // query is blank.
    static QList<NotchCommandRow> makeRows(const QString& query, const QList<CommandDescriptor>& commands,
                                           bool choosingCaptureMode,
                                           const std::optional<QList<CommandDescriptor>>& choices);

    friend bool operator==(const NotchCommandRow&, const NotchCommandRow&) = default;
};

} // namespace pindle
