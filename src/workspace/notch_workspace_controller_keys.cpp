// The keyboard of the expanded workspace, the items each tab shows and
// moving among them, and Escape's steps back.

#include "workspace/notch_workspace_controller.h"

#include "clipboard/clipboard_history_model.h"
#include "commands/command_registry.h"
#include "commands/search_folding.h"
#include "fileshelf/file_shelf_paper_model.h"
#include "fileshelf/file_shelf_service.h"
#include "quicknotes/quick_notes_paper_model.h"
#include "quicknotes/quick_notes_service.h"
#include "screenshots/recent_captures.h"
#include "workspace/notes_pinned_first.h"

#include <algorithm>

namespace pindle {

using K = OverlayKeyCommand::Kind;

// Builds the rows afresh from the query and the chooser state on each call, so a caller holding a
// stored index must check it against the list it has just built, as handleCommandsKey does.
QList<NotchCommandRow> NotchWorkspaceController::commandRows() const
{
    // Stays empty unless one command's choices are open, which is how makeRows can tell the
    // ordinary list from a list of choices.
    std::optional<QList<CommandDescriptor>> choices;
    if (const std::optional<CommandID>& choosing = model_->choosing())
        choices = services_.commands.choiceDescriptors(*choosing);
    return NotchCommandRow::makeRows(model_->commandQuery(), descriptors(), model_->choosingCaptureMode(), choices);
}

// Finds the command's place in the ordinary list, with capture modes off and no choices, even
// while a chooser is open. leaveCaptureModes needs that, because it asks for the row to highlight
// before the chooser has closed.
int NotchWorkspaceController::indexOfCommandRow(const CommandID& id, const QString& query) const
{
    const QList<NotchCommandRow> rows = NotchCommandRow::makeRows(query, descriptors(), false, std::nullopt);
    const auto found =
        std::find_if(rows.cbegin(), rows.cend(), [&](const NotchCommandRow& row) { return row.command.id == id; });
    // A command the query hides gives 0, the same answer as the first row, so the result serves as
    // a highlight but does not prove the command is listed. With rows A, B and C, asking for C
    // gives 2.
    return found == rows.cend() ? 0 : int(found - rows.cbegin());
}

// The ids follow the order of clips(). They are copies and outlast a change to the history, but
// the entry behind one has to be looked up again before use, as handleClipboardKey does with
// clipWithID.
QList<QUuid> NotchWorkspaceController::clipIDs()
{
    QList<QUuid> ids;
    const QList<ClipEntry>& listed = clips();
    ids.reserve(listed.size());
    for (const ClipEntry& entry : listed)
        ids.append(entry.id);
    return ids;
}

// Uses the search of the tab asked for, not of the tab showing, and treats anything but the
// prompter as notes. The arrow keys step through this order, so it is filtered first and then put
// pinned first.
QList<QUuid> NotchWorkspaceController::noteIDs(NotchWorkspaceTab tab) const
{
    const bool scripts = tab == NotchWorkspaceTab::prompter;
    const QuickNotesPaperModel& notes = scripts ? *scripts_ : quickNotes();
    const QList<QuickNote> shown =
        pinnedFirst(notes.service().matching(scripts ? model_->scriptQuery() : model_->noteQuery()));
    QList<QUuid> ids;
    ids.reserve(shown.size());
    for (const QuickNote& note : shown)
        ids.append(note.id);
    return ids;
}

// Keeps the service's order and filters by name, folding both the name and the query so that they
// compare on equal terms. Without a shelf the list is empty.
QList<QUuid> NotchWorkspaceController::shelfIDs() const
{
    QList<QUuid> ids;
    if (!services_.fileShelf)
        return ids;
    // Trimming comes before the empty test, so a query of two spaces lists the whole shelf.
    // handleShelfKey looks at the untrimmed text and still counts that as searching.
    const QString query = foldForSearch(model_->shelfQuery().trimmed());
    for (const FileShelfItem& item : services_.fileShelf->service().items()) {
        if (query.isEmpty() || foldForSearch(item.name).contains(query))
            ids.append(item.id);
    }
    return ids;
}

// Commands and agents give an empty list: the commands tab moves by row index instead of by id,
// and handleTabKey has no keys for agents.
QList<QUuid> NotchWorkspaceController::visibleItems(NotchWorkspaceTab tab)
{
    switch (tab) {
    case NotchWorkspaceTab::commands:
    case NotchWorkspaceTab::agents:
        break;
    case NotchWorkspaceTab::clipboard:
        return clipIDs();
    case NotchWorkspaceTab::notes:
    case NotchWorkspaceTab::prompter:
        return noteIDs(tab);
    case NotchWorkspaceTab::shelf:
        return shelfIDs();
    case NotchWorkspaceTab::captures: {
        QList<QUuid> ids;
        for (const CapturedScreenshot& shot : services_.captures.shots())
            ids.append(shot.id);
        return ids;
    }
    }
    return {};
}

// How far Up and Down jump so that the selection stays in its column. With four columns, Down from
// index 5 goes to 9 in the full grid and to 6 when folded.
int NotchWorkspaceController::rowStep(NotchWorkspaceTab tab, double itemWidth) const
{
    // A grid folded to one row moves a card at a time.
    return model_->showsAll().contains(tab) ? model_->layout().gridColumns(itemWidth) : 1;
}

// Stops at either end instead of wrapping. With ten items, 8 plus a step of 4 is 12 and lands on
// 9, while 1 minus 4 is -3 and lands on 0. With nothing selected it counts from the first item, so
// a step of 1 selects the second.
void NotchWorkspaceController::moveSelection(NotchWorkspaceTab tab, const QList<QUuid>& ids, int offset)
{
    // An empty list would give the clamp below an upper bound of -1 under its lower bound of 0,
    // which std::clamp does not allow.
    if (ids.isEmpty())
        return;
    const std::optional<QUuid> selected = model_->selectedItem(tab, ids);
    // indexOf gives -1 for an id outside the list; the clamp still turns that into a valid index.
    const qsizetype current = selected ? ids.indexOf(*selected) : 0;
    const qsizetype next = std::clamp<qsizetype>(current + offset, 0, ids.size() - 1);
    model_->selectItem(tab, ids.at(next));
}

// True means the key is used up; false leaves it to others, such as a text field moving its caret.
// Tab switching and Escape are settled here for all tabs, and the rest depends on the tab showing.
bool NotchWorkspaceController::handleKeyCommand(const OverlayKeyCommand& command)
{
    // Outside the expanded state even Escape is declined, so the handlers below can assume an open
    // workspace.
    if (model_->state() != NotchWorkspaceState::expanded)
        return false;
    switch (command.kind) {
    case K::nextTab:
        model_->stepTab(1);
        return true;
    case K::previousTab:
        model_->stepTab(-1);
        return true;
    case K::escape:
        return handleEscape();
    case K::confirm:
    case K::confirmKeepingOpen:
        // Enter presses the control Tab reached, not the tab's selection.
        if (keyOnControl && keyOnControl())
            return false;
        return handleTabKey(command);
    default:
        return handleTabKey(command);
    }
}

// The agents tab declines whatever reaches it. Notes and prompter share one handler, which asks
// for the tab again to pick its model.
bool NotchWorkspaceController::handleTabKey(const OverlayKeyCommand& command)
{
    switch (model_->tab()) {
    case NotchWorkspaceTab::commands:
        return handleCommandsKey(command);
    case NotchWorkspaceTab::clipboard:
        return handleClipboardKey(command);
    case NotchWorkspaceTab::notes:
    case NotchWorkspaceTab::prompter:
        return handleNotesKey(command);
    case NotchWorkspaceTab::shelf:
        return handleShelfKey(command);
    case NotchWorkspaceTab::captures:
        return handleCapturesKey(command);
    case NotchWorkspaceTab::agents:
        break;
    }
    return false;
}

// Acts on whichever rows are showing, so the same keys drive the command list, the capture modes
// and a command's choices. confirmKeepingOpen has no case here and is declined by the default.
bool NotchWorkspaceController::handleCommandsKey(const OverlayKeyCommand& command)
{
    const QList<NotchCommandRow> rows = commandRows();
    switch (command.kind) {
    case K::moveUp:
    case K::moveDown:
        model_->stepCommandIndex(command.kind == K::moveUp ? -1 : 1, int(rows.size()));
        return true;
    case K::moveLeft:
    case K::moveRight:
        // While a search is typed the arrows move the caret in the field.
        if (!model_->commandQuery().isEmpty() && !model_->choosingCaptureMode() && !model_->choosing())
            return false;
        // In a chooser Left and Right step through the rows even when a search is left over behind
        // it.
        model_->stepCommandIndex(command.kind == K::moveLeft ? -1 : 1, int(rows.size()));
        return true;
    case K::confirm: {
        // The stored index may outlive a shorter row list: the tab shows
        // (and runs) the last row then.
        const int index = std::min(model_->commandIndex(), int(rows.size()) - 1);
        // With no row to run, the key is not the tab's: it passes on.
        if (index < 0)
            return false;
        // The index is in range by now: a stored 7 with three rows has become 2. The row refers
        // into the local list, which stays whole even if perform changes the chooser or the query.
        const NotchCommandRow& row = rows.at(index);
        if (row.mode)
            perform(NotchWorkspaceAction::captureScreenshot(*row.mode));
        else
            perform(NotchWorkspaceAction::runCommand(row.command.id));
        return true;
    }
    default:
        return false;
    }
}

bool NotchWorkspaceController::handleClipboardKey(const OverlayKeyCommand& command)
{
    ClipboardHistoryModel* clipboard = services_.clipboard;
    if (!clipboard)
        return false;
    const QList<QUuid> ids = clipIDs();
    // Looks the entry up only when a key needs it, and gives nothing both when no clip is selected
    // and when the selected one cannot be found.
    const auto selectedEntry = [&]() -> std::optional<ClipEntry> {
        const std::optional<QUuid> selected = model_->selectedItem(NotchWorkspaceTab::clipboard, ids);
        return selected ? clipWithID(*selected) : std::nullopt;
    };
    switch (command.kind) {
    case K::selectFilter:
        perform(NotchWorkspaceAction::filterClips(command.filter));
        return true;
    case K::moveUp:
    case K::moveDown: {
        const int step = rowStep(NotchWorkspaceTab::clipboard, NotchWorkspaceLayout::clipboardItemWidth);
        moveSelection(NotchWorkspaceTab::clipboard, ids, command.kind == K::moveUp ? -step : step);
        return true;
    }
    case K::moveLeft:
    case K::moveRight:
        // Only Left and Right give way to the caret while a search is typed; Up and Down keep
        // moving through the clips.
        if (!clipboard->query().isEmpty())
            return false;
        moveSelection(NotchWorkspaceTab::clipboard, ids, command.kind == K::moveLeft ? -1 : 1);
        return true;
    case K::confirm:
    case K::confirmKeepingOpen:
        // Without an entry the key is still used up, so Enter on an empty list does nothing and
        // does not pass on. Pin, favorite and delete follow the same rule.
        if (const std::optional<ClipEntry> entry = selectedEntry())
            useClip(*entry, command.kind == K::confirmKeepingOpen, true);
        return true;
    case K::copy: {
        // Text selected in the search field is the field's to copy.
        if (hasSelectedText && hasSelectedText())
            return false;
        const std::optional<ClipEntry> entry = selectedEntry();
        // Copy differs from the other keys here: with no clip to copy it passes on.
        if (!entry)
            return false;
        deliverClip(*entry, pasteTarget_, false, false);
        return true;
    }
    case K::togglePin:
        if (const std::optional<ClipEntry> entry = selectedEntry())
            toggleClipPin(*entry);
        return true;
    case K::toggleFavorite:
        if (const std::optional<ClipEntry> entry = selectedEntry())
            toggleClipFavorite(*entry);
        return true;
    case K::deleteEntry:
        if (const std::optional<ClipEntry> entry = selectedEntry())
            requestClipDeletion(*entry);
        return true;
    default:
        return false;
    }
}

bool NotchWorkspaceController::handleNotesKey(const OverlayKeyCommand& command)
{
    const NotchWorkspaceTab tab = model_->tab();
    QuickNotesPaperModel* notes = notesModelForTab();
    switch (command.kind) {
    case K::moveUp:
    case K::moveLeft:
    case K::moveDown:
    case K::moveRight: {
        // The note's editor moves its own caret.
        if (isEditingText && isEditingText())
            return false;
        // The notes are stepped through as a single column, so Left equals Up and Right equals
        // Down.
        const bool back = command.kind == K::moveUp || command.kind == K::moveLeft;
        moveSelection(tab, noteIDs(tab), back ? -1 : 1);
        return true;
    }
    case K::togglePin:
        // The pin applies to the note selected in the service, while the arrows move the model's
        // selection. selectInTool passes an id to the tool, and prepareTab brings the tool's
        // selection back to the model.
        if (const std::optional<QUuid>& selected = notes->service().selectedID())
            toggleNotePin(notes, *selected);
        return true;
    case K::save:
        saveNotes(notes->service());
        return true;
    default:
        return false;
    }
}

bool NotchWorkspaceController::handleShelfKey(const OverlayKeyCommand& command)
{
    if (!services_.fileShelf)
        return false;
    const QList<QUuid> ids = shelfIDs();
    const bool searching = !model_->shelfQuery().isEmpty();
    const std::optional<QUuid> selected = model_->selectedItem(NotchWorkspaceTab::shelf, ids);
    const int columns = model_->layout().gridColumns(NotchWorkspaceLayout::shelfItemWidth);
    switch (command.kind) {
    case K::moveUp:
    case K::moveDown:
        moveSelection(NotchWorkspaceTab::shelf, ids, command.kind == K::moveUp ? -columns : columns);
        return true;
    case K::moveLeft:
    case K::moveRight:
        if (searching)
            return false;
        moveSelection(NotchWorkspaceTab::shelf, ids, command.kind == K::moveLeft ? -1 : 1);
        return true;
    case K::confirm:
        // Enter on a shelf with nothing selected offers to add files, but not during a search,
        // where an empty list may only mean that no name matched.
        if (selected)
            openShelfItem(*selected);
        else if (!searching)
            addFiles();
        return true;
    case K::deleteEntry:
        // While the search text is being edited, the delete key belongs to the field. Once the
        // focus is elsewhere it removes the selected item, even with a search still typed.
        if (searching && isEditingText && isEditingText())
            return false;
        if (selected)
            removeShelfItem(*selected);
        return true;
    default:
        return false;
    }
}

// This tab has no search, so no arrow has to be left to a text field. Keys that act on a capture
// are used up even when none is selected.
bool NotchWorkspaceController::handleCapturesKey(const OverlayKeyCommand& command)
{
    const QList<QUuid> ids = visibleItems(NotchWorkspaceTab::captures);
    const std::optional<QUuid> selected = model_->selectedItem(NotchWorkspaceTab::captures, ids);
    switch (command.kind) {
    case K::moveUp:
    case K::moveDown: {
        const int step = rowStep(NotchWorkspaceTab::captures, NotchWorkspaceLayout::capturesItemWidth);
        moveSelection(NotchWorkspaceTab::captures, ids, command.kind == K::moveUp ? -step : step);
        return true;
    }
    case K::moveLeft:
    case K::moveRight:
        moveSelection(NotchWorkspaceTab::captures, ids, command.kind == K::moveLeft ? -1 : 1);
        return true;
    case K::confirm:
    case K::copy:
        if (selected)
            copyCapture(*selected);
        return true;
    case K::deleteEntry:
        if (selected)
            services_.captures.remove(*selected);
        return true;
    case K::save:
        if (selected)
            saveCapture(*selected);
        return true;
    case K::edit:
        if (selected)
            perform(NotchWorkspaceAction::about(NotchWorkspaceAction::Kind::editCapture, *selected));
        return true;
    default:
        return false;
    }
}

// Undoes one layer for each press and collapses the workspace when none is left. On the clipboard
// tab with a deletion pending and a search typed, the first press cancels the deletion, the second
// clears the search and the third collapses.
bool NotchWorkspaceController::handleEscape()
{
    switch (model_->tab()) {
    case NotchWorkspaceTab::commands:
        if (model_->choosingCaptureMode() || model_->choosing()) {
            perform(NotchWorkspaceAction::of(NotchWorkspaceAction::Kind::leaveCaptureModes));
            return true;
        }
        // A typed command search is not a layer of its own: without a chooser open, Escape
        // collapses straight away.
        break;
    case NotchWorkspaceTab::clipboard:
        if (ClipboardHistoryModel* clipboard = services_.clipboard) {
            if (clipboard->cancelPendingDeletion())
                return true;
            if (!clipboard->query().isEmpty()) {
                clipboard->setQuery(QString());
                return true;
            }
        }
        break;
    case NotchWorkspaceTab::notes:
        // The notes model gets the key before the search does, so whatever it has to step back
        // from goes first.
        if (quickNotes().handleEscape())
            return true;
        if (!model_->noteQuery().isEmpty()) {
            model_->setNoteQuery(QString());
            return true;
        }
        break;
    case NotchWorkspaceTab::prompter:
        if (scripts_->handleEscape())
            return true;
        if (!model_->scriptQuery().isEmpty()) {
            model_->setScriptQuery(QString());
            return true;
        }
        break;
    case NotchWorkspaceTab::shelf:
        if (!model_->shelfQuery().isEmpty()) {
            model_->setShelfQuery(QString());
            return true;
        }
        break;
    case NotchWorkspaceTab::captures:
    case NotchWorkspaceTab::agents:
        break;
    }
    collapseIfShowing();
    return true;
}

} // namespace pindle
