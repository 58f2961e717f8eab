#pragma once

#include "commands/command_id.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace pindle {

// What a command shows and how it is found.
struct CommandDescriptor
{
    CommandID id;
    QString title;    // searched first
    QString subtitle; // one sentence under the title; never searched
    QString systemImage;
    QStringList keywords; // further words the search accepts
    bool supportsDirectShortcut = false;
    std::optional<QString> label; // a short caption ("Notes", "Cancel")
    std::optional<QString> glyph; // the command's current value ("5", "12 min")
    bool isOn = false;            // the feature is active right now

    friend bool operator==(const CommandDescriptor&, const CommandDescriptor&) = default;
};

} // namespace pindle
