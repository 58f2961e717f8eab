// Clips picked in the workspace's clipboard tab: back onto the clipboard,
// and pasted into the app that was in front when the workspace opened;
// pinning, starring and deleting them.

#include "workspace/notch_workspace_controller.h"

#include "clipboard/clip_display_texts.h"
#include "clipboard/clipboard_history_model.h"
#include "clipboard/clipboard_history_source.h"
#include "clipboard/paste_notes.h"
#include "settings/app_settings.h"

#include <QPointer>

namespace pindle {

namespace {

using Copy = ClipboardReturning::CopyResult;
using Paste = ClipboardReturning::PasteResult;

} // namespace

std::optional<ClipEntry> NotchWorkspaceController::clipWithID(const QUuid& id) const
{
    if (!services_.clipboard)
        return std::nullopt;
    for (const ClipEntry& entry : services_.clipboard->results()) {
        if (entry.id == id)
            return entry;
    }
    return std::nullopt;
}

NotchWorkspaceNotice NotchWorkspaceController::copiedNotice(const ClipEntry& entry)
{
    switch (entry.kind) {
    case ClipKind::text:
        return NotchWorkspaceNotice::copied(entry.kind, twoLinePreview(entry.preview));
    case ClipKind::url:
        return NotchWorkspaceNotice::copied(entry.kind, linkDisplayParts(entry.preview).title);
    case ClipKind::image:
        return NotchWorkspaceNotice::copied(entry.kind, clipDetailText(entry));
    }
    return NotchWorkspaceNotice::copied(entry.kind, entry.preview);
}

void NotchWorkspaceController::useClip(const ClipEntry& entry, bool keepOpen, bool pasteIfSet)
{
    const bool shouldPaste =
        pasteIfSet && services_.settings.clipboardReturnAction() == ClipboardReturnAction::paste;
    deliverClip(entry, pasteTarget_, shouldPaste, keepOpen);
}

void NotchWorkspaceController::deliverClip(const ClipEntry& entry, const std::optional<PasteTarget>& target,
                                           bool shouldPaste, bool keepOpen)
{
    ClipboardReturning* returning = clipboardReturning();
    if (!returning)
        return;
    QPointer<NotchWorkspaceController> self(this);
    returning->copy(entry, this, [self, entry, target, shouldPaste, keepOpen](Copy result) {
        if (!self)
            return;
        ClipboardReturning* returning = self->clipboardReturning();
        if (result != Copy::copied) {
            self->setToolNote(NotchWorkspaceTab::clipboard, PasteNotes::copyFailure(result));
            // A clip whose content was missing is gone: the list says so.
            if (self->services_.clipboard)
                self->services_.clipboard->refresh();
            return;
        }
        if (!shouldPaste) {
            if (self->services_.settings.clipboardClosesAfterCopy() && !keepOpen) {
                self->collapseIfShowing();
                self->model_->showNotice(copiedNotice(entry));
            } else {
                self->setToolNote(NotchWorkspaceTab::clipboard, PasteNotes::copied());
            }
            return;
        }
        // Refused before anything closes: the clip is on the clipboard and
        // the note says why it was not pasted.
        const Paste check = returning->checkPaste(target);
        if (check != Paste::pasted) {
            self->setToolNote(NotchWorkspaceTab::clipboard, PasteNotes::pasteFailure(check));
            return;
        }
        if (keepOpen) {
            self->pasteInPlace(target);
            return;
        }
        self->collapseIfShowing();
        // The app gets a moment to be in front again before the keys go.
        self->keepTask(self->services_.scheduler.after(self->pasteDelay, [self, entry, target] {
            if (!self)
                return;
            ClipboardReturning* returning = self->clipboardReturning();
            if (returning->paste(target) != Paste::pasted)
                self->model_->showNotice(copiedNotice(entry)); // at least it is on the clipboard
        }));
    });
}

void NotchWorkspaceController::pasteInPlace(const std::optional<PasteTarget>& target)
{
    // One at a time: a second request's clip is on the clipboard already.
    if (isPastingInPlace_)
        return;
    isPastingInPlace_ = true;
    if (giveBackFocus)
        giveBackFocus();
    QPointer<NotchWorkspaceController> self(this);
    keepTask(services_.scheduler.after(pasteDelay, [self, target] {
        if (!self)
            return;
        const Paste result = self->clipboardReturning()->paste(target);
        // The workspace takes the keyboard back only once the app has had
        // time to handle the keys.
        self->keepTask(self->services_.scheduler.after(self->pasteDelay, [self, result] {
            if (!self)
                return;
            self->isPastingInPlace_ = false;
            if (self->model_->state() != NotchWorkspaceState::expanded)
                return;
            if (self->takeFocus)
                self->takeFocus();
            self->setToolNote(NotchWorkspaceTab::clipboard, result == Paste::pasted
                                                                ? PasteNotes::pastedKeepingOpen()
                                                                : PasteNotes::pasteFailure(result));
        }));
    }));
}

void NotchWorkspaceController::toggleClipPin(const ClipEntry& entry)
{
    if (services_.clipboard)
        services_.clipboard->togglePin(entry);
}

void NotchWorkspaceController::toggleClipFavorite(const ClipEntry& entry)
{
    ClipboardHistoryModel* clipboard = services_.clipboard;
    if (!clipboard)
        return;
    // Un-starring under the favourites filter takes the clip off the list:
    // when it was the workspace's selection, the selection follows the
    // history's.
    bool wasSelected = false;
    if (entry.isFavorite && clipboard->filter() == ClipboardFilter::favorites)
        wasSelected = model_->selectedItem(NotchWorkspaceTab::clipboard, clipIDs()) == entry.id;
    QPointer<NotchWorkspaceController> self(this);
    const QUuid id = entry.id;
    clipboard->toggleFavorite(entry, [self, wasSelected, id](bool succeeded) {
        if (!self)
            return;
        if (!succeeded)
            self->setToolNote(NotchWorkspaceTab::clipboard, favoriteFailedText());
        const std::optional<QUuid>& now = self->services_.clipboard->selectedID();
        if (wasSelected && now && *now != id)
            self->model_->selectItem(NotchWorkspaceTab::clipboard, *now);
    });
}

void NotchWorkspaceController::deleteClip(const QUuid& id)
{
    ClipboardHistoryModel* clipboard = services_.clipboard;
    if (!clipboard)
        return;
    QPointer<NotchWorkspaceController> self(this);
    clipboard->service().deleteEntry(id, this, [self](Result<void, ClipboardStoreError> result) {
        if (!self)
            return;
        // The user asked for it to go: a failure is said, not swallowed.
        if (!result.hasValue())
            self->setToolNote(NotchWorkspaceTab::clipboard, ClipboardHistoryModel::deleteFailedText);
        self->services_.clipboard->refresh();
    });
}

void NotchWorkspaceController::requestClipDeletion(const ClipEntry& entry)
{
    if (services_.clipboard)
        services_.clipboard->requestDelete(entry);
}

} // namespace pindle
