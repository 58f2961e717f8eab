// What the workspace's views ask for: one action at a time, each handed to
// the service or operation that does it.

#include "workspace/notch_workspace_controller.h"

#include "agents/agent_center.h"
#include "clipboard/clipboard_action_service.h"
#include "clipboard/clipboard_history_model.h"
#include "clipboard/clipboard_service.h"
#include "fileshelf/file_shelf_paper_model.h"
#include "quicknotes/quick_notes_paper_model.h"
#include "quicknotes/quick_notes_service.h"
#include "screenshots/recent_captures.h"
#include "settings/app_settings.h"

namespace pindle {

// Takes one action value from a view and routes it by kind, to another controller method or
// straight to a service or model. Clip actions are first resolved from id to entry against the
// clipboard tab's current list, while note actions go to whichever notes model fits the open tab.
// The services behind it may be absent, so those calls are guarded and the action then does
// nothing. Nothing is returned: outcomes reach the user later through tool notes, notices and
// fresh snapshots.
void NotchWorkspaceController::perform(const NotchWorkspaceAction& action)
{
    using A = NotchWorkspaceAction::Kind;
    ClipboardHistoryModel* clipboard = services_.clipboard;
    // Clip actions carry an id only; a clip deleted meanwhile does nothing.
    const auto withClip = [&](auto act) {
        // The lookup covers only the listed results, so a clip that the current query or filter
        // hides is not found either. The entry is a local copy, which stays valid while the action
        // changes the list.
        if (const std::optional<ClipEntry> entry = clipWithID(action.id))
            act(*entry);
    };
    switch (action.kind) {
    case A::runCommand:
        runCommand(action.command);
        return;
    case A::captureScreenshot:
        // The capture takes the screen: the workspace goes first.
        collapseIfShowing();
        if (captureScreenshot)
            captureScreenshot(action.mode);
        return;
    case A::useClip:
        // The arguments are keepOpen false and pasteIfSet true: the clip is pasted only if the
        // return action setting is paste, otherwise it is just copied.
        withClip([&](const ClipEntry& entry) { useClip(entry, false, true); });
        return;
    case A::copyClip:
        // This goes past useClip so that the return action setting cannot turn a plain copy into a
        // paste. With shouldPaste false, the target is passed along but not used.
        withClip([&](const ClipEntry& entry) { deliverClip(entry, pasteTarget_, false, false); });
        return;
    case A::searchClips:
        if (clipboard)
            clipboard->setQuery(action.text);
        return;
    case A::filterClips:
        if (clipboard)
            clipboard->setFilter(action.filter);
        return;
    case A::toggleClipPin:
        withClip([&](const ClipEntry& entry) { toggleClipPin(entry); });
        return;
    case A::toggleClipFavorite:
        withClip([&](const ClipEntry& entry) { toggleClipFavorite(entry); });
        return;
    case A::deleteClip:
        withClip([&](const ClipEntry& entry) { deleteClip(entry.id); });
        return;
    case A::loadClipThumbnail:
        // No null check is needed here: without a clipboard model clipWithID finds nothing, so the
        // lambda never runs.
        withClip([&](const ClipEntry& entry) { clipboard->loadThumbnailIfNeeded(entry); });
        return;
    case A::editNote:
        // The id is looked up in the model of the tab open now, so an edit has to arrive before
        // the workspace moves between the notes and prompter tabs.
        notesModelForTab()->service().setBody(action.id, action.text);
        return;
    case A::renameNote:
        notesModelForTab()->service().setTitle(action.id, action.text);
        return;
    case A::toggleNotePin:
        toggleNotePin(notesModelForTab(), action.id);
        return;
    case A::deleteNote:
        deleteNote(action.id);
        return;
    case A::playScript:
        playScriptItem(action.id);
        return;
    case A::openShelfItem:
        openShelfItem(action.id);
        return;
    case A::removeShelfItem:
        removeShelfItem(action.id);
        return;
    case A::loadShelfThumbnail:
        loadShelfThumbnail(action.id);
        return;
    case A::copyCapture:
        copyCapture(action.id);
        return;
    case A::saveCapture:
        saveCapture(action.id);
        return;
    case A::editCapture:
        // Both the capture and the editor callback are checked before collapsing, so a capture
        // already removed leaves the workspace open.
        if (const std::optional<CapturedScreenshot> shot = services_.captures.shotWithID(action.id);
            shot && editCapture) {
            collapseIfShowing();
            editCapture(*shot);
        }
        return;
    case A::removeCapture:
        services_.captures.remove(action.id);
        return;
    case A::dragOut:
        // Dragging goes through the snapshot's drag callbacks.
        return;
    case A::connectAgent:
        // The agent centre is handed over after construction through setAgents; until then the
        // agent actions do nothing.
        if (agents_)
            agents_->installHooks(action.agent);
        return;
    case A::disconnectAgent:
        if (agents_)
            agents_->removeHooks(action.agent);
        return;
    case A::decideAgent:
        if (agents_)
            agents_->decide(action.decision, action.session);
        return;
    case A::replyToAgent:
        if (agents_)
            agents_->sendReply(action.text, action.session);
        return;
    case A::showAgent:
        if (agents_)
            agents_->focusSession(action.session);
        return;
    case A::setAgentUsage:
        if (agents_)
            agents_->setUsageOn(action.on);
        return;
    case A::welcome:
        answerWelcome(action.choice);
        return;
    case A::leaveCaptureModes:
        leaveCaptureModes();
        return;
    case A::showCommandNoteDetails:
        // The note gives way to its details.
        if (!commandNoteDetails_.isEmpty())
            setToolNote(NotchWorkspaceTab::commands, commandNoteDetails_);
        return;
    case A::startClipRecording:
    case A::resumeClipRecording:
        // Starting and resuming both store the setting before the service is told to update. Only
        // starting also begins a session in the history model.
        services_.settings.setClipboardRecording(ClipboardRecording::recording);
        if (services_.clipboardActions)
            services_.clipboardActions->service().updateRecording();
        if (action.kind == A::startClipRecording && clipboard)
            clipboard->beginSession(false);
        return;
    // The braces keep the local variable in its own scope, since C++ forbids jumping past its
    // initialisation to a later case label.
    case A::newNote: {
        QuickNotesPaperModel* notes = notesModelForTab();
        if (!notes->createNote())
            return;
        // The new note's id is read from the service's selection after creation, and the
        // workspace's own selection is then moved to it. When creation fails, the early return
        // leaves that selection alone.
        if (const std::optional<QUuid>& created = notes->service().selectedID())
            model_->selectItem(model_->tab(), *created);
        return;
    }
    case A::addFiles:
        addFiles();
        return;
    case A::clearCaptures:
        services_.captures.clear();
        return;
    case A::openScreenRecordingSettings:
    case A::openAccessibilitySettings:
        // An X11 session asks no consent for either, so there is no pane to
        // open: the workspace only gets out of the way.
        collapseIfShowing();
        return;
    }
}

} // namespace pindle
