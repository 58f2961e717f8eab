// The tools behind the tabs: readying a tab as it comes into view, running
// commands, the notes and scripts, the shelf and the recent captures, and
// the welcome's answers.

#include "workspace/notch_workspace_controller.h"

#include "agents/agent_center.h"
#include "clipboard/clipboard_history_model.h"
#include "clipboard/paste_notes.h"
#include "commands/command_registry.h"
#include "fileshelf/file_shelf_drag.h"
#include "fileshelf/file_shelf_paper_model.h"
#include "fileshelf/file_shelf_service.h"
#include "platform/file_thumbnails.h"
#include "quicknotes/quick_notes_paper_model.h"
#include "quicknotes/quick_notes_service.h"
#include "screenshots/recent_captures.h"
#include "screenshots/screenshot_drag.h"
#include "screenshots/screenshot_saver.h"
#include "screenshots/screenshot_service.h"
#include "settings/app_settings.h"

#include <QFile>
#include <QPointer>

namespace pindle {

namespace {

// Pictures up to this size are read for a shelf preview (off the main
// thread, and within the image reader's allocation limit); a larger file
// shows the desktop's cached thumbnail, when there is one.
constexpr qint64 previewFileLimit = 64LL * 1024 * 1024;

} // namespace

// ---- Tabs ----

void NotchWorkspaceController::prepareTab(NotchWorkspaceTab tab)
{
    // A notes tab left while the workspace stays open is saved now.
    if (preparedTab_ == NotchWorkspaceTab::notes && tab != NotchWorkspaceTab::notes)
        finishNotesSession(&quickNotes());
    // Both the old and the new tab are tested, so preparing the same tab again does not end its
    // session.
    if (preparedTab_ == NotchWorkspaceTab::prompter && tab != NotchWorkspaceTab::prompter)
        finishNotesSession(scripts_);
    // Set only after the two checks above, which still need the tab being left.
    preparedTab_ = tab;
    setClosingNotes(std::nullopt);
    setClosingScripts(std::nullopt);

    switch (tab) {
    case NotchWorkspaceTab::commands:
        // An open capture-mode chooser keeps its highlight.
        if (!model_->choosingCaptureMode()) {
            // Choices opened for a single command are closed here, with the highlight back on the
            // first row; only the capture-mode chooser survives a return to this tab.
            model_->closeChooser(0);
            model_->setCommandQuery(QString());
        }
        break;
    case NotchWorkspaceTab::clipboard:
        if (services_.clipboard)
            services_.clipboard->beginSession(true);
        break;
    case NotchWorkspaceTab::notes:
    case NotchWorkspaceTab::prompter: {
        const bool scripts = tab == NotchWorkspaceTab::prompter;
        QuickNotesPaperModel& notes = scripts ? *scripts_ : quickNotes();
        if (scripts)
            model_->setScriptQuery(QString());
        else
            model_->setNoteQuery(QString());
        notes.prepareForShow();
        // Read after prepareForShow, so a selection changed there reaches the model as well. With
        // none selected in the service, the model keeps what it had.
        if (const std::optional<QUuid>& selected = notes.service().selectedID())
            model_->selectItem(tab, *selected);
        break;
    }
    case NotchWorkspaceTab::shelf:
        model_->setShelfQuery(QString());
        if (services_.fileShelf)
            services_.fileShelf->prepareToShow();
        break;
    case NotchWorkspaceTab::captures:
        break;
    case NotchWorkspaceTab::agents:
        if (agents_)
            agents_->refresh();
        break;
    }
}

// Passes the workspace's selection on to the tool behind the tab, so that keys acting on the
// tool's own selection, such as pinning a note, hit the item highlighted. Commands, captures and
// agents have no tool selection to update.
void NotchWorkspaceController::selectInTool(NotchWorkspaceTab tab, const QUuid& id)
{
    switch (tab) {
    case NotchWorkspaceTab::clipboard:
        if (services_.clipboard)
            services_.clipboard->select(id);
        break;
    case NotchWorkspaceTab::notes:
        quickNotes().select(id);
        break;
    case NotchWorkspaceTab::prompter:
        scripts_->select(id);
        break;
    case NotchWorkspaceTab::shelf:
        if (services_.fileShelf) {
            services_.fileShelf->setSelectedID(id);
            services_.fileShelf->setIsConfirmingClear(false); // a pending "clear" is dropped
        }
        break;
    case NotchWorkspaceTab::commands:
    case NotchWorkspaceTab::captures:
    case NotchWorkspaceTab::agents:
        break;
    }
}

// ---- Commands ----

void NotchWorkspaceController::runCommand(const CommandID& id)
{
    // The prompter's scripts are a tab of the workspace itself.
    if (id.rawValue == QLatin1String("prompter")) {
        // Returns before the registry is asked, so this id is not run as a command.
        model_->selectTab(NotchWorkspaceTab::prompter);
        return;
    }
    const std::optional<CommandOutcome> outcome = services_.commands.run(id, CommandInvocation::notepad);
    // Choices stay open only if the command answers with choices again; no outcome at all closes
    // them too. This has to come before the switch below, or it would close a chooser that the
    // outcome has just opened.
    if (model_->choosing() && (!outcome || outcome->kind() != CommandOutcome::Kind::showChoices))
        leaveCaptureModes();
    if (!outcome)
        return;
    switch (outcome->kind()) {
    case CommandOutcome::Kind::showNote:
        setToolNote(NotchWorkspaceTab::commands, outcome->note());
        break;
    case CommandOutcome::Kind::showPaper:
        // Papers that have a tab here become a change of tab, and the commands paper changes
        // nothing.
        switch (outcome->paper()) {
        case PaperMode::commands:
            break;
        case PaperMode::clipboard:
            model_->selectTab(NotchWorkspaceTab::clipboard);
            break;
        case PaperMode::screenshot:
            // Screenshots have no paper in the workspace: the commands tab lists the capture modes
            // instead, starting from the default mode in the settings.
            model_->openCaptureModeChooser(services_.settings.screenshotDefaultMode());
            break;
        case PaperMode::fileShelf:
            model_->selectTab(NotchWorkspaceTab::shelf);
            break;
        case PaperMode::quickNotes:
            model_->selectTab(NotchWorkspaceTab::notes);
            break;
        }
        break;
    case CommandOutcome::Kind::closeNotepad:
        collapseIfShowing();
        break;
    case CommandOutcome::Kind::showChoices:
        // From here on choosing() names this command, and commandRows lists its choices instead of
        // the commands.
        model_->openCommandChoices(id);
        break;
    }
}

// Closes either kind of chooser and puts the highlight back on the command that opened it, so
// Enter can open it again. Should the search hide that command, the first row is highlighted.
void NotchWorkspaceController::leaveCaptureModes()
{
    // The capture-mode chooser belongs to the screenshot command.
    const CommandID owner = model_->choosing().value_or(CommandID(QStringLiteral("screenshot")));
    // The row is worked out before closeChooser runs, while choosing() can still name the owner.
    // An owner in the third row gives 2.
    model_->closeChooser(indexOfCommandRow(owner, model_->commandQuery()));
}

// An answer counts only while the welcome is the notice showing; one that arrives after it was
// replaced or withdrawn does nothing.
void NotchWorkspaceController::answerWelcome(NotchWelcomeChoice choice)
{
    // A copy, so the notice withdrawn below is the very one that was answered, even as the model's
    // own changes.
    const std::optional<NotchWorkspaceNotice> shown = model_->notice();
    if (!shown || shown->kind() != NotchWorkspaceNotice::Kind::welcome)
        return;
    switch (choice) {
    case NotchWelcomeChoice::tour:
        model_->withdrawNotice(*shown);
        takeTour();
        break;
    case NotchWelcomeChoice::getStarted:
        // The hints say how to wake the mascot in this desktop's words.
        model_->showNotice(NotchWorkspaceNotice::welcome({NotchWelcomeStep::Page::hints, summonShortcut()}));
        break;
    case NotchWelcomeChoice::done:
        model_->withdrawNotice(*shown);
        break;
    }
}

// ---- Notes and scripts ----

QuickNotesPaperModel* NotchWorkspaceController::notesModelForTab() const
{
    // Follows the tab at the moment of the call and gives the quick notes for anything but the
    // prompter. Work that finishes later must keep the pointer it got, as deleteNote does, instead
    // of asking again.
    return model_->tab() == NotchWorkspaceTab::prompter ? scripts_ : &quickNotes();
}

void NotchWorkspaceController::toggleNotePin(QuickNotesPaperModel* notes, const QUuid& id)
{
    if (notes)
        notes->togglePin(id);
}

// Deletes through the service and repairs the selection in a callback. The controller or the notes
// model may be gone by then, so both are held by QPointer and checked first.
void NotchWorkspaceController::deleteNote(const QUuid& id)
{
    QPointer<QuickNotesPaperModel> notes(notesModelForTab());
    // Taken now, because another tab may be showing when the callback runs, and the selection has
    // to be repaired under the tab the note was deleted from.
    const NotchWorkspaceTab tab = model_->tab();
    QPointer<NotchWorkspaceController> self(this);
    notes->service().deleteNote(id, [self, notes, tab] {
        if (!self || !notes)
            return;
        QuickNotesService& service = notes->service();
        // Only a missing selection is replaced. If the service still has one, it stands and is
        // simply passed to the model below.
        if (!service.selectedID()) {
            // The first note still listed under the tab's search takes its place.
            const QString& query =
                tab == NotchWorkspaceTab::prompter ? self->model_->scriptQuery() : self->model_->noteQuery();
            const QList<QuickNote> listed = service.matching(query);
            if (!listed.isEmpty())
                notes->select(listed.first().id);
        }
        // Asked again because the select above may have just set it. With nothing left under the
        // search, the model's selection is not touched.
        if (const std::optional<QUuid>& selected = service.selectedID())
            self->model_->selectItem(tab, *selected);
    });
}

void NotchWorkspaceController::playScriptItem(const QUuid& id)
{
    // Always a script, whichever tab shows.
    const std::optional<QuickNote> script = scripts_->service().note(id);
    if (!script)
        return;
    // playScript answers with the problem's text, or with nothing when it went well. The workspace
    // collapses only on success, so a problem can be read beside the scripts.
    if (const std::optional<QString> problem = playScript(script->body))
        setToolNote(NotchWorkspaceTab::prompter, *problem);
    else
        collapseIfShowing();
}

void NotchWorkspaceController::saveNotes(QuickNotesService& service)
{
    service.saveNow();
}

// ---- Shelf ----

void NotchWorkspaceController::addFiles()
{
    FileShelfPaperModel* shelf = services_.fileShelf;
    if (!shelf)
        return;
    const FileShelfService& service = shelf->service();
    const qsizetype held = service.items().size();
    // A shelf holding exactly the capacity is already full. When it is both full and not ready,
    // the message gives fullness as the reason.
    if (!service.isReady() || held >= fileShelfCapacity) {
        setToolNote(NotchWorkspaceTab::shelf, shelfCannotAddMessage(held >= fileShelfCapacity));
        return;
    }
    // The file picker takes the screen; the shelf shows when it closes.
    collapseIfShowing();
    QPointer<NotchWorkspaceController> self(this);
    shelf->chooseFilesToAdd([self] {
        if (self)
            self->model_->expandToTab(NotchWorkspaceTab::shelf);
    });
}

// Shows the file in the file manager instead of opening it. The answer comes through a callback,
// which may find the controller gone.
void NotchWorkspaceController::openShelfItem(const QUuid& id)
{
    if (!services_.fileShelf)
        return;
    QPointer<NotchWorkspaceController> self(this);
    // Only a file the file manager showed closes the workspace; a missing
    // one stays listed with the shelf's note.
    services_.fileShelf->revealItem(id, [self](bool shown) {
        if (self && shown)
            self->collapseIfShowing();
    });
}

void NotchWorkspaceController::removeShelfItem(const QUuid& id)
{
    if (services_.fileShelf)
        services_.fileShelf->removeItem(id);
}

// Scales the file itself first and falls back on the cached thumbnail when that gives no image. It
// reads no member of the controller, so it can run away from the main thread. A null result is
// dropped by finishShelfThumbnail.
QImage NotchWorkspaceController::shelfPreview(const QUrl& file)
{
    const QByteArray path = QFile::encodeName(file.toLocalFile());
    const QImage image =
        FileThumbnails::scaledImage(path, QSize(shelfPreviewSide, shelfPreviewSide), previewFileLimit);
    if (!image.isNull())
        return image;
    return FileThumbnails::cached(path);
}

// Asks for the item's status, has the picture made, then stores it through finishShelfThumbnail.
// An id that already has a preview, or is being loaded, is left alone, so views may call this on
// each redraw.
void NotchWorkspaceController::loadShelfThumbnail(const QUuid& id)
{
    if (!services_.fileShelf || shelfThumbnails_.contains(id) || loadingShelfThumbnails_.contains(id))
        return;
    FileShelfService& service = services_.fileShelf->service();
    const std::optional<FileShelfItem> item = service.item(id);
    if (!item || item->isDirectory)
        return;
    // Marked before the status is asked for: if the answer came at once, finishing would clear the
    // mark first, and setting it afterwards would block this id for good.
    loadingShelfThumbnails_.insert(id);
    QPointer<NotchWorkspaceController> self(this);
    service.itemStatus(id, [self, id](const FileShelfService::ItemStatus& status) {
        if (!self)
            return;
        // An unavailable file must still go through finishShelfThumbnail, which clears the loading
        // mark. Nothing is stored for it, so a later call tries again.
        if (!status.available) {
            self->finishShelfThumbnail(id, QImage());
            return;
        }
        self->makeShelfThumbnail(status.url, [self, id](QImage image) {
            if (self)
                self->finishShelfThumbnail(id, image);
        });
    });
}

// Rebuilds the table of previews from what is on the shelf now. With previews for A and B and a
// shelf holding A and C, finishing C leaves A and C. Without a shelf the table ends up empty.
void NotchWorkspaceController::finishShelfThumbnail(const QUuid& id, const QImage& image)
{
    loadingShelfThumbnails_.remove(id);
    QSet<QUuid> onShelf;
    if (services_.fileShelf) {
        for (const FileShelfItem& item : services_.fileShelf->service().items())
            onShelf.insert(item.id);
    }
    // Previews of items taken off the shelf meanwhile go with them.
    QHash<QUuid, QImage> kept;
    for (auto it = shelfThumbnails_.cbegin(); it != shelfThumbnails_.cend(); ++it) {
        if (onShelf.contains(it.key()))
            kept.insert(it.key(), it.value());
    }
    // The item may have left the shelf while its picture was being made, so it is checked here as
    // well; otherwise its preview would come back.
    if (!image.isNull() && onShelf.contains(id))
        kept.insert(id, image);
    // Set even when the new image is null, since the loop above may have dropped others.
    setShelfThumbnails(kept);
}

// The drag starts only when the shelf hands over a URL. The view and the shelf model may be gone
// by then, so they are held by QPointer, and a lost view is passed on as null.
void NotchWorkspaceController::dragShelfItem(const QUuid& id, QWidget* source)
{
    if (!services_.fileShelf)
        return;
    QPointer<QWidget> from(source);
    QPointer<FileShelfPaperModel> shelf(services_.fileShelf);
    services_.fileShelf->dragItemOut(id, [shelf, id, from](const QUrl& url, std::function<void()> ended) {
        // Looked up at the time of the drag. An item no longer listed is dragged with an empty
        // name and as a plain file.
        const std::optional<FileShelfItem> item = shelf ? shelf->service().item(id) : std::nullopt;
        beginShelfFileDrag(url, item ? item->name : QString(), item && item->isDirectory, from.data(),
                           std::move(ended));
    });
}

// ---- Captures ----

void NotchWorkspaceController::copyCapture(const QUuid& id)
{
    const std::optional<CapturedScreenshot> shot = services_.captures.shotWithID(id);
    if (!shot || !services_.screenshots)
        return;
    QPointer<NotchWorkspaceController> self(this);
    // Success collapses the workspace and reports in a notice; failure leaves it as it is and puts
    // a note on the captures tab.
    services_.screenshots->copyToClipboard(*shot, [self](bool copied) {
        if (!self)
            return;
        if (copied) {
            self->collapseIfShowing();
            self->model_->showNotice(NotchWorkspaceNotice::copied(ClipKind::image, PasteNotes::copiedScreenshot()));
        } else {
            // Only the copy half of the delivery is filled in, as no save was tried. saveCapture
            // does the reverse, so each message speaks of its own step.
            self->setToolNote(NotchWorkspaceTab::captures, ScreenshotDelivery{false, std::nullopt}.message());
        }
    });
}

void NotchWorkspaceController::saveCapture(const QUuid& id)
{
    const std::optional<CapturedScreenshot> shot = services_.captures.shotWithID(id);
    if (!shot || !services_.screenshots)
        return;
    QPointer<NotchWorkspaceController> self(this);
    // The result can arrive after the workspace has closed. A success is then silent, while a
    // failure opens the captures tab at this capture; with the workspace open, both leave a note.
    services_.screenshots->saver().save(
        shot->png, shot->capturedAt, services_.settings.screenshotSaveLocation(), QString(),
        [self, id](const ScreenshotSaveResult& result) {
            if (!self)
                return;
            const QString message = ScreenshotDelivery{std::nullopt, result}.message();
            // A failure is shown beside its capture, also when the workspace
            // had closed meanwhile.
            const bool expanded = self->model_->state() == NotchWorkspaceState::expanded;
            if (result.kind == ScreenshotSaveResult::Kind::failed && !expanded)
                self->model_->expandToTab(NotchWorkspaceTab::captures, id);
            // The state is read again because expandToTab may have just changed it, and the value
            // taken above would then keep a failure from being shown.
            if (self->model_->state() == NotchWorkspaceState::expanded)
                self->setToolNote(NotchWorkspaceTab::captures, message);
        });
}

void NotchWorkspaceController::dragCapture(const QUuid& id, QWidget* source)
{
    const std::optional<CapturedScreenshot> shot = services_.captures.shotWithID(id);
    if (!shot || !captureDrags_)
        return;
    // value(id) gives an empty thumbnail when there is none, so a capture can be dragged before
    // its thumbnail exists.
    captureDrags_->begin(*shot, services_.captures.thumbnails().value(id), source);
}

} // namespace pindle
