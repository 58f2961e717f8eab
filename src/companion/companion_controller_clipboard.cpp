/*
 * Takes a clip chosen on the clipboard paper back to the system clipboard and, when asked, on into
 * the app that was in front. Keys and paper buttons both end in `chooseClip`, which copies first;
 * its callback then leaves a note, closes the paper or starts one of the two paste paths. Those
 * paths check the target, give up the keyboard, wait, and only then send the paste. The session's
 * `pasteTarget` and `isPastingInPlace_` tie the steps together. Since answers and waits arrive
 * later, callbacks test that the controller still exists before touching it.
 */
#include "companion/companion_controller.h"

#include "clipboard/clip_entry.h"
#include "clipboard/clipboard_action_service.h"
#include "clipboard/clipboard_history_model.h"
#include "clipboard/clipboard_history_source.h"
#include "clipboard/clipboard_service.h"
#include "clipboard/paste_notes.h"
#include "clipboard/system_clipboard_returning.h"
#include "settings/app_settings.h"

#include <QCoreApplication>

namespace pindle {

// The clipboard paper's side of the companion: choosing, copying and pasting
// entries, the paper's keys and recording from the paper.

using ClipboardReaction = CharacterChoreography::ClipboardReaction;

// Can be null, so callers test the result. The delayed paste steps ask again when they run instead
// of holding on to the earlier pointer.
ClipboardReturning* CompanionController::clipboardReturning()
{
    return clipboardReturning_.get(services_.clipboardActions);
}

// The `notepad` state alone isn't enough, because the command, screenshot, shelf and notes papers
// use it too.
bool CompanionController::showsClipboardPaper() const
{
    return state_ == CompanionState::notepad && paperMode_ == PaperMode::clipboard;
}

// Read afresh on each call, so `useClip` follows a changed setting at once.
bool CompanionController::pastesByDefault() const
{
    return services_.settings.clipboardReturnAction() == ClipboardReturnAction::paste;
}

// The presence of `paste` and the value of `canGoBack` are settled when this set is built. A later
// change of the setting or the session shows only in a newly built set.
ClipboardPaperActions CompanionController::clipboardPaperActions()
{
    QPointer<CompanionController> self(this);
    ClipboardPaperActions actions;
    actions.primary = [self](const ClipEntry& entry) {
        if (self)
            self->useClip(entry);
    };
    actions.copy = [self](const ClipEntry& entry) {
        if (self)
            self->copyClip(entry);
    };
    if (pastesByDefault())
        actions.paste = [self](const ClipEntry& entry) {
            if (self)
                self->pasteClip(entry);
        };
    actions.back = [self] {
        if (self)
            self->clipboardBack();
    };
    actions.startRecording = [self] {
        if (self)
            self->startClipboardRecording();
    };
    actions.togglePause = [self] {
        if (self)
            self->toggleClipboardPause();
    };
    // Posting keys on X11 asks no permission: there are no settings to open,
    // and without the closure the paper shows no button for them.
    actions.canGoBack = clipboardSession_.openedFromCommands;
    return actions;
}

void CompanionController::useClip(const ClipEntry& entry)
{
    chooseClip(entry, pastesByDefault(), false);
}

void CompanionController::copyClip(const ClipEntry& entry)
{
    chooseClip(entry, false, false);
}

void CompanionController::pasteClip(const ClipEntry& entry)
{
    chooseClip(entry, true, false);
}

// Pasting also starts with a copy, because the paste keys insert whatever the clipboard holds.
// With `paste` false, `keepOpen` overrides the closes-after-copy setting: the note appears, the
// mascot reacts and the paper stays.
void CompanionController::chooseClip(const ClipEntry& entry, bool paste, bool keepOpen)
{
    ClipboardReturning* returning = clipboardReturning();
    if (!returning)
        return;
    QPointer<CompanionController> self(this);
    returning->copy(entry, this, [self, paste, keepOpen](ClipboardReturning::CopyResult result) {
        // The paper may have closed or turned into another while copying.
        if (!self || !self->showsClipboardPaper())
            return;
        ClipboardHistoryModel* model = self->services_.clipboard;
        if (result != ClipboardReturning::CopyResult::copied) {
            if (model) {
                model->setNote(PasteNotes::copyFailure(result));
                // A clip whose content was missing is gone: the list says so.
                model->refresh();
            }
            return;
        }
        if (paste && keepOpen) {
            self->pasteKeepingOpen();
        } else if (paste) {
            self->pasteAndClose();
        } else {
            if (model)
                model->setNote(PasteNotes::copied());
            if (keepOpen || !self->services_.settings.clipboardClosesAfterCopy())
                self->reactToClipboard(ClipboardReaction::handingOver, false);
            else
                self->closeAfterCopy();
        }
    });
}

void CompanionController::closeAfterCopy()
{
    // Works on a copy of the session so that `openedFromCommands`, `returnsToSleep` and
    // `pasteTarget` keep their values. `handsOver` has to be stored before the close event, while
    // the closing can still take it into account.
    ClipboardSession session = clipboardSession_;
    session.handsOver = true;
    setClipboardSession(session);
    // The app that was in front gets the keyboard back as the paper goes.
    giveUpKeyFocus();
    // Losing the keyboard can itself close the paper through `resignKey`, so the event is sent
    // only if the paper is still open.
    if (state_ == CompanionState::notepad)
        send(Event::closeNotepad);
}

bool CompanionController::canPasteInto(ClipboardReturning& returning, const std::optional<PasteTarget>& target)
{
    // From `checkPaste`, `pasted` means that the paste may go ahead; the paste itself is the later
    // call to `paste`.
    const ClipboardReturning::PasteResult check = returning.checkPaste(target);
    if (check == ClipboardReturning::PasteResult::pasted)
        return true;
    // The clip is on the clipboard: the paper stays so the user can paste it.
    if (services_.clipboard)
        services_.clipboard->setNote(PasteNotes::pasteFailure(check));
    reactToClipboard(ClipboardReaction::puzzled, false);
    return false;
}

void CompanionController::pasteAndClose()
{
    ClipboardReturning* returning = clipboardReturning();
    if (!returning)
        return;
    // Copied out before the paper closes, because the wait below needs the target when the session
    // may already have changed.
    const std::optional<PasteTarget> target = clipboardSession_.pasteTarget;
    if (!canPasteInto(*returning, target))
        return;
    closeAfterCopy();
    // The target app needs a moment to be in front again before the keys.
    QPointer<CompanionController> self(this);
    // Kept with `keepTask` because closing the paper is itself a transition, and transitions
    // cancel the ordinary phase waits.
    keepTask(services_.scheduler.after(pasteSettleDelay, [self, target] {
        if (!self)
            return;
        ClipboardReturning* returning = self->clipboardReturning();
        // The paper is gone by now, so a failure shows on the idle mascot (`outsidePaper` is true)
        // instead of in a note.
        if (!returning || returning->paste(target) != ClipboardReturning::PasteResult::pasted)
            self->reactToClipboard(ClipboardReaction::puzzled, true);
    }));
}

// The paste is sent after 150 ms and the paper takes the keyboard back after another 150 ms.
// `isPastingInPlace_` stays set for those 300 ms or so, and a further call in that time returns at
// once.
void CompanionController::pasteKeepingOpen()
{
    // One paste at a time.
    if (isPastingInPlace_)
        return;
    ClipboardReturning* returning = clipboardReturning();
    if (!returning)
        return;
    const std::optional<PasteTarget> target = clipboardSession_.pasteTarget;
    if (!canPasteInto(*returning, target))
        return;
    // Losing the keyboard to the target app must not close the paper now.
    setPastingInPlace(true);
    giveUpKeyFocus();
    QPointer<CompanionController> self(this);
    keepTask(services_.scheduler.after(pasteSettleDelay, [self, target] {
        if (!self)
            return;
        ClipboardReturning* returning = self->clipboardReturning();
        // A missing returner counts as a failed keystroke, so the second wait still runs and
        // clears the flag.
        const ClipboardReturning::PasteResult result =
            returning ? returning->paste(target) : ClipboardReturning::PasteResult::keystrokeFailed;
        // Leaves the target app time to receive the keys before the panel takes the keyboard
        // again.
        self->keepTask(self->services_.scheduler.after(pasteSettleDelay, [self, result] {
            if (!self)
                return;
            // Cleared before the paper is checked. If the paper closed meanwhile and the flag
            // stayed set, every later paste of this kind would be refused.
            self->setPastingInPlace(false);
            if (!self->showsClipboardPaper())
                return;
            if (CompanionPanel* panel = self->panel())
                panel->makeKey();
            const bool pasted = result == ClipboardReturning::PasteResult::pasted;
            if (ClipboardHistoryModel* model = self->services_.clipboard)
                model->setNote(pasted ? PasteNotes::pastedKeepingOpen() : PasteNotes::pasteFailure(result));
            self->reactToClipboard(pasted ? ClipboardReaction::handingOver : ClipboardReaction::puzzled, false);
        }));
    }));
}

void CompanionController::startClipboardRecording()
{
    // The setting is stored first, so the new value is in place when `updateRecording` runs, and
    // it is stored even when both services are absent.
    services_.settings.setClipboardRecording(ClipboardRecording::recording);
    if (services_.clipboardActions)
        services_.clipboardActions->service().updateRecording();
    if (services_.clipboard)
        services_.clipboard->beginSession(false);
}

// Goes by the live status, not the stored setting. The history model is asked first, then the
// action service; with neither, the setting becomes paused.
void CompanionController::toggleClipboardPause()
{
    // Only a paused recording resumes; any other status (running, never
    // started, unavailable) becomes paused.
    bool paused = false;
    if (services_.clipboard)
        paused = services_.clipboard->service().status().kind == ClipboardStatus::Kind::paused;
    else if (services_.clipboardActions)
        paused = services_.clipboardActions->service().status().kind == ClipboardStatus::Kind::paused;
    services_.settings.setClipboardRecording(paused ? ClipboardRecording::recording : ClipboardRecording::paused);
    if (services_.clipboardActions)
        services_.clipboardActions->service().updateRecording();
}

// Returning false leaves the key to others, which is also the answer to every key when there is no
// history model.
bool CompanionController::handleClipboardPaperKey(const OverlayKeyCommand& command)
{
    using K = OverlayKeyCommand::Kind;
    ClipboardHistoryModel* model = services_.clipboard;
    if (!model)
        return false;
    const std::optional<ClipEntry> selected = model->selectedEntry();
    switch (command.kind) {
    case K::selectFilter:
        model->setFilter(command.filter);
        return true;
    // Each press undoes one layer. With a deletion pending and "abc" in the search, the first
    // press cancels the deletion, the second clears the search and the third goes back.
    case K::escape:
        if (model->cancelPendingDeletion())
            return true;
        if (!model->query().isEmpty()) {
            model->setQuery(QString());
            return true;
        }
        clipboardBack();
        return true;
    case K::moveUp:
        model->moveSelection(-1);
        return true;
    case K::moveDown:
        model->moveSelection(1);
        return true;
    // Consumed even with nothing selected, unlike `copy`, which then passes the key on.
    case K::confirm:
        if (selected)
            useClip(*selected);
        return true;
    case K::confirmKeepingOpen:
        if (selected)
            chooseClip(*selected, pastesByDefault(), true);
        return true;
    case K::copy:
        // Text selected in the search field is the field's to copy.
        if (paperFieldHasSelection && paperFieldHasSelection())
            return false;
        if (!selected)
            return false;
        chooseClip(*selected, false, false);
        return true;
    case K::togglePin:
        model->togglePin();
        return true;
    case K::toggleFavorite:
        model->toggleFavorite();
        return true;
    case K::deleteEntry:
        model->requestDelete();
        return true;
    // Listed one by one without a default, so a compiler that checks enum switches can point out a
    // newly added kind.
    case K::moveLeft:
    case K::moveRight:
    case K::save:
    case K::edit:
    case K::previousTab:
    case K::nextTab:
    case K::newItem:
        return false;
    }
    return false;
}

} // namespace pindle
