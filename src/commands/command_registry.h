#pragma once

#include "commands/command.h"

#include <QHash>
#include <QList>
#include <QObject>

#include <optional>

namespace pindle {

// Every command of the program, for the life of the process. The menu, the
// global shortcuts, the command paper and the workspace read descriptors from
// it, search it and run commands by identifier. It never runs anything by
// itself and never removes a command; a command that offers choices (timer
// lengths, keep-awake modes) keeps them in a list under its identifier.
class CommandRegistry : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Stores the command, replacing one with the same identifier where it
    // stands, and sets its choices; an empty list withdraws them.
    void registerCommand(Command command, QList<Command> choices = {});

    // Runs the first command, then the first choice, with that identifier.
    // Nothing when no command or choice has it.
    std::optional<CommandOutcome> run(const CommandID& id, CommandInvocation invocation) const;

    // The descriptors of the commands in registration order (choices left out).
    QList<CommandDescriptor> descriptors() const;
    // The first command with that identifier; choices are not searched.
    std::optional<CommandDescriptor> descriptor(const CommandID& id) const;
    // The choices registered under a command, in their order.
    QList<CommandDescriptor> choiceDescriptors(const CommandID& id) const;
    bool hasChoices(const CommandID& id) const { return choices_.contains(id); }

    // Ranks the descriptors against the query, leaving out those that do not
    // match; equal ranks keep their order. A query that is empty once trimmed
    // of white space gives the list unchanged.
    static QList<CommandDescriptor> search(const QString& query, const QList<CommandDescriptor>& descriptors);
    // 0: the title begins with the query; 1: a word of the title (split at
    // spaces) begins with it; 2: the title contains it; 3: a keyword contains
    // it. Case, accents and character width are ignored; the query is taken as
    // it is (already trimmed).
    static std::optional<int> matchRank(const CommandDescriptor& descriptor, const QString& query);

Q_SIGNALS:
    void commandsChanged();
    void choicesChanged();

private:
    QList<Command> commands_;
    QHash<CommandID, QList<Command>> choices_;
};

} // namespace pindle
