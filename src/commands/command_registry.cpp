/*
 * Keeps commands in registration order and their choices in a hash under the command's identifier.
 * Registering updates both stores and signals the change; running looks through the commands
 * before the choices; the descriptor getters hand out copies. Searching uses neither store: it
 * folds the query and the texts, ranks the list it is given and sorts by rank.
 */
#include "commands/command_registry.h"

#include "commands/search_folding.h"

#include <algorithm>

namespace pindle {

void CommandRegistry::registerCommand(Command command, QList<Command> choices)
{
    const CommandID id = command.descriptor.id;
    if (choices.isEmpty()) {
        // Signals only if there were choices to withdraw.
        if (choices_.remove(id) > 0)
            Q_EMIT choicesChanged();
    } else {
        choices_.insert(id, std::move(choices));
        // A directly connected listener runs before the command itself is stored, so on a first
        // registration it can't find the command yet.
        Q_EMIT choicesChanged();
    }

    const auto existing = std::find_if(commands_.begin(), commands_.end(),
                                       [&](const Command& c) { return c.descriptor.id == id; });
    if (existing != commands_.end())
        *existing = std::move(command);
    else
        commands_.append(std::move(command));
    Q_EMIT commandsChanged();
}

std::optional<CommandOutcome> CommandRegistry::run(const CommandID& id, CommandInvocation invocation) const
{
    const auto matches = [&](const Command& c) { return c.descriptor.id == id; };
    const Command* found = nullptr;
    if (const auto it = std::find_if(commands_.cbegin(), commands_.cend(), matches); it != commands_.cend()) {
        found = &*it;
    } else {
        // The hash has no fixed order, so if two commands offer choices with the same identifier,
        // either may be found.
        for (const QList<Command>& list : choices_) {
            if (const auto choice = std::find_if(list.cbegin(), list.cend(), matches); choice != list.cend()) {
                found = &*choice;
                break;
            }
        }
    }
    // A command without an action ends the lookup here; a choice with the same identifier is not
    // tried instead.
    if (!found || !found->run)
        return std::nullopt;
    // Copy the action first: running it may register commands again.
    const auto action = found->run;
    return action(invocation);
}

QList<CommandDescriptor> CommandRegistry::descriptors() const
{
    QList<CommandDescriptor> result;
    result.reserve(commands_.size());
    for (const Command& command : commands_)
        result.append(command.descriptor);
    return result;
}

std::optional<CommandDescriptor> CommandRegistry::descriptor(const CommandID& id) const
{
    for (const Command& command : commands_) {
        if (command.descriptor.id == id)
            return command.descriptor;
    }
    return std::nullopt;
}

QList<CommandDescriptor> CommandRegistry::choiceDescriptors(const CommandID& id) const
{
    QList<CommandDescriptor> result;
    for (const Command& choice : choices_.value(id))
        result.append(choice.descriptor);
    return result;
}

QList<CommandDescriptor> CommandRegistry::search(const QString& query, const QList<CommandDescriptor>& descriptors)
{
    const QString trimmed = query.trimmed();
    if (trimmed.isEmpty())
        return descriptors;

    // For " no " with the titles "Quick Notes" and "Notes", the ranks are 1 and 0, so "Notes"
    // comes first.
    struct Ranked
    {
        int rank;
        qsizetype index;
    };
    std::vector<Ranked> ranked;
    for (qsizetype i = 0; i < descriptors.size(); ++i) {
        if (const auto rank = matchRank(descriptors[i], trimmed))
            ranked.push_back({*rank, i});
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) { return a.rank < b.rank; });

    QList<CommandDescriptor> result;
    result.reserve(static_cast<qsizetype>(ranked.size()));
    for (const Ranked& r : ranked)
        result.append(descriptors[r.index]);
    return result;
}

std::optional<int> CommandRegistry::matchRank(const CommandDescriptor& descriptor, const QString& query)
{
    // A query of accents alone folds to an empty needle, which begins any title and gives 0.
    const QString needle = foldForSearch(query);
    const QString title = foldForSearch(descriptor.title);
    if (title.startsWith(needle))
        return 0;
    // Words are split at the plain space only, before folding, so a query with
    // a space inside can never match a word.
    const QStringList words = descriptor.title.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& word : words) {
        if (foldForSearch(word).startsWith(needle))
            return 1;
    }
    // "5 min" gets this rank for "Timer 5 min": neither the title nor a single word begins with
    // it.
    if (title.contains(needle))
        return 2;
    for (const QString& keyword : descriptor.keywords) {
        if (foldForSearch(keyword).contains(needle))
            return 3;
    }
    return std::nullopt;
}

} // namespace pindle
