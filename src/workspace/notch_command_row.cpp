/*
 * Builds the ordered rows of a command list from the query, the commands and whichever chooser is
 * open, and gives each row an id that stays distinct when one command fills several rows.
 */
#include "workspace/notch_command_row.h"

#include "commands/command_registry.h"

namespace pindle {

QString NotchCommandRow::id() const
{
    if (!mode)
        return command.id.rawValue;
    return command.id.rawValue + QLatin1Char('.') + caseName(*mode);
}

const QSet<QString>& NotchCommandRow::tabCommandIDs()
{
    static const QSet<QString> ids{QStringLiteral("clipboard-history"), QStringLiteral("quick-notes"),
                                   QStringLiteral("file-shelf"), QStringLiteral("prompter")};
    return ids;
}

QList<NotchCommandRow> NotchCommandRow::makeRows(const QString& query, const QList<CommandDescriptor>& commands,
                                                 bool choosingCaptureMode,
                                                 const std::optional<QList<CommandDescriptor>>& choices)
{
    QList<NotchCommandRow> rows;
    // Choices win over the capture-mode chooser. A list that is set but empty still returns here
    // with no rows, rather than falling through to the search.
    if (choices) {
        rows.reserve(choices->size());
        for (const CommandDescriptor& choice : *choices)
            rows.append({choice, std::nullopt});
        return rows;
    }
    if (choosingCaptureMode) {
        const auto screenshot = std::find_if(commands.cbegin(), commands.cend(), [](const CommandDescriptor& command) {
            return command.id.rawValue == QLatin1String("screenshot");
        });
        // The chooser rows are copies of the screenshot command itself, so a list without it gives
        // no rows.
        if (screenshot == commands.cend())
            return rows;
        for (const CaptureMode mode : allCases<CaptureMode>())
            rows.append({*screenshot, mode});
        return rows;
    }
    const bool blank = query.trimmed().isEmpty();
    const QList<CommandDescriptor> ranked = CommandRegistry::search(query, commands);
    rows.reserve(ranked.size());
    for (const CommandDescriptor& command : ranked) {
        // A query of spaces counts as blank too, so these stay left out until a real character is
        // typed.
        if (blank && tabCommandIDs().contains(command.id.rawValue))
            continue;
        rows.append({command, std::nullopt});
    }
    return rows;
}

} // namespace pindle
