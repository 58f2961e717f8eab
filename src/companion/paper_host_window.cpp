#include "companion/paper_host_window.h"

#include "clipboard/clipboard_history_model.h"
#include "clipboard/clipboard_history_source.h"
#include "clipboard/clipboard_paper_view.h"
#include "paper/paper_painter.h"
#include "paper/paper_search_field.h"
#include "paper/paper_sheet_view.h"
#include "settings/app_settings.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>

namespace pindle {

namespace {

// The expanded paper: as large as the screen allows, at most 400 × 480.
QSize paperSize(const QRect& usable)
{
    return {std::clamp(usable.width() - 24, 260, 400), std::clamp(usable.height() - 24, 232, 480)};
}

} // namespace

const QString PaperHostWindow::copiedText = QStringLiteral("Copied — press Ctrl+V where you want it.");
const QString PaperHostWindow::pastedKeepingOpenText =
    QStringLiteral("Pasted — Shift+Enter pastes another and keeps me open.");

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

PaperHostWindow::PaperHostWindow(Services services, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), services_(std::move(services))
{
    setObjectName(QStringLiteral("PindleClipboardPaper"));
    setWindowTitle(QStringLiteral("Clipboard History"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose, false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The sheet rules the lines under the header; the list rules its own rows.
    sheet_ = new PaperSheetView(this, 2);
    layout->addWidget(sheet_);
    auto* sheetLayout = new QVBoxLayout(sheet_);
    const int m = int(PaperPainter::sheetShadowMargin);
    sheetLayout->setContentsMargins(m, m, m, m);
    paper_ = new ClipboardPaperView(services_.model, services_.scheduler, sheet_);
    sheetLayout->addWidget(paper_);

    const QSize sheetSize = paperSize(QGuiApplication::primaryScreen()
                                          ? QGuiApplication::primaryScreen()->availableGeometry()
                                          : QRect(0, 0, 1000, 600));
    resize(sheetSize + QSize(2 * m, 2 * m));

    paper_->searchField()->installEventFilter(this);
    installEventFilter(this);
    connect(&services_.settings, &AppSettings::clipboardReturnActionChanged, this,
            &PaperHostWindow::rebuildActions);
    rebuildActions();
}

PaperHostWindow::~PaperHostWindow() = default;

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
        self->services_.settings.setClipboardRecording(ClipboardRecording::recording);
        if (self->services_.updateRecording)
            self->services_.updateRecording();
        self->services_.model.beginSession(false);
    };
    actions.togglePause = [self] {
        if (!self)
            return;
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

void PaperHostWindow::placeOnScreen()
{
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect usable = screen->availableGeometry();
    const int m = int(PaperPainter::sheetShadowMargin);
    resize(paperSize(usable) + QSize(2 * m, 2 * m));
    move(usable.center().x() - width() / 2, usable.top() + 4);
}

void PaperHostWindow::toggleClipboardHistory()
{
    if (open_)
        closePaper();
    else
        openClipboardHistory();
}

void PaperHostWindow::openClipboardHistory()
{
    if (open_)
        return;
    // Before the paper takes the keyboard: the app in front is where pastes go.
    services_.returning.rememberTarget();
    open_ = true;
    services_.model.beginSession(true);
    placeOnScreen();
    show();
    raise();
    activateWindow();
    // Hidden while it had the keyboard and shown again before the display
    // said the keyboard left (no window manager to say so), the window is
    // still the focus window but no longer the active one: make it so.
    if (QGuiApplication::focusWindow() == windowHandle() && !isActiveWindow())
        QApplication::setActiveWindow(this);
    paper_->setPresented(true);
}

void PaperHostWindow::closePaper()
{
    if (!open_)
        return;
    open_ = false;
    paper_->setPresented(false);
    hide();
}

void PaperHostWindow::react(ClipboardReaction reaction)
{
    if (onReaction)
        onReaction(reaction);
}

void PaperHostWindow::chooseClip(const ClipEntry& entry, bool paste, bool keepOpen)
{
    QPointer<PaperHostWindow> self(this);
    services_.returning.copy(entry, this, [self, paste, keepOpen](ClipboardReturning::CopyResult result) {
        if (!self || !self->open_)
            return; // the paper went away meanwhile
        ClipboardHistoryModel& model = self->services_.model;
        if (result != ClipboardReturning::CopyResult::copied) {
            model.setNote(copyFailureText(result));
            model.refresh();
            return;
        }
        if (paste && keepOpen) {
            self->pasteKeepingOpen();
        } else if (paste) {
            self->pasteAndClose();
        } else {
            model.setNote(copiedText);
            if (keepOpen || !self->services_.settings.clipboardClosesAfterCopy())
                self->react(ClipboardReaction::handingOver);
            else
                self->closeAfterCopy();
        }
    });
}

void PaperHostWindow::closeAfterCopy()
{
    closePaper();
    services_.returning.handBackKeyboard();
}

void PaperHostWindow::pasteAndClose()
{
    const auto check = services_.returning.checkPaste();
    if (check != ClipboardReturning::PasteResult::pasted) {
        services_.model.setNote(pasteFailureText(check));
        react(ClipboardReaction::puzzled);
        return;
    }
    closeAfterCopy();
    pasteWait_ = services_.scheduler.after(pasteDelay, [this] {
        if (services_.returning.paste() != ClipboardReturning::PasteResult::pasted)
            react(ClipboardReaction::puzzled);
    });
}

void PaperHostWindow::pasteKeepingOpen()
{
    if (pastingInPlace_)
        return; // one paste at a time
    const auto check = services_.returning.checkPaste();
    if (check != ClipboardReturning::PasteResult::pasted) {
        services_.model.setNote(pasteFailureText(check));
        react(ClipboardReaction::puzzled);
        return;
    }
    pastingInPlace_ = true;
    services_.returning.handBackKeyboard();
    pasteWait_ = services_.scheduler.after(pasteDelay, [this] {
        const auto result = services_.returning.paste();
        settleWait_ = services_.scheduler.after(pasteDelay, [this, result] {
            pastingInPlace_ = false;
            if (!open_)
                return;
            raise();
            activateWindow();
            paper_->setPresented(true);
            const bool pasted = result == ClipboardReturning::PasteResult::pasted;
            services_.model.setNote(pasted ? pastedKeepingOpenText : pasteFailureText(result));
            react(pasted ? ClipboardReaction::handingOver : ClipboardReaction::puzzled);
        });
    });
}

bool PaperHostWindow::handleKey(const OverlayKeyCommand& command)
{
    using K = OverlayKeyCommand::Kind;
    ClipboardHistoryModel& model = services_.model;
    const std::optional<ClipEntry> selected = model.selectedEntry();
    const bool pastes = services_.settings.clipboardReturnAction() == ClipboardReturnAction::paste;
    switch (command.kind) {
    case K::selectFilter:
        model.setFilter(command.filter);
        return true;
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

bool PaperHostWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Keys typed while an input method composes belong to the field.
        if (paper_->searchField()->isComposing())
            return QWidget::eventFilter(watched, event);
        const std::optional<OverlayKeyCommand> command = OverlayKeyCommand::from(*key);
        if (!command)
            return QWidget::eventFilter(watched, event);
        if (event->type() == QEvent::ShortcutOverride) {
            // Claim the key before the field's own shortcuts (Ctrl+C, Ctrl+Backspace)
            // unless it is a copy the field should do itself.
            const bool fieldCopies = command->kind == OverlayKeyCommand::Kind::copy
                                     && paper_->searchField()->hasSelectedText();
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
    if (event->type() == QEvent::WindowDeactivate && open_ && !pastingInPlace_)
        closePaper();
    return QWidget::event(event);
}

} // namespace pindle
