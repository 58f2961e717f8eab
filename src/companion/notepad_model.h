#pragma once

#include "commands/command_descriptor.h"
#include "commands/command_id.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace pindle {

class CommandRegistry;
struct OverlayKeyCommand;

// The command paper's state: what is typed in its search field, which result
// is selected, a one-line note a command may leave, and, while a command
// offers choices (timer lengths, keep-awake modes), that command. It turns
// this into the list the paper shows and moves the selection over the grid
// the paper lays the list out in. One lives as long as the companion; the
// companion resets it each time the paper opens.
class NotepadModel : public QObject
{
    Q_OBJECT
public:
    explicit NotepadModel(CommandRegistry& registry, QObject* parent = nullptr);

    QString query() const { return query_; }
    // A changed text, while no choices are shown, also puts the selection on
    // the first result (the best match) and clears the note. While choices
    // are shown, typing changes neither.
    void setQuery(const QString& query);

    // May lie outside the results, in which case nothing is selected.
    int selectedIndex() const { return selectedIndex_; }
    void setSelectedIndex(int index);

    // Shown in place of the results.
    std::optional<QString> note() const { return note_; }
    // A new note drops the details of the one before.
    void setNote(const std::optional<QString>& note);
    // The particulars behind the note (a tool's own words about a failure),
    // one click away on the paper; empty when there are none.
    QString noteDetails() const { return noteDetails_; }
    void setNoteDetails(const QString& details);
    // The note gives way to its details.
    void showNoteDetails();

    // The command whose choices are listed instead of the commands.
    std::optional<CommandDescriptor> choosing() const { return choosing_; }
    void setChoosing(const std::optional<CommandDescriptor>& choosing);

    CommandRegistry& registry() const { return registry_; }

    // Commands left out of the list until the user searches for them.
    static const QList<CommandID>& hiddenUntilSearched();

    // The entries the paper shows, in order: the choices of `choosing` when
    // it is set, else the commands matching the query, best first.
    QList<CommandDescriptor> results() const;
    std::optional<CommandDescriptor> selectedCommand() const;

    // Columns of the grid for that many results: 1 for none or one, n up to
    // 4, then half the count rounded up, at most 4.
    static int columnCount(qsizetype resultCount);

    // Moves through the whole list, wrapping at both ends; an index beyond a
    // shorter list comes back into it.
    void moveSelection(int step);
    // Moves by whole rows, keeping the column and wrapping; on a short last
    // row the selection goes to its last cell.
    void moveSelectionByRow(int step);
    // Selects the first result with that identifier; nothing when none has it.
    void selectCommand(const CommandID& id);
    // At most `rows` rows of the results, scrolled so the selected row shows.
    QList<CommandDescriptor> visibleResults(int rows) const;

    // Brings one command to the front: its choices when it has any, else the
    // command itself selected in the full list. False when it already was
    // (the same shortcut pressed twice closes the paper).
    bool presentCommand(const CommandID& id);
    // Back from the choices to the full list, with their command selected.
    void leaveChoices();

    // What a key does to the command paper. The companion runs the selected
    // command or puts the paper away when told to; a key left unhandled goes
    // on to the search field.
    enum class KeyOutcome {
        notHandled,
        handled,
        runSelected, // Return with a command selected
        closePaper,  // Esc on the command list
    };
    // Arrows move the selection (left and right only while the query is empty
    // or choices are shown: otherwise they move the search field's caret);
    // Esc leaves the choices, else closes the paper; Return runs the
    // selection and is taken even when nothing is selected. Other commands
    // (Shift+Return among them) are not handled.
    KeyOutcome handleKey(const OverlayKeyCommand& command);

Q_SIGNALS:
    void queryChanged();
    void selectedIndexChanged();
    void noteChanged();
    void choosingChanged();
    // The query, the choices or the registry changed what `results` gives.
    void resultsChanged();

private:
    CommandRegistry& registry_;
    QString query_;
    int selectedIndex_ = 0;
    std::optional<QString> note_;
    QString noteDetails_;
    std::optional<CommandDescriptor> choosing_;
};

} // namespace pindle
