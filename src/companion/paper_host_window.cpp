/*
 * Hosts several papers (clipboard history, file shelf, quick notes, screenshot) in one frameless
 * window that stays on top, showing one at a time from a stack. The pair `open_` and `mode_` says
 * whether a paper is up and which one; the key filter, drop handling and closing rules all branch
 * on them. Opening a paper leaves the current one first, then `present` switches the page, places
 * the window and takes the keyboard. Choosing a clip always copies it before any paste is tried,
 * and a paste needs the app remembered before this window came to the front. The shelf and the
 * notes must be hosted once before they can be opened, while the screenshot view is built when
 * first shown.
 */
#include "companion/paper_host_window.h"

#include "clipboard/clipboard_history_model.h"
#include "clipboard/clipboard_history_source.h"
#include "clipboard/clipboard_paper_view.h"
#include "fileshelf/file_shelf_bookmarking.h"
#include "fileshelf/file_shelf_drag.h"
#include "fileshelf/file_shelf_paper_model.h"
#include "fileshelf/file_shelf_paper_view.h"
#include "quicknotes/quick_notes_paper_model.h"
#include "quicknotes/quick_notes_paper_view.h"
#include "quicknotes/quick_notes_service.h"
#include "screenshots/screenshot_paper_view.h"
#include "paper/paper_painter.h"
#include "paper/paper_search_field.h"
#include "paper/paper_sheet_view.h"
#include "settings/app_settings.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace pindle {

namespace {

// The expanded paper: as large as the screen allows, at most 400 × 480.
QSize paperSize(const QRect& usable)
{
    // Leaves 24 pixels free in each direction, then clamps: a usable area of 1920 × 1040 gives 400
    // × 480, and 380 × 400 gives 356 × 376. The lower bounds win on a tiny screen, so a width of
    // 200 still gives 260.
    return {std::clamp(usable.width() - 24, 260, 400), std::clamp(usable.height() - 24, 232, 480)};
}

} // namespace

const QString PaperHostWindow::copiedText = QStringLiteral("Copied — press Ctrl+V where you want it.");
const QString PaperHostWindow::pastedKeepingOpenText =
    QStringLiteral("Pasted — Shift+Enter pastes another and keeps me open.");

// Success maps to an empty string. The switch has no `default`, so the return after it covers only
// a value outside the listed ones.
QString PaperHostWindow::copyFailureText(ClipboardReturning::CopyResult result)
{
    switch (result) {
    case ClipboardReturning::CopyResult::copied:
        return {};
    case ClipboardReturning::CopyResult::writeFailed:
        return QStringLiteral("I couldn't put that on the clipboard. Please try again.");
    case ClipboardReturning::CopyResult::unreadable:
        return QStringLiteral("I couldn't read that clip from the history.");
    case ClipboardReturning::CopyResult::missingPayload:
        return QStringLiteral("That clip's content is missing, so I removed it.");
    }
    return {};
}

// Most messages open with "Copied" because `chooseClip` tries a paste only after the copy has
// succeeded, so the clip can still be pasted by hand whichever check failed.
QString PaperHostWindow::pasteFailureText(ClipboardReturning::PasteResult result)
{
    using R = ClipboardReturning::PasteResult;
    switch (result) {
    case R::pasted:
        return {};
    case R::needsAccessibility:
        return QStringLiteral("Copied — press Ctrl+V. Direct paste needs an X11 session with the XTest extension.");
    case R::noTarget:
        return QStringLiteral("Copied! Click where you want it and press Ctrl+V.");
    case R::targetClosed:
        return QStringLiteral("Copied! That app has closed — press Ctrl+V where you want it.");
    case R::otherAppInFront:
        return QStringLiteral("Copied! A different app is in front, so I didn't paste — press Ctrl+V.");
    case R::secureInput:
        return QStringLiteral(
            "Copied! Another app is holding the keyboard (maybe a password prompt), so I didn't paste — press Ctrl+V.");
    case R::keystrokeFailed:
        return QStringLiteral("Copied! I couldn't paste — press Ctrl+V.");
    }
    return {};
}

// Builds the frame and the clipboard page only; the other pages join the stack later. Every page
// is a child of the same holder widget, so switching papers never rebuilds the window.
PaperHostWindow::PaperHostWindow(Services services, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), services_(std::move(services))
{
    setObjectName(QStringLiteral("PindleClipboardPaper"));
    setWindowTitle(QStringLiteral("Clipboard History"));
    setAttribute(Qt::WA_TranslucentBackground);
    // Closing must not delete the window: it is hidden and shown again with its pages and their
    // state intact.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAcceptDrops(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The sheet rules the lines under the header; the list rules its own rows.
    sheet_ = new PaperSheetView(this, 2);
    layout->addWidget(sheet_);
    auto* sheetLayout = new QVBoxLayout(sheet_);
    // The sheet draws its shadow inside this widget, so the content is inset by the shadow margin
    // and the window is made larger than the sheet by the same margin on both sides.
    const int m = int(PaperPainter::sheetShadowMargin);
    sheetLayout->setContentsMargins(m, m, m, m);
    auto* papers = new QWidget(sheet_);
    papers_ = new QStackedLayout(papers);
    paper_ = new ClipboardPaperView(services_.model, services_.scheduler, papers);
    papers_->addWidget(paper_);
    sheetLayout->addWidget(papers);

    const QSize sheetSize = paperSize(QGuiApplication::primaryScreen()
                                          ? QGuiApplication::primaryScreen()->availableGeometry()
                                          : QRect(0, 0, 1000, 600));
    resize(sheetSize + QSize(2 * m, 2 * m));

    // Both the field and the window are watched, so key commands work whether the keyboard is in
    // the search field or on the window itself.
    paper_->searchField()->installEventFilter(this);
    installEventFilter(this);
    // Whether a separate paste action exists is decided when the actions are built, so a changed
    // setting needs a new set.
    connect(&services_.settings, &AppSettings::clipboardReturnActionChanged, this,
            &PaperHostWindow::rebuildActions);
    rebuildActions();
}

PaperHostWindow::~PaperHostWindow() = default;

// The actions are stored in the view, so each one holds a guarded pointer and does nothing once
// the window is gone. `primary` reads the return setting when it is used, while `paste` is offered
// only if pasting was the setting at build time.
void PaperHostWindow::rebuildActions()
{
    ClipboardPaperActions actions;
    const bool pastes = services_.settings.clipboardReturnAction() == ClipboardReturnAction::paste;
    QPointer<PaperHostWindow> self(this);
    actions.primary = [self](const ClipEntry& entry) {
        if (self)
            self->chooseClip(entry, self->services_.settings.clipboardReturnAction() == ClipboardReturnAction::paste,
                             false);
    };
    actions.copy = [self](const ClipEntry& entry) {
        if (self)
            self->chooseClip(entry, false, false);
    };
    if (pastes)
        actions.paste = [self](const ClipEntry& entry) {
            if (self)
                self->chooseClip(entry, true, false);
        };
    actions.back = [self] {
        if (self)
            self->closePaper();
    };
    actions.startRecording = [self] {
        if (!self)
            return;
        // The setting is stored before `updateRecording` runs, so that callback can read the new
        // value.
        self->services_.settings.setClipboardRecording(ClipboardRecording::recording);
        if (self->services_.updateRecording)
            self->services_.updateRecording();
        self->services_.model.beginSession(false);
    };
    actions.togglePause = [self] {
        if (!self)
            return;
        // Only a paused service goes back to recording; any other status turns into paused. The
        // choice follows the service's reported status, not the stored setting.
        const bool paused = self->services_.model.service().status().kind == ClipboardStatus::Kind::paused;
        self->services_.settings.setClipboardRecording(paused ? ClipboardRecording::recording
                                                              : ClipboardRecording::paused);
        if (self->services_.updateRecording)
            self->services_.updateRecording();
    };
    // X11 asks no permission for posting keys: there are no settings to open.
    actions.canGoBack = false;
    paper_->setActions(std::move(actions));
}

// An empty `sheetSize` means as large as this screen allows. The screen under the mouse pointer is
// preferred, then the primary one; with neither, size and position stay as they were.
void PaperHostWindow::placeOnScreen(QSize sheetSize)
{
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect usable = screen->availableGeometry();
    const int m = int(PaperPainter::sheetShadowMargin);
    if (sheetSize.isEmpty())
        sheetSize = paperSize(usable);
    // Resized before moving, because the centring below uses the new `width()`. On a usable area
    // 1920 wide starting at 0 the centre is 959, so a 400 wide sheet has its left edge at 759, and
    // the window starts one shadow margin further left.
    resize(sheetSize + QSize(2 * m, 2 * m));
    move(usable.center().x() - width() / 2, usable.top() + 4);
}

// Closes only when the clipboard is the paper showing; with another paper up, this switches to the
// clipboard instead.
void PaperHostWindow::toggleClipboardHistory()
{
    if (open_ && mode_ == Mode::clipboard)
        closePaper();
    else
        openClipboardHistory();
}

void PaperHostWindow::openClipboardHistory()
{
    if (open_ && mode_ == Mode::clipboard)
        return;
    if (open_)
        leaveForAnotherPaper();
    // Before the paper takes the keyboard: the app in front is where pastes go.
    pasteTarget_ = services_.returning.rememberTarget();
    // The session begins before the page is shown, and the view is told it is presented only once
    // the window is up.
    services_.model.beginSession(true);
    present(Mode::clipboard);
    paper_->setPresented(true);
}

// The page for `mode` must already exist, which the callers make sure of. It may be called again
// for the paper already showing, which places the window anew and brings it to the front.
void PaperHostWindow::present(Mode mode)
{
    mode_ = mode;
    open_ = true;
    switch (mode) {
    case Mode::clipboard:
        papers_->setCurrentWidget(paper_);
        setWindowTitle(QStringLiteral("Clipboard History"));
        break;
    case Mode::fileShelf:
        papers_->setCurrentWidget(shelf_);
        setWindowTitle(QStringLiteral("File Shelf"));
        break;
    case Mode::quickNotes:
        papers_->setCurrentWidget(notesPaper_);
        setWindowTitle(QStringLiteral("Quick Notes"));
        break;
    case Mode::screenshot:
        papers_->setCurrentWidget(screenshotView_);
        setWindowTitle(QStringLiteral("Screenshot"));
        break;
    }
    // The screenshot paper is smaller: 260 × 232.
    placeOnScreen(mode == Mode::screenshot ? QSize(260, 232) : QSize());
    // Showing, raising and activating come before the focus calls below, so that the page receives
    // focus in a window that is already visible.
    show();
    raise();
    activateWindow();
    // Hidden while it had the keyboard and shown again before the display
    // said the keyboard left (no window manager to say so), the window is
    // still the focus window but no longer the active one: make it so.
    if (QGuiApplication::focusWindow() == windowHandle() && !isActiveWindow())
        QApplication::setActiveWindow(this);
    if (mode == Mode::fileShelf)
        shelf_->setFocus(Qt::OtherFocusReason);
    if (mode == Mode::quickNotes)
        notesPaper_->presented();
    if (mode == Mode::screenshot)
        screenshotView_->setFocus();
}

// The view is built on the first call and stays bound to the model given then. Calling this while
// the screenshot paper is up skips the leaving step and only presents it again.
void PaperHostWindow::showScreenshotPaper(ScreenshotPaperModel& model)
{
    if (!screenshotView_) {
        screenshotView_ = new ScreenshotPaperView(model, papers_->parentWidget());
        screenshotView_->setFocusPolicy(Qt::StrongFocus);
        screenshotView_->installEventFilter(this);
        papers_->addWidget(screenshotView_);
    }
    if (!(open_ && mode_ == Mode::screenshot)) {
        // The app in front gets the keyboard back when the paper goes.
        const bool wasOpen = open_;
        // The target is remembered only when no paper is up. Otherwise this window may itself be
        // in front, and the earlier target is kept.
        if (!wasOpen)
            services_.returning.rememberTarget();
        else
            leaveForAnotherPaper();
    }
    present(Mode::screenshot);
}

// Clears the way for the next paper. Quick notes finish without hiding the window; any other paper
// goes through `closePaper`, which hides it and calls `onClosed` before the next one is presented.
void PaperHostWindow::leaveForAnotherPaper()
{
    if (open_ && mode_ == Mode::quickNotes) {
        // The notes are left as usual, but the window stays for the next paper.
        leavingNotes_ = false;
        // No callback is passed here. With `leavingNotes_` cleared, the callback of a leave
        // already under way also returns early, so it cannot hide the window under the next paper.
        notesModel_->finishSession();
        open_ = false;
        return;
    }
    closePaper();
}

void PaperHostWindow::closePaper()
{
    if (!open_)
        return;
    // Notes close in their own way: the window stays up and `open_` stays true until the model
    // reports that its session is finished.
    if (mode_ == Mode::quickNotes) {
        leaveQuickNotes();
        return;
    }
    // Cleared before `hide()`, because hiding can deactivate the window and `event` would
    // otherwise try to close the paper a second time.
    open_ = false;
    if (mode_ == Mode::clipboard)
        paper_->setPresented(false);
    // Read before `hide()`, since a hidden window is no longer the active one. If the user has
    // already moved to another window, the keyboard is left where it is.
    const bool handBack = mode_ == Mode::screenshot && isActiveWindow();
    hide();
    if (handBack)
        services_.returning.handBackKeyboard();
    if (onClosed)
        onClosed();
}

// Only the first model is taken; later calls return at once. `openFileShelf` does nothing until
// this has run.
void PaperHostWindow::hostFileShelf(FileShelfPaperModel& model)
{
    if (shelf_)
        return;
    shelfModel_ = &model;
    shelf_ = new FileShelfPaperView(model, papers_->parentWidget());
    shelf_->setFocusPolicy(Qt::StrongFocus);
    shelf_->installEventFilter(this);
    papers_->addWidget(shelf_);
    rebuildShelfActions();
}

// As with the clipboard actions, each callback checks that the window still exists, because the
// view keeps them.
void PaperHostWindow::rebuildShelfActions()
{
    FileShelfPaperActions actions;
    QPointer<PaperHostWindow> self(this);
    actions.addFiles = [self] {
        if (self)
            self->shelfModel_->chooseFilesToAdd();
    };
    actions.reveal = [self](const FileShelfItem& item) {
        if (!self)
            return;
        // Shown: the paper steps aside for the file manager.
        self->shelfModel_->revealItem(item.id, [self](bool shown) {
            // The answer may come after the user has closed the window or switched papers, so the
            // mode is checked again to avoid closing a different paper. If the item could not be
            // shown, the shelf stays up.
            if (self && shown && self->mode_ == Mode::fileShelf)
                self->closePaper();
        });
    };
    actions.remove = [self](const FileShelfItem& item) {
        if (self)
            self->shelfModel_->removeItem(item.id);
    };
    actions.clear = [self] {
        if (self)
            self->shelfModel_->clearShelf();
    };
    actions.back = [self] {
        if (self)
            self->closePaper();
    };
    actions.canGoBack = false;
    shelf_->setActions(std::move(actions));
}

void PaperHostWindow::toggleFileShelf()
{
    if (open_ && mode_ == Mode::fileShelf)
        closePaper();
    else
        openFileShelf();
}

// The model is prepared after the previous paper is left and before the shelf is shown, so the
// page appears in its prepared state.
void PaperHostWindow::openFileShelf()
{
    if (!shelf_ || (open_ && mode_ == Mode::fileShelf))
        return;
    if (open_)
        leaveForAnotherPaper();
    shelfModel_->prepareToShow();
    present(Mode::fileShelf);
}

// Returns true when the key is used up, even if it had nothing to act on, and false to let the
// event filter pass it on.
bool PaperHostWindow::handleShelfKey(const OverlayKeyCommand& command)
{
    using K = OverlayKeyCommand::Kind;
    FileShelfPaperModel& model = *shelfModel_;
    const std::optional<FileShelfItem> selected = model.selectedItem();
    const FileShelfPaperActions& actions = shelf_->actions();
    switch (command.kind) {
    // Escape takes one step at a time: with the clear question showing, the first press withdraws
    // it and the second closes the paper.
    case K::escape:
        if (model.isConfirmingClear())
            model.setIsConfirmingClear(false);
        else if (actions.back)
            actions.back();
        return true;
    case K::moveUp:
        model.moveSelection(-1);
        return true;
    case K::moveDown:
        model.moveSelection(1);
        return true;
    // Sideways arrows have no use in this list, but are consumed so that nothing else acts on
    // them.
    case K::moveLeft:
    case K::moveRight:
        return true;
    // With nothing selected, as in an empty shelf, Enter opens the file chooser; with a selection
    // it reveals that item.
    case K::confirm:
        if (!selected) {
            if (actions.addFiles)
                actions.addFiles();
        } else if (actions.reveal) {
            actions.reveal(*selected);
        }
        return true;
    case K::deleteEntry:
        if (selected && actions.remove)
            actions.remove(*selected);
        return true;
    case K::selectFilter:
    case K::confirmKeepingOpen:
    case K::copy:
    case K::togglePin:
    case K::toggleFavorite:
    case K::save:
    case K::edit:
    case K::previousTab:
    case K::nextTab:
        return false;
    }
    return false;
}

// Takes the first model only, like the shelf. The back action calls `leaveQuickNotes` directly, so
// the session is finished before the window hides.
void PaperHostWindow::hostQuickNotes(QuickNotesPaperModel& model)
{
    if (notesPaper_)
        return;
    notesModel_ = &model;
    notesPaper_ = new QuickNotesPaperView(model, papers_->parentWidget());
    papers_->addWidget(notesPaper_);
    QPointer<PaperHostWindow> self(this);
    notesPaper_->setActions(QuickNotesPaperActions{[self] {
        if (self)
            self->leaveQuickNotes();
    }});
    // The filter goes on the three text fields because they hold the keyboard while notes are
    // edited and would otherwise see Escape and the save key first.
    for (QWidget* field : {static_cast<QWidget*>(notesPaper_->searchField()),
                           static_cast<QWidget*>(notesPaper_->titleField()),
                           static_cast<QWidget*>(notesPaper_->bodyEditor())})
        field->installEventFilter(this);
}

void PaperHostWindow::toggleQuickNotes()
{
    if (isShowingQuickNotes())
        leaveQuickNotes();
    else
        openQuickNotes();
}

void PaperHostWindow::openQuickNotes()
{
    if (!notesPaper_ || isShowingQuickNotes())
        return;
    if (open_)
        leaveForAnotherPaper();
    // Resets the flag so that a callback left from an earlier leave finds it false and does not
    // hide the paper now being opened.
    leavingNotes_ = false;
    notesModel_->prepareForShow();
    present(Mode::quickNotes);
}

// Hiding waits for the model to finish the session. Until then `open_` stays true, and
// `leavingNotes_` turns away repeated calls, such as the window losing the keyboard while an
// Escape is still being handled.
void PaperHostWindow::leaveQuickNotes()
{
    if (!isShowingQuickNotes() || leavingNotes_)
        return;
    leavingNotes_ = true;
    QPointer<PaperHostWindow> self(this);
    notesModel_->finishSession([self] {
        if (!self || !self->leavingNotes_)
            return; // shown again meanwhile
        self->leavingNotes_ = false;
        self->open_ = false;
        self->hide();
    });
}

// Escape is offered to the model first, and the paper closes only if the model had no use for it.
// Pin and save are consumed even when no note is selected.
bool PaperHostWindow::handleQuickNotesKey(const OverlayKeyCommand& command)
{
    using K = OverlayKeyCommand::Kind;
    switch (command.kind) {
    case K::escape:
        if (!notesModel_->handleEscape())
            leaveQuickNotes();
        return true;
    case K::togglePin:
        if (const std::optional<QUuid> id = notesModel_->service().selectedID())
            notesModel_->togglePin(*id);
        return true;
    case K::save:
        notesModel_->service().saveNow();
        return true;
    default:
        return false;
    }
}

// Accepts a drag only while the shelf is showing and only if it carries file URLs. Drags that
// began on the shelf are refused, so its items cannot be dropped back onto it.
bool PaperHostWindow::takesDrop(const QDropEvent* event) const
{
    return open_ && mode_ == Mode::fileShelf && shelfModel_ && event->mimeData()
           && !FileShelfDragSource::isOwnDrag(event->mimeData()) && pasteboardHasFileURLs(*event->mimeData());
}

bool PaperHostWindow::answerDrag(QDropEvent* event) const
{
    if (!takesDrop(event)) {
        event->ignore();
        return false;
    }
    // Link is preferred and copy is the fallback. Move is never answered, because it would tell
    // the source that it may remove the original files.
    event->setDropAction(event->possibleActions() & Qt::LinkAction ? Qt::LinkAction : Qt::CopyAction);
    event->accept();
    return true;
}

void PaperHostWindow::dragEnterEvent(QDragEnterEvent* event)
{
    answerDrag(event);
}

void PaperHostWindow::dragMoveEvent(QDragMoveEvent* event)
{
    answerDrag(event);
}

// The drop is judged again by the same rules as the moves before it, so a drop refused at this
// point adds nothing.
void PaperHostWindow::dropEvent(QDropEvent* event)
{
    if (!answerDrag(event))
        return;
    const QList<QUrl> files = fileURLsOnPasteboard(*event->mimeData());
    // The guarded pointer lets the result arrive after the model is gone; availability is
    // refreshed only if it still exists.
    QPointer<FileShelfPaperModel> model(shelfModel_);
    shelfModel_->addFiles(files, [model](FileShelfAddResult) {
        if (model)
            model->refreshAvailability();
    });
}

void PaperHostWindow::react(CharacterChoreography::ClipboardReaction reaction)
{
    if (onReaction)
        onReaction(reaction);
}

// Copies first, then acts on the result. `paste` with `keepOpen` pastes and returns to the paper,
// `paste` alone closes it first, and neither means copy only. With paste as the return action,
// Shift+Enter arrives here as true, true. If the paper closed before the copy finished, nothing
// further happens, though the copy itself may have gone through.
void PaperHostWindow::chooseClip(const ClipEntry& entry, bool paste, bool keepOpen)
{
    QPointer<PaperHostWindow> self(this);
    services_.returning.copy(entry, this, [self, paste, keepOpen](ClipboardReturning::CopyResult result) {
        if (!self || !self->open_)
            return; // the paper went away meanwhile
        ClipboardHistoryModel& model = self->services_.model;
        if (result != ClipboardReturning::CopyResult::copied) {
            model.setNote(copyFailureText(result));
            // The missing-content message says the clip was removed, so the model is refreshed
            // along with the note.
            model.refresh();
            return;
        }
        if (paste && keepOpen) {
            self->pasteKeepingOpen();
        } else if (paste) {
            self->pasteAndClose();
        } else {
            model.setNote(copiedText);
            // A plain copy leaves the paper up if the caller asked for it or the setting says not
            // to close; the note set above is then what the user sees.
            if (keepOpen || !self->services_.settings.clipboardClosesAfterCopy())
                self->react(CharacterChoreography::ClipboardReaction::handingOver);
            else
                self->closeAfterCopy();
        }
    });
}

// The paper is closed before the keyboard is handed back. In clipboard mode `closePaper` does not
// hand it back itself, so this happens once.
void PaperHostWindow::closeAfterCopy()
{
    closePaper();
    services_.returning.handBackKeyboard();
}

// The target is checked while the paper is still up, because a failure is explained in a note on
// it. After closing, only the reaction is left to show that the paste failed.
void PaperHostWindow::pasteAndClose()
{
    const auto check = services_.returning.checkPaste(pasteTarget_);
    if (check != ClipboardReturning::PasteResult::pasted) {
        services_.model.setNote(pasteFailureText(check));
        react(CharacterChoreography::ClipboardReaction::puzzled);
        return;
    }
    closeAfterCopy();
    // The keystroke waits `pasteDelay` after the keyboard is handed back. Its result is looked at
    // separately, since the earlier check says nothing about what changed during the wait.
    pasteWait_ = services_.scheduler.after(pasteDelay, [this] {
        if (services_.returning.paste(pasteTarget_) != ClipboardReturning::PasteResult::pasted)
            react(CharacterChoreography::ClipboardReaction::puzzled);
    });
}

// Hands the keyboard over, waits, pastes, waits again, then takes the keyboard back. The paper
// stays visible throughout, so several clips can be pasted in a row.
void PaperHostWindow::pasteKeepingOpen()
{
    if (pastingInPlace_)
        return; // one paste at a time
    const auto check = services_.returning.checkPaste(pasteTarget_);
    if (check != ClipboardReturning::PasteResult::pasted) {
        services_.model.setNote(pasteFailureText(check));
        react(CharacterChoreography::ClipboardReaction::puzzled);
        return;
    }
    // Must be set before the keyboard is handed back: the window is then deactivated, and `event`
    // would close the paper without this flag. It stays set through both waits and also turns away
    // a second paste.
    pastingInPlace_ = true;
    services_.returning.handBackKeyboard();
    pasteWait_ = services_.scheduler.after(pasteDelay, [this] {
        const auto result = services_.returning.paste(pasteTarget_);
        settleWait_ = services_.scheduler.after(pasteDelay, [this, result] {
            // Cleared before the `open_` check, so a paper closed during the wait does not block
            // pastes the next time it opens.
            pastingInPlace_ = false;
            if (!open_)
                return;
            raise();
            activateWindow();
            paper_->setPresented(true);
            const bool pasted = result == ClipboardReturning::PasteResult::pasted;
            services_.model.setNote(pasted ? pastedKeepingOpenText : pasteFailureText(result));
            react(pasted ? CharacterChoreography::ClipboardReaction::handingOver : CharacterChoreography::ClipboardReaction::puzzled);
        });
    });
}

// Shelf and notes have their own handlers; the rest of this method acts on the clipboard. A true
// result makes the event filter swallow the key, false lets it go on to the focused widget.
bool PaperHostWindow::handleKey(const OverlayKeyCommand& command)
{
    using K = OverlayKeyCommand::Kind;
    if (mode_ == Mode::fileShelf && shelf_)
        return handleShelfKey(command);
    if (mode_ == Mode::quickNotes && notesPaper_)
        return handleQuickNotesKey(command);
    ClipboardHistoryModel& model = services_.model;
    const std::optional<ClipEntry> selected = model.selectedEntry();
    const bool pastes = services_.settings.clipboardReturnAction() == ClipboardReturnAction::paste;
    switch (command.kind) {
    case K::selectFilter:
        model.setFilter(command.filter);
        return true;
    // Each press undoes one thing: a pending deletion first, then the search text, and last the
    // paper. With "ab" typed and no deletion pending, the first Escape empties the field and the
    // second closes.
    case K::escape:
        if (model.cancelPendingDeletion())
            return true;
        if (!model.query().isEmpty()) {
            model.setQuery(QString());
            return true;
        }
        closePaper();
        return true;
    case K::moveUp:
        model.moveSelection(-1);
        return true;
    case K::moveDown:
        model.moveSelection(1);
        return true;
    // Enter is consumed even with no clip selected, so it never falls through to the search field.
    case K::confirm:
        if (selected)
            chooseClip(*selected, pastes, false);
        return true;
    case K::confirmKeepingOpen:
        if (selected)
            chooseClip(*selected, pastes, true);
        return true;
    case K::copy:
        // Text selected in the search field is copied by the field itself.
        if (paper_->searchField()->hasFocus() && paper_->searchField()->hasSelectedText())
            return false;
        // With nothing to copy the key is passed on, unlike Enter.
        if (!selected)
            return false;
        chooseClip(*selected, false, false);
        return true;
    case K::togglePin:
        model.togglePin();
        return true;
    case K::toggleFavorite:
        model.toggleFavorite();
        return true;
    case K::deleteEntry:
        model.requestDelete();
        return true;
    case K::moveLeft:
    case K::moveRight:
    case K::save:
    case K::edit:
    case K::previousTab:
    case K::nextTab:
        return false;
    }
    return false;
}

// Qt sends a `ShortcutOverride` before the matching `KeyPress`. Accepting the first keeps the key
// from firing a shortcut, so it comes back as a `KeyPress`, and only then is the command run.
// Acting in both phases would run it twice.
bool PaperHostWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (open_ && mode_ == Mode::quickNotes && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (notesPaper_->searchField()->isComposing())
            return QWidget::eventFilter(watched, event);
        const std::optional<OverlayKeyCommand> command = OverlayKeyCommand::from(*key);
        using K = OverlayKeyCommand::Kind;
        // Only Escape, pin and save are taken from the notes. Arrows, Enter, delete and copy must
        // reach the fields, where they edit text.
        if (!command || (command->kind != K::escape && command->kind != K::togglePin && command->kind != K::save))
            return QWidget::eventFilter(watched, event);
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept();
            return false;
        }
        return handleQuickNotesKey(*command);
    }
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (mode_ == Mode::screenshot) {
            const std::optional<OverlayKeyCommand> command = OverlayKeyCommand::from(*key);
            if (!command)
                return QWidget::eventFilter(watched, event);
            if (event->type() == QEvent::ShortcutOverride) {
                event->accept();
                return false;
            }
            // Screenshot commands are run by the `screenshotKeys` callback. A key it declines, or
            // any key when it is not set, goes on to the view.
            if (screenshotKeys && screenshotKeys(*command))
                return true;
            return QWidget::eventFilter(watched, event);
        }
        // Keys typed while an input method composes belong to the field.
        if (mode_ == Mode::clipboard && paper_->searchField()->isComposing())
            return QWidget::eventFilter(watched, event);
        const std::optional<OverlayKeyCommand> command = OverlayKeyCommand::from(*key);
        if (!command)
            return QWidget::eventFilter(watched, event);
        // The shelf claims every recognised command here; `handleShelfKey` decides on the key
        // press which ones it uses.
        if (event->type() == QEvent::ShortcutOverride && mode_ == Mode::fileShelf) {
            event->accept();
            return false;
        }
        if (event->type() == QEvent::ShortcutOverride) {
            // Claim the key before the field's own shortcuts (Ctrl+C, Ctrl+Backspace)
            // unless it is a copy the field should do itself.
            const bool fieldCopies = command->kind == OverlayKeyCommand::Kind::copy
                                     && paper_->searchField()->hasSelectedText();
            // Left and right are left to the search field's caret. With text selected there,
            // Ctrl+C is not claimed either, and `handleKey` then declines it while the field has
            // focus, so the field copies its own text and not the clip.
            const bool ours = command->kind != OverlayKeyCommand::Kind::moveLeft
                              && command->kind != OverlayKeyCommand::Kind::moveRight && !fieldCopies;
            if (ours)
                event->accept();
            return false;
        }
        if (handleKey(*command))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool PaperHostWindow::event(QEvent* event)
{
    // Clicking another window closes the paper, except while a paste into
    // that app is under way.
    if (event->type() == QEvent::WindowDeactivate && open_ && !pastingInPlace_) {
        // `activeWindow()` is null when another application has the keyboard, so the screenshot
        // paper closes then, but stays while a different window of this application is active.
        QWidget* active = QApplication::activeWindow();
        if (mode_ == Mode::screenshot) {
            // The screenshot paper's own save panel takes the keyboard for a
            // while: the paper stays for its answer.
            if (!(active && active != this))
                closePaper();
        } else if (mode_ != Mode::fileShelf) {
            // Clipboard and notes close at once, the notes by way of `leaveQuickNotes`, so their
            // session is still finished.
            closePaper();
        } else if (!shelfModel_->isPicking()) {
            // (The shelf's own file picker takes the keyboard for a while:
            // the paper waits for it.)
            closePaper();
        }
    }
    // The event goes on to the base class in every case; the closing above is in addition to Qt's
    // own handling.
    return QWidget::event(event);
}

} // namespace pindle
