/*
 * Gathers what the app's services hold into one snapshot for the workspace and steers the model
 * that shows it. A service's signal drops the cached part it touches, then marks the snapshot
 * stale; data() rebuilds it on the next read, while dataChanged is spaced out and sent only when
 * the workspace shows. The model's state callback runs a session: opening notes the paste target,
 * takes the focus and readies a tab, and closing ends the notes session and gives the focus back.
 * Announcements become notices or notes inside a tab.
 */
#include "workspace/notch_workspace_controller.h"

#include "agents/agent_center.h"
#include "agents/agent_session_store.h"
#include "clipboard/clip_display_texts.h"
#include "clipboard/clipboard_action_service.h"
#include "clipboard/clipboard_history_model.h"
#include "clipboard/clipboard_history_source.h"
#include "clipboard/paste_notes.h"
#include "clipboard/system_clipboard_returning.h"
#include "commands/command_registry.h"
#include "fileshelf/file_shelf_paper_model.h"
#include "fileshelf/file_shelf_service.h"
#include "platform/clock.h"
#include "quicknotes/quick_notes_paper_model.h"
#include "quicknotes/quick_notes_service.h"
#include "quicknotes/quick_notes_store.h"
#include "screenshots/recent_captures.h"
#include "settings/app_settings.h"
#include "workspace/notch_notice_texts.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>

namespace pindle {

namespace {

using Kind = NotchWorkspaceNotice::Kind;

bool isPinned(const ClipEntry& entry)
{
    return entry.isPinned;
}

// Compares cache keys rather than pixels, which stays cheap for large images. Equal sizes plus
// every key of a found in b mean the same set of ids. Two separate loads of one picture count as
// different, which costs no more than an extra notification.
bool sameImages(const QHash<QUuid, QImage>& a, const QHash<QUuid, QImage>& b)
{
    if (a.size() != b.size())
        return false;
    for (auto it = a.cbegin(); it != a.cend(); ++it) {
        const auto other = b.constFind(it.key());
        if (other == b.cend() || other->cacheKey() != it->cacheKey())
            return false;
    }
    return true;
}

} // namespace

NotchWorkspaceController::NotchWorkspaceController(Services services, QObject* parent)
    : QObject(parent),
      services_(services),
      model_(std::make_unique<NotchWorkspaceModel>(NotchWorkspaceLayout{}, services_.clock))
{
    // Notes to fall back on, so that quickNotes() and scripts_ have a model to refer to when none
    // is given. Both paper models share this one service.
    placeholderNotes_ = std::make_unique<QuickNotesService>(std::make_unique<QuickNotesStore>(QString()), systemClock(),
                                                            services_.scheduler, std::chrono::milliseconds(500));
    placeholderQuickNotes_ = std::make_unique<QuickNotesPaperModel>(*placeholderNotes_);
    placeholderScripts_ = std::make_unique<QuickNotesPaperModel>(*placeholderNotes_);
    scripts_ = placeholderScripts_.get();
    previews_ = std::make_unique<BackgroundWork>(this);
    // Holds a bare pointer to previews_, which this controller owns, so the function must not be
    // called once the controller is gone. The file is copied into the work, which therefore reads
    // nothing of the controller.
    makeShelfThumbnail = [work = previews_.get()](const QUrl& file, std::function<void(QImage)> done) {
        work->run<QImage>([file] { return shelfPreview(file); }, std::move(done));
    };

    // A compact notice opens as wide as its row, measured as it is drawn.
    model_->noticeContentWidth = NoticeTexts::contentWidth;

    QPointer<NotchWorkspaceController> self(this);
    model_->onStateChange = [self](NotchWorkspaceState state) {
        if (self)
            self->stateDidChange(state);
    };
    model_->onTabChange = [self](NotchWorkspaceTab tab) {
        // A tab chosen while the workspace is closed is readied when it opens.
        if (self && self->model_->state() == NotchWorkspaceState::expanded)
            self->prepareTab(tab);
    };
    model_->onSelect = [self](NotchWorkspaceTab tab, const QUuid& id) {
        if (self)
            self->selectInTool(tab, id);
    };
    model_->onSettled = [self] {
        if (self && self->onShowingChanged)
            self->onShowingChanged();
    };

    // These slots only empty a cache, and the next read fills it again. Qt runs slots in the order
    // they were connected, so the resets have to stay ahead of watchDataSources().
    connect(&services_.commands, &CommandRegistry::commandsChanged, this, [this] { commandsCache_.reset(); });
    connect(&services_.settings, &AppSettings::shortcutsChanged, this, [this] {
        shortcutLabelsCache_.reset();
        commandPaperShortcutCache_.reset();
    });
    connect(&services_.captures, &RecentCaptures::shotsChanged, this, [this] { capturesCache_.reset(); });
    connect(&services_.captures, &RecentCaptures::thumbnailsChanged, this, [this] { imagesCache_.reset(); });
    if (services_.clipboard) {
        connect(services_.clipboard, &ClipboardHistoryModel::thumbnailsChanged, this, [this] { imagesCache_.reset(); });
        connect(services_.clipboard, &ClipboardHistoryModel::resultsChanged, this, [this] { clipsCache_.reset(); });
    }
    watchDataSources();
    watchScripts();
}

void NotchWorkspaceController::watchDataSources()
{
    // Connected after the caches above, so a snapshot made on the change
    // already reads the new values.
    const auto feed = [this](const auto* sender, auto signal) {
        // noteDataChange takes no arguments, so this one form of connect fits signals with any
        // parameters.
        connect(sender, signal, this, &NotchWorkspaceController::noteDataChange);
    };
    feed(&services_.commands, &CommandRegistry::commandsChanged);
    feed(&services_.settings, &AppSettings::shortcutsChanged);
    feed(&services_.settings, &AppSettings::screenshotDefaultModeChanged);
    feed(&services_.settings, &AppSettings::clipboardReturnActionChanged);
    feed(&services_.captures, &RecentCaptures::shotsChanged);
    feed(&services_.captures, &RecentCaptures::thumbnailsChanged);
    if (ClipboardHistoryModel* clipboard = services_.clipboard) {
        // The braced list needs a single type, so only signals of one class with the same
        // signature can join such a loop.
        for (auto signal : {&ClipboardHistoryModel::resultsChanged, &ClipboardHistoryModel::thumbnailsChanged,
                            &ClipboardHistoryModel::queryChanged, &ClipboardHistoryModel::filterChanged,
                            &ClipboardHistoryModel::pendingDeletionIDChanged})
            feed(clipboard, signal);
        feed(&clipboard->service(), &ClipboardHistorySource::statusChanged);
        feed(&clipboard->service(), &ClipboardHistorySource::noticeChanged);
        // The history reloads when the stored clips change (a copy made in
        // another app), while its tab is open; an opening reloads it anyway.
        connect(&clipboard->service(), &ClipboardHistorySource::revisionChanged, this, [this, clipboard] {
            if (preparedTab_ == NotchWorkspaceTab::clipboard)
                clipboard->refresh();
        });
    }
    feed(&quickNotes().service(), &QuickNotesService::notesChanged);
    feed(&quickNotes().service(), &QuickNotesService::storageProblemChanged);
    if (services_.fileShelf)
        feed(services_.fileShelf, &FileShelfPaperModel::changed);
    // The controller's own setters emit these, so a new tool note or thumbnail reaches the
    // snapshot along the same path as a change in a service.
    for (auto signal : {&NotchWorkspaceController::isFileDragOverChanged, &NotchWorkspaceController::toolNotesChanged,
                        &NotchWorkspaceController::shelfThumbnailsChanged,
                        &NotchWorkspaceController::closingNotesChanged,
                        &NotchWorkspaceController::closingScriptsChanged})
        feed(this, signal);
    feed(model_.get(), &NotchWorkspaceModel::choosingChanged);
}

void NotchWorkspaceController::watchScripts()
{
    // The script model can be swapped by setScripts(), so its connections are kept in order to be
    // cut. On the first call, from the constructor, there is nothing to cut and these two lines do
    // nothing.
    disconnect(scriptsWatch_);
    disconnect(scriptsProblemWatch_);
    scriptsWatch_ = connect(&scripts_->service(), &QuickNotesService::notesChanged, this,
                            &NotchWorkspaceController::noteDataChange);
    scriptsProblemWatch_ = connect(&scripts_->service(), &QuickNotesService::storageProblemChanged, this,
                                   &NotchWorkspaceController::noteDataChange);
    // Another model means another list of scripts, even though neither service has signalled a
    // change.
    noteDataChange();
}

NotchWorkspaceController::~NotchWorkspaceController()
{
    if (agents_)
        agents_->yieldKeyboard = nullptr;
    // The QPointer guards in these callbacks do not help here: they turn null in QObject's
    // destructor, which runs after this class's members are destroyed. Clearing the callbacks
    // keeps the model from calling into a controller that is half gone.
    model_->onStateChange = nullptr;
    model_->onTabChange = nullptr;
    model_->onSelect = nullptr;
    model_->onSettled = nullptr;
}

// ---- Observed values ----

void NotchWorkspaceController::setIsFileDragOver(bool over)
{
    if (over != isFileDragOver_) {
        isFileDragOver_ = over;
        Q_EMIT isFileDragOverChanged();
    }
    // Runs even when the flag did not change, so a drag that is still over the workspace moves it
    // to the shelf if it has since opened or switched to another tab.
    showShelfForFileDrag();
}

void NotchWorkspaceController::setToolNote(NotchWorkspaceTab tab, const QString& note)
{
    // Works on a copy and passes it on, so the check for a real change, and the signal, stay in
    // setToolNotes() alone.
    QHash<NotchWorkspaceTab, QString> notes = toolNotes_;
    notes.insert(tab, note);
    setToolNotes(notes);
}

void NotchWorkspaceController::setToolNotes(const QHash<NotchWorkspaceTab, QString>& notes)
{
    if (notes == toolNotes_)
        return;
    // Details belong to the note they came with.
    if (notes.value(NotchWorkspaceTab::commands) != toolNotes_.value(NotchWorkspaceTab::commands))
        commandNoteDetails_.clear();
    toolNotes_ = notes;
    Q_EMIT toolNotesChanged();
}

void NotchWorkspaceController::setCommandNoteDetails(const QString& details)
{
    // Details need a commands note to belong to, so the note has to be set first; without one they
    // are dropped. Setting them in the other order would lose them as well, since a changed note
    // clears the details. Empty details are accepted and remove the earlier ones.
    if (details == commandNoteDetails_ || toolNotes_.value(NotchWorkspaceTab::commands).isEmpty())
        return;
    commandNoteDetails_ = details;
    Q_EMIT toolNotesChanged();
}

void NotchWorkspaceController::setShelfThumbnails(const QHash<QUuid, QImage>& thumbnails)
{
    if (sameImages(thumbnails, shelfThumbnails_))
        return;
    shelfThumbnails_ = thumbnails;
    Q_EMIT shelfThumbnailsChanged();
}

void NotchWorkspaceController::setClosingNotes(const std::optional<QList<QuickNote>>& notes)
{
    // No value and an empty list are different here: without a value makeData() reads the live
    // notes, while an empty list shows no notes at all.
    if (notes == closingNotes_)
        return;
    closingNotes_ = notes;
    Q_EMIT closingNotesChanged();
}

void NotchWorkspaceController::setClosingScripts(const std::optional<QList<QuickNote>>& scripts)
{
    if (scripts == closingScripts_)
        return;
    closingScripts_ = scripts;
    Q_EMIT closingScriptsChanged();
}

// ---- What it is given ----

void NotchWorkspaceController::setAgents(AgentCenter* agents)
{
    // Cuts the ties to the earlier center and its session store, so neither its signals nor its
    // keyboard request reach this controller any more.
    if (agents_ && agents_ != agents) {
        agents_->yieldKeyboard = nullptr;
        disconnect(agents_, nullptr, this, nullptr);
        disconnect(&agents_->store(), nullptr, this, nullptr);
    }
    // A second call with the same center must not connect again, or noteDataChange would run twice
    // for one signal. It does set yieldKeyboard afresh.
    const bool changed = agents_ != agents;
    agents_ = agents;
    if (!agents)
        return;
    if (changed) {
        for (auto signal : {&AgentCenter::connectionsChanged, &AgentCenter::noteChanged, &AgentCenter::sessionNoteChanged,
                            &AgentCenter::usageOnChanged, &AgentCenter::usageChanged, &AgentCenter::usageNotesChanged,
                            &AgentCenter::usageFoundChanged, &AgentCenter::changingChanged})
            connect(agents, signal, this, &NotchWorkspaceController::noteDataChange);
        connect(&agents->store(), &AgentSessionStore::sessionsChanged, this, &NotchWorkspaceController::noteDataChange);
        noteDataChange();
    }
    agents->yieldKeyboard = [self = QPointer<NotchWorkspaceController>(this)] {
        if (self)
            self->collapseIfShowing();
    };
}

void NotchWorkspaceController::setScripts(std::unique_ptr<QuickNotesPaperModel> scripts)
{
    // The assignment destroys the model given earlier, and scripts_ may still point at it until
    // the next line; nothing may read scripts_ in between. Passing null goes back to the fallback
    // model.
    ownScripts_ = std::move(scripts);
    scripts_ = ownScripts_ ? ownScripts_.get() : placeholderScripts_.get();
    watchScripts();
}

QuickNotesPaperModel& NotchWorkspaceController::quickNotes() const
{
    return services_.quickNotes ? *services_.quickNotes : *placeholderQuickNotes_;
}

ClipboardReturning* NotchWorkspaceController::clipboardReturning()
{
    return clipboardReturning_.get(services_.clipboardActions);
}

// ---- The snapshot ----

const QList<CommandDescriptor>& NotchWorkspaceController::descriptors() const
{
    // Filled on first use and kept until commandsChanged. The reference returned leads into the
    // cache, so it must not be held across a reset.
    if (!commandsCache_)
        commandsCache_ = services_.commands.descriptors();
    return *commandsCache_;
}

const QList<ClipEntry>& NotchWorkspaceController::clips()
{
    if (!clipsCache_) {
        if (!services_.clipboard) {
            clipsCache_.emplace();
        } else {
            // A list of pinned, pinned, recent is already in order and is taken whole, sharing its
            // data. Pinned, recent, pinned is not, and is put together from the two groups. An
            // empty list counts as ordered.
            const QList<ClipEntry>& results = services_.clipboard->results();
            // The history lists pinned entries first already; the list is
            // then kept as it is, not copied entry by entry.
            if (std::is_partitioned(results.cbegin(), results.cend(), isPinned))
                clipsCache_ = results;
            else
                clipsCache_ = services_.clipboard->pinnedEntries() + services_.clipboard->recentEntries();
        }
    }
    return *clipsCache_;
}

const QHash<CommandID, QString>& NotchWorkspaceController::shortcutLabels()
{
    if (!shortcutLabelsCache_)
        shortcutLabelsCache_ = shortcutHints();
    return *shortcutLabelsCache_;
}

const std::optional<QString>& NotchWorkspaceController::commandPaperShortcutText()
{
    // An optional within an optional: the outer one tells whether the shortcut was looked up, the
    // inner one whether there is one. "No shortcut" is thus remembered too, instead of being
    // looked up on every snapshot.
    if (!commandPaperShortcutCache_)
        commandPaperShortcutCache_ = commandPaperShortcut();
    return *commandPaperShortcutCache_;
}

NotchWorkspaceData NotchWorkspaceController::makeData()
{
    NotchWorkspaceData data;
    data.commands = descriptors();
    // Filled only while the model is choosing within a command. If the registry has no descriptor
    // for that command, the title stays empty.
    if (const std::optional<CommandID>& choosing = model_->choosing()) {
        data.choices = services_.commands.choiceDescriptors(*choosing);
        if (const std::optional<CommandDescriptor> owner = services_.commands.descriptor(*choosing))
            data.choicesTitle = owner->title;
    }
    data.shortcutLabels = shortcutLabels();
    data.screenshotDefaultMode = services_.settings.screenshotDefaultMode();
    data.clips = clips();
    if (ClipboardHistoryModel* clipboard = services_.clipboard) {
        data.clipQuery = clipboard->query();
        data.clipFilter = clipboard->filter();
        data.clipStatus = clipboard->service().status();
        data.pendingClipDeletion = clipboard->pendingDeletionID();
    }
    // While a closing save runs, the list frozen by stateDidChange() takes precedence over the
    // live one; the same holds for the scripts below.
    data.notes = closingNotes_ ? *closingNotes_ : quickNotes().service().notes();
    data.scripts = closingScripts_ ? *closingScripts_ : scripts_->service().notes();
    if (FileShelfPaperModel* shelf = services_.fileShelf) {
        data.shelf = shelf->service().items();
        data.missingShelfItems = shelf->unavailableIDs();
    }
    data.shelfLimit = fileShelfCapacity;

    // Rebuilt only after shotsChanged. It carries ids, sizes in pixels and times; the pictures
    // travel apart in data.images, looked up by the same id.
    if (!capturesCache_) {
        QList<NotchCapture> captures;
        captures.reserve(services_.captures.shots().size());
        for (const CapturedScreenshot& shot : services_.captures.shots()) {
            const QSize size = shot.pixelSize();
            captures.append({shot.id, shot.mode, size.width(), size.height(), shot.capturedAt});
        }
        capturesCache_ = captures;
    }
    data.captures = *capturesCache_;
    if (!imagesCache_) {
        QHash<QUuid, QImage> images = services_.captures.thumbnails();
        // A clip's own thumbnail wins over a capture's with the same id.
        if (services_.clipboard)
            images.insert(services_.clipboard->thumbnails());
        imagesCache_ = images;
    }
    data.images = *imagesCache_;

    data.isFileDragOver = isFileDragOver_;
    data.clipsAreFiltered = true;
    data.toolNotes = toolNotes_;
    data.commandNoteDetails = commandNoteDetails_;
    // A store that cannot keep what the user gives it says so in its own
    // tab, as its paper does; a note of the tab's own goes first.
    const auto addStoreNote = [&data](NotchWorkspaceTab tab, const std::optional<QString>& note) {
        // Written into the snapshot and not into toolNotes_, so a store's message disappears with
        // the first snapshot made after the problem is gone.
        if (note && !note->isEmpty() && !data.toolNotes.contains(tab))
            data.toolNotes.insert(tab, *note);
    };
    if (services_.fileShelf)
        addStoreNote(NotchWorkspaceTab::shelf, services_.fileShelf->note());
    if (ClipboardHistoryModel* clipboard = services_.clipboard) {
        // An unavailable history explains itself with its problem; in any other state the
        // service's notice, if it has one, takes that place.
        const ClipboardStatus status = clipboard->service().status();
        addStoreNote(NotchWorkspaceTab::clipboard, status.kind == ClipboardStatus::Kind::unavailable
                                                       ? std::optional<QString>(status.problem)
                                                       : clipboard->service().notice());
    }
    addStoreNote(NotchWorkspaceTab::notes, quickNotes().service().storageProblem());
    addStoreNote(NotchWorkspaceTab::prompter, scripts_->service().storageProblem());
    data.shelfThumbnails = shelfThumbnails_;
    data.returnPastes = services_.settings.clipboardReturnAction() == ClipboardReturnAction::paste;

    const auto addShortcut = [&](NotchWorkspaceTab tab, const std::optional<QString>& text) {
        if (text)
            data.tabShortcuts.insert(tab, *text);
    };
    // Searches data.shortcutLabels, so that field has to be filled before this is called. A
    // command without a label gives no value, and its tab then gets no entry in tabShortcuts.
    const auto labelOf = [&](const char* command) -> std::optional<QString> {
        const auto found = data.shortcutLabels.constFind(CommandID(QString::fromLatin1(command)));
        if (found == data.shortcutLabels.cend())
            return std::nullopt;
        return *found;
    };
    addShortcut(NotchWorkspaceTab::commands, commandPaperShortcutText());
    addShortcut(NotchWorkspaceTab::clipboard, labelOf("clipboard-history"));
    addShortcut(NotchWorkspaceTab::notes, labelOf("quick-notes"));
    addShortcut(NotchWorkspaceTab::prompter, labelOf("prompter"));
    addShortcut(NotchWorkspaceTab::shelf, labelOf("file-shelf"));
    addShortcut(NotchWorkspaceTab::captures, labelOf("screenshot"));

    // A copy of the snapshot may outlive the controller, so the drag callbacks check that it still
    // exists before they call it.
    QPointer<NotchWorkspaceController> self(this);
    data.dragShelfItem = [self](const QUuid& id, QWidget* source) {
        if (self)
            self->dragShelfItem(id, source);
    };
    data.dragCapture = [self](const QUuid& id, QWidget* source) {
        if (self)
            self->dragCapture(id, source);
    };

    // Without an agent center these fields keep the defaults of NotchWorkspaceData.
    if (AgentCenter* agents = agents_) {
        data.agents = agents->store().sessions();
        data.agentConnections = agents->connections();
        data.agentsChanging = agents->changing();
        data.agentsChecking = agents->isCheckingConnections();
        data.agentNote = agents->note();
        data.agentSessionNote = agents->sessionNote();
        data.agentUsageOn = agents->usageOn();
        data.agentUsage = agents->usage();
        data.agentUsageNotes = agents->usageNotes();
        data.agentUsageFound = agents->usageFound();
    }
    return data;
}

const NotchWorkspaceData& NotchWorkspaceController::data()
{
    // A read between a change and its dataChanged already gets the new values, as the stale flag
    // is set at once. The next rebuild replaces the contents behind the returned reference, so
    // copy what must last.
    if (dataIsStale_ || !data_) {
        data_ = makeData();
        dataIsStale_ = false;
    }
    return *data_;
}

void NotchWorkspaceController::noteDataChange()
{
    // Two flags because they end at different points: data() clears the first when it rebuilds,
    // sendDataChanged() the second when it tells. Reading the snapshot early therefore does not
    // swallow the signal.
    dataIsStale_ = true;
    dataChangeUntold_ = true;
    scheduleDataChanged();
}

void NotchWorkspaceController::scheduleDataChanged()
{
    // While the notch rests, nothing reads the snapshot: no wait is set,
    // and the change is told when the workspace shows again.
    if (!dataChangeUntold_ || dataChangeWait_.isPending() || !isShowing())
        return;
    // Many changes in one frame (a clip brings its list, its thumbnail and
    // a count) are told once, after the one that came first.
    Scheduler::Duration delay = Scheduler::Duration::zero();
    if (lastDataChange_) {
        // Waits out the rest of the interval since the last signal. Were the interval 20 ms, a
        // change 5 ms after it would wait 15 ms, and one after 30 ms would give -10, which max()
        // turns into no wait.
        const auto since = std::chrono::duration_cast<Scheduler::Duration>(services_.scheduler.now() - *lastDataChange_);
        delay = std::max(Scheduler::Duration::zero(), dataChangeInterval - since);
    }
    dataChangeWait_ = services_.scheduler.after(delay, [this] { sendDataChanged(); });
}

void NotchWorkspaceController::sendDataChanged()
{
    // Checked again because the workspace may have come to rest during the wait. The change then
    // stays untold, and stateDidChange() schedules it at the next state change that shows the
    // workspace.
    if (!dataChangeUntold_ || !isShowing())
        return;
    // Cleared before the signal goes out, so a change that a listener makes in response counts as
    // a new one and is not wiped afterwards.
    dataChangeUntold_ = false;
    lastDataChange_ = services_.scheduler.now();
    Q_EMIT dataChanged();
}

// ---- Opening, closing, showing ----

void NotchWorkspaceController::focusCommand(const CommandID& id)
{
    // Has to be read before expandToTab() below makes it true in any case. Coming from rest with
    // the command's row already current, nothing else changes, and this false value is what keeps
    // the workspace open.
    const bool wasOnCommands =
        model_->state() == NotchWorkspaceState::expanded && model_->tab() == NotchWorkspaceTab::commands;
    model_->expandToTab(NotchWorkspaceTab::commands);
    const bool hasChoices = !services_.commands.choiceDescriptors(id).isEmpty();
    // The row in the list for an empty search, which is why a query is cleared below before this
    // number is used.
    const int row = indexOfCommandRow(id, QString());
    // A command with choices opens its chooser, unless that chooser is open already. One without
    // them leaves any chooser or search and goes to its row. What falls through both branches was
    // already in place.
    if (hasChoices) {
        if (model_->choosing() != id) {
            model_->openCommandChoices(id);
            return;
        }
    } else if (model_->choosing() || model_->choosingCaptureMode() || !model_->commandQuery().isEmpty()
               || model_->commandIndex() != row) {
        model_->setCommandQuery(QString());
        model_->closeChooser(row);
        return;
    }
    // Nothing changed: the same shortcut again closes the workspace.
    if (wasOnCommands)
        collapseIfShowing();
}

void NotchWorkspaceController::toggleTab(NotchWorkspaceTab tab)
{
    if (model_->state() == NotchWorkspaceState::expanded && model_->tab() == tab)
        collapseIfShowing();
    else
        model_->expandToTab(tab);
}

void NotchWorkspaceController::collapseIfShowing()
{
    // A model back at rest may still be playing its way there, so movement alone also counts as
    // something to collapse.
    if (model_->state() != NotchWorkspaceState::resting || model_->animator().isPlaying())
        model_->collapse();
}

bool NotchWorkspaceController::isShowing() const
{
    if (model_->state() != NotchWorkspaceState::resting || model_->animator().isPlaying())
        return true;
    // At rest with nothing playing, the frame can still differ from the resting size, as when
    // playback was stopped halfway: 260 by 30 against a resting 200 by 30 is still showing. Width
    // and height are compared exactly, where QSizeF's own == allows a small difference.
    const QSizeF shown = model_->animator().frame().size;
    const QSizeF resting = model_->restingSize();
    return shown.width() != resting.width() || shown.height() != resting.height();
}

// ---- Notices ----

void NotchWorkspaceController::showCaptureCancelled()
{
    // Told only to someone who has the workspace open; otherwise a cancelled capture passes
    // without a word.
    if (model_->state() == NotchWorkspaceState::expanded)
        model_->showNotice(NotchWorkspaceNotice::plain(Kind::captureCancelled));
}

void NotchWorkspaceController::announceCapture(const QUuid& captureID)
{
    // The count is brought up to date before the notice appears, so both speak of the same number
    // of captures. The other tabs keep their counts.
    QHash<NotchWorkspaceTab, int> counts = model_->counts();
    counts.insert(NotchWorkspaceTab::captures, int(services_.captures.shots().size()));
    model_->setCounts(counts);
    model_->showNotice(NotchWorkspaceNotice::plain(Kind::captured), captureID);
}

void NotchWorkspaceController::showCaptureFailure(ScreenshotError error)
{
    // A permission just asked for and one refused lead to the same notice. Any error without a
    // case of its own, including one added later, is reported as a plain failure.
    switch (error) {
    case ScreenshotError::permissionRequested:
    case ScreenshotError::permissionDenied:
        model_->showNotice(NotchWorkspaceNotice::plain(Kind::capturePermission));
        return;
    case ScreenshotError::noTextFound:
        model_->showNotice(NotchWorkspaceNotice::plain(Kind::noTextFound));
        return;
    default:
        model_->showNotice(NotchWorkspaceNotice::plain(Kind::captureFailed));
        return;
    }
}

void NotchWorkspaceController::announceCopiedText(const QString& text)
{
    // An open workspace stays as it is and gets a note in its current tab. Otherwise a notice
    // comes up with a short preview of the text.
    if (model_->state() == NotchWorkspaceState::expanded)
        setToolNote(model_->tab(), PasteNotes::copiedText());
    else
        model_->showNotice(NotchWorkspaceNotice::copied(ClipKind::text, twoLinePreview(text)));
}

void NotchWorkspaceController::announceAlarm(int minutes)
{
    model_->showNotice(NotchWorkspaceNotice::alarm(minutes));
}

void NotchWorkspaceController::announceNetwork(const NetworkNotice& notice)
{
    model_->showNotice(NotchWorkspaceNotice::network(notice));
}

void NotchWorkspaceController::announceKeepAwakeOff()
{
    model_->showNotice(NotchWorkspaceNotice::plain(Kind::keepAwakeOff));
}

void NotchWorkspaceController::handleShelfAddResult(const FileShelfAddResult& result)
{
    // The drop ends the drag, so the flag is cleared before the result is shown.
    setIsFileDragOver(false);
    QHash<NotchWorkspaceTab, int> counts = model_->counts();
    counts.insert(NotchWorkspaceTab::shelf,
                  services_.fileShelf ? int(services_.fileShelf->service().items().size()) : 0);
    model_->setCounts(counts);
    // One success outweighs the rest: of three files, with two added and one turned away by a full
    // shelf, the notice names the second added file and does not mention the third.
    if (!result.added.isEmpty()) {
        const FileShelfItem& last = result.added.last();
        model_->showNotice(NotchWorkspaceNotice::fileAdded(last.name, last.isDirectory), last.id);
    } else if (!result.rejectedAsFull.isEmpty()) {
        model_->showNotice(NotchWorkspaceNotice::plain(Kind::shelfFull));
    } else {
        // Only files that were there already or could not be read: the
        // shelf says which, where they would have gone.
        model_->expandToTab(NotchWorkspaceTab::shelf);
        setToolNote(NotchWorkspaceTab::shelf, result.message());
    }
}

void NotchWorkspaceController::showShelfForFileDrag()
{
    // Does not open a closed workspace, and leaves the tab alone if the shelf is already up.
    if (isFileDragOver_ && model_->state() == NotchWorkspaceState::expanded
        && model_->tab() != NotchWorkspaceTab::shelf)
        model_->selectTab(NotchWorkspaceTab::shelf);
}

void NotchWorkspaceController::updateCounts(const QHash<NotchWorkspaceTab, int>& counts)
{
    // Equal counts end here, so repeated updates do not refit the workspace. When it is not
    // expanded, the new counts are only stored.
    if (counts == model_->counts())
        return;
    model_->setCounts(counts);
    if (model_->state() == NotchWorkspaceState::expanded)
        model_->refit();
}

// ---- Opening and closing ----

void NotchWorkspaceController::stateDidChange(NotchWorkspaceState state)
{
    if (onShowingChanged)
        onShowingChanged();
    // Changes held back while the notch rested are told now it shows.
    scheduleDataChanged();
    if (state == NotchWorkspaceState::expanded) {
        // A value in preparedTab_ marks a session under way. Reaching the expanded state again
        // must not start it over, or the paste target would be asked for while the workspace
        // itself holds the keyboard.
        if (preparedTab_)
            return;
        // A new opening reads the shortcut texts afresh (the keyboard
        // layout may have changed since).
        shortcutLabelsCache_.reset();
        commandPaperShortcutCache_.reset();
        noteDataChange();
        // Asked before the workspace takes the keyboard: the app in front
        // now is where Enter on a clip pastes.
        ClipboardReturning* returning = clipboardReturning();
        pasteTarget_ = returning ? returning->rememberTarget() : std::nullopt;
        if (takeFocus)
            takeFocus();
        if (onExpanded)
            onExpanded();
        prepareTab(model_->tab());
        return;
    }
    // Any state but expanded arrives here, including a notice that comes up from rest. Only a
    // session that was opened has something to close.
    if (!preparedTab_)
        return;
    // Copied and emptied before the steps below. A state change they set off then finds no session
    // to close twice, and a change in the clipboard history no longer refreshes a tab that is
    // shut.
    const NotchWorkspaceTab closed = *preparedTab_;
    preparedTab_.reset();
    // The list stays as it was on screen while the closing save runs.
    if (closed == NotchWorkspaceTab::prompter) {
        setClosingScripts(scripts_->service().notes());
        finishNotesSession(scripts_);
    } else if (closed == NotchWorkspaceTab::notes) {
        setClosingNotes(quickNotes().service().notes());
        finishNotesSession(&quickNotes());
    }
    // The next opening starts without old notes; details of a commands note go with it.
    setToolNotes({});
    setIsFileDragOver(false);
    // A clip waiting for its deletion to be confirmed must not still be waiting at the next
    // opening.
    if (services_.clipboard)
        services_.clipboard->cancelPendingDeletion();
    // Comes last, after the notes session and the pending deletion have been dealt with.
    if (giveBackFocus)
        giveBackFocus();
}

void NotchWorkspaceController::finishNotesSession(QuickNotesPaperModel* notes)
{
    if (notes)
        notes->finishSession();
}

} // namespace pindle
