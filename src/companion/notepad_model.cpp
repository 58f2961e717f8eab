/*
 * Keeps the command paper's query, selection, note and open choices, and tells listeners through
 * signals when one of them really changes. The result list is not stored: it is worked out from
 * the registry, the query and the open choices whenever it is asked for, and the selection is a
 * bare index into it. Key presses come in through handleKey, which moves that index, leaves the
 * choices, or returns an outcome for the caller to act on.
 */
#include "companion/notepad_model.h"

#include "clipboard/overlay_key_command.h"
#include "commands/command_registry.h"

#include <algorithm>

namespace pindle {

NotepadModel::NotepadModel(CommandRegistry& registry, QObject* parent) : QObject(parent), registry_(registry)
{
    // Registry changes are passed on without touching the selection, so the index can end up
    // beyond a list that got shorter.
    connect(&registry_, &CommandRegistry::commandsChanged, this, &NotepadModel::resultsChanged);
    connect(&registry_, &CommandRegistry::choicesChanged, this, &NotepadModel::resultsChanged);
}

void NotepadModel::setQuery(const QString& query)
{
    if (query == query_)
        return;
    query_ = query;
    Q_EMIT queryChanged();
    if (!choosing_) {
        // query_ is already stored, so a listener woken by the selection or note signal gets the
        // new matches from results() even before resultsChanged is sent.
        setSelectedIndex(0);
        setNote(std::nullopt);
        Q_EMIT resultsChanged();
    }
}

void NotepadModel::setSelectedIndex(int index)
{
    if (index == selectedIndex_)
        return;
    selectedIndex_ = index;
    Q_EMIT selectedIndexChanged();
}

void NotepadModel::setNote(const std::optional<QString>& note)
{
    if (note == note_)
        return;
    note_ = note;
    // Cleared before the signal, so no listener sees the new note with the old details.
    noteDetails_.clear();
    Q_EMIT noteChanged();
}

void NotepadModel::setNoteDetails(const QString& details)
{
    // Details need a note to belong to: set the note first, or they are dropped.
    if (details == noteDetails_ || !note_)
        return;
    noteDetails_ = details;
    Q_EMIT noteChanged();
}

void NotepadModel::showNoteDetails()
{
    if (!noteDetails_.isEmpty())
        setNote(noteDetails_);
}

void NotepadModel::setChoosing(const std::optional<CommandDescriptor>& choosing)
{
    if (choosing == choosing_)
        return;
    choosing_ = choosing;
    Q_EMIT choosingChanged();
    Q_EMIT resultsChanged();
}

const QList<CommandID>& NotepadModel::hiddenUntilSearched()
{
    static const QList<CommandID> hidden{CommandID(QStringLiteral("speed-test"))};
    return hidden;
}

QList<CommandDescriptor> NotepadModel::results() const
{
    if (choosing_)
        return registry_.choiceDescriptors(choosing_->id);
    QList<CommandDescriptor> found = CommandRegistry::search(query_, registry_.descriptors());
    // A query of spaces alone counts as empty here, so the hidden commands stay out.
    if (query_.trimmed().isEmpty()) {
        found.removeIf(
            [](const CommandDescriptor& descriptor) { return hiddenUntilSearched().contains(descriptor.id); });
    }
    return found;
}

std::optional<CommandDescriptor> NotepadModel::selectedCommand() const
{
    const QList<CommandDescriptor> list = results();
    if (selectedIndex_ < 0 || selectedIndex_ >= list.size())
        return std::nullopt;
    return list.at(selectedIndex_);
}

int NotepadModel::columnCount(qsizetype resultCount)
{
    if (resultCount <= 1)
        return 1;
    if (resultCount <= 4)
        return int(resultCount);
    // 5 results give 3 columns, 7 give 4, and 9 would give 5 but are held to 4.
    return int(std::min<qsizetype>((resultCount + 1) / 2, 4));
}

void NotepadModel::moveSelection(int step)
{
    const int n = int(results().size());
    if (n == 0)
        return;
    // The remainder of a negative number is negative in C++, hence the second round: from index 0
    // of 5, a step of -1 gives -1, then 4.
    setSelectedIndex(((selectedIndex_ + step) % n + n) % n);
}

void NotepadModel::moveSelectionByRow(int step)
{
    const int n = int(results().size());
    if (n == 0)
        return;
    const int columns = columnCount(n);
    const int rows = (n + columns - 1) / columns;
    const int row = selectedIndex_ / columns;
    const int column = selectedIndex_ % columns;
    const int newRow = ((row + step) % rows + rows) % rows;
    // With 7 results in 4 columns, down from index 3 aims at 7 and lands on 6.
    setSelectedIndex(std::min(newRow * columns + column, n - 1));
}

void NotepadModel::selectCommand(const CommandID& id)
{
    const QList<CommandDescriptor> list = results();
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list.at(i).id == id) {
            setSelectedIndex(int(i));
            return;
        }
    }
}

QList<CommandDescriptor> NotepadModel::visibleResults(int rows) const
{
    const QList<CommandDescriptor> list = results();
    const qsizetype n = list.size();
    if (n == 0 || rows <= 0)
        return {};
    const int columns = columnCount(n);
    const qsizetype rowCount = (n + columns - 1) / columns;
    // A selection beyond the end (the list got shorter under it) shows the
    // last rows rather than an empty window.
    const qsizetype selectedRow = std::min<qsizetype>(selectedIndex_ / columns, rowCount - 1);
    // With 10 results in 4 columns and index 9 selected, the selected row is 2; two visible rows
    // then start at row 1, giving entries 4 to 9.
    const qsizetype firstRow = std::max<qsizetype>(selectedRow - rows + 1, 0);
    return list.mid(firstRow * columns, qsizetype(rows) * columns);
}

bool NotepadModel::presentCommand(const CommandID& id)
{
    if (registry_.hasChoices(id)) {
        if (const std::optional<CommandDescriptor> descriptor = registry_.descriptor(id)) {
            if (choosing_ && choosing_->id == id)
                return false;
            setChoosing(descriptor);
            setSelectedIndex(0);
            setNote(std::nullopt);
            return true;
        }
    }
    // While choices are shown the selected entry is one of them, not a command of the list, so it
    // is not compared.
    if (!choosing_) {
        const std::optional<CommandDescriptor> selected = selectedCommand();
        if (selected && selected->id == id)
            return false;
    }
    // The order matters: with the choices gone, a changed query puts the selection back to 0, and
    // selectCommand must search the full list after that.
    setChoosing(std::nullopt);
    setQuery(QString());
    selectCommand(id);
    return true;
}

void NotepadModel::leaveChoices()
{
    if (!choosing_)
        return;
    // Copied first, because setChoosing empties the descriptor it comes from.
    const CommandID id = choosing_->id;
    setChoosing(std::nullopt);
    setQuery(QString());
    selectCommand(id);
}

NotepadModel::KeyOutcome NotepadModel::handleKey(const OverlayKeyCommand& command)
{
    using Kind = OverlayKeyCommand::Kind;
    switch (command.kind) {
    case Kind::escape:
        if (!choosing_)
            return KeyOutcome::closePaper;
        leaveChoices();
        return KeyOutcome::handled;
    case Kind::moveUp:
    case Kind::moveDown:
        moveSelectionByRow(command.kind == Kind::moveUp ? -1 : 1);
        return KeyOutcome::handled;
    case Kind::moveLeft:
    case Kind::moveRight:
        // Not trimmed, unlike in results(): even a single space leaves these keys to the search
        // field.
        if (!query_.isEmpty() && !choosing_)
            return KeyOutcome::notHandled;
        moveSelection(command.kind == Kind::moveLeft ? -1 : 1);
        return KeyOutcome::handled;
    case Kind::confirm:
        return selectedCommand() ? KeyOutcome::runSelected : KeyOutcome::handled;
    default:
        return KeyOutcome::notHandled;
    }
}

} // namespace pindle
