/*
 * Builds the paper view on demand, hands it to the panel and pushes the controller's models,
 * actions and mode into it. Signals drive the refreshes, which do nothing until a view exists, so
 * attaching runs them once on a new view to catch up. For a fresh panel the view can wait until
 * the animator reports that the paper is coming out. The controller, settings and scheduler are
 * held by reference and must outlive this object.
 */
#include "companion/companion_paper.h"

#include "character/character_animator.h"
#include "companion/companion_controller.h"
#include "companion/companion_panel.h"
#include "companion/notepad_view.h"
#include "settings/app_settings.h"
#include "settings/shortcut_registry.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace pindle {

CompanionPaper::CompanionPaper(CompanionController& controller, AppSettings& settings, Scheduler& scheduler,
                               QObject* parent)
    : QObject(parent), controller_(controller), settings_(settings), scheduler_(scheduler)
{
    // Ctrl+C with text selected in the paper's field copies that text, not
    // the chosen entry.
    controller_.paperFieldHasSelection = [] {
        // With no focused widget this is null, the casts below give null too, and the answer is
        // false.
        QWidget* focus = QApplication::focusWidget();
        if (auto* line = qobject_cast<QLineEdit*>(focus))
            return line->hasSelectedText();
        // QPlainTextEdit does not derive from QTextEdit, so each needs its own cast.
        if (auto* plain = qobject_cast<QPlainTextEdit*>(focus))
            return plain->textCursor().hasSelection();
        if (auto* rich = qobject_cast<QTextEdit*>(focus))
            return rich->textCursor().hasSelection();
        return false;
    };
    // The clipboard paper's Return pastes or copies as the setting says, and
    // its back button depends on where the paper was opened from.
    connect(&settings_, &AppSettings::clipboardReturnActionChanged, this, &CompanionPaper::refreshActions);
    connect(&controller_, &CompanionController::clipboardSessionChanged, this, &CompanionPaper::refreshActions);
    connect(&controller_, &CompanionController::screenshotSessionChanged, this, &CompanionPaper::refreshActions);
    connect(&controller_, &CompanionController::paperModeChanged, this, [this] {
        if (view_)
            view_->setMode(controller_.paperMode());
    });
    connect(&settings_, &AppSettings::shortcutsChanged, this, &CompanionPaper::refreshHints);
}

CompanionPaper::~CompanionPaper()
{
    // The controller must still exist here. Its hook is left empty, so it has to be tested before
    // it is called.
    controller_.paperFieldHasSelection = nullptr;
}

void CompanionPaper::setShortcuts(ShortcutRegistry* shortcuts)
{
    // Dropping the old connection first means that setting the same registry twice does not
    // refresh the hints twice per signal. Null is accepted and clears the hints.
    if (shortcuts_)
        disconnect(shortcuts_, nullptr, this, nullptr);
    shortcuts_ = shortcuts;
    if (shortcuts_)
        connect(shortcuts_, &ShortcutRegistry::failedChanged, this, &CompanionPaper::refreshHints);
    refreshHints();
}

NotepadView* CompanionPaper::view() const
{
    return view_;
}

void CompanionPaper::attach(CompanionPanel& panel)
{
    // The view is tracked by a QPointer, so if the widget is destroyed elsewhere, the next attach
    // builds another.
    if (!view_) {
        view_ = new NotepadView(controller_.notepad(), scheduler_);
        view_->follow(&controller_.animator());
        // Mode changes signalled before the view existed were ignored, so the current mode is read
        // here.
        view_->setMode(controller_.paperMode());
        QPointer<CompanionController> controller(&controller_);
        view_->onRun = [controller](const CommandID& command) {
            if (controller)
                controller->runCommand(command);
        };
        refreshActions();
        refreshHints();
    }
    panel.setPaperView(view_);
}

void CompanionPaper::attachWhenOut(CompanionPanel& panel)
{
    if (view_) {
        attach(panel);
        return;
    }
    // Several panels may be made before the paper first comes out; the flag keeps the animator's
    // signals from being connected again for each.
    if (watchingPaper_)
        return;
    watchingPaper_ = true;
    // The controller holds the panel by the time the paper moves.
    CharacterAnimator& animator = controller_.animator();
    connect(&animator, &CharacterAnimator::paperStageChanged, this, &CompanionPaper::paperMoved);
    connect(&animator, &CharacterAnimator::paperTransitionChanged, this, &CompanionPaper::paperMoved);
}

void CompanionPaper::paperMoved()
{
    // The connections stay after the view is made, so later paper movements end here.
    if (view_)
        return;
    const CharacterAnimator& animator = controller_.animator();
    // A hidden paper with a transition running is already on its way out, so the view is made at
    // the start of the movement. If there is no panel yet, the next signal tries again.
    if (animator.paperStage() == PaperStage::hidden && !animator.paperTransition())
        return;
    if (CompanionPanel* panel = controller_.panel())
        attach(*panel);
}

void CompanionPaper::refreshActions()
{
    if (!view_)
        return;
    // The actions are fetched anew on each refresh, because they depend on settings and on the
    // session the paper was opened from.
    view_->setClipboard(controller_.clipboard(), controller_.clipboardPaperActions());
    view_->setScreenshot(&controller_.screenshotPaper(), controller_.screenshotPaperActions());

    // Each callback keeps its own copy of this guarded pointer, so one that runs after the
    // controller is gone does nothing.
    QPointer<CompanionController> controller(&controller_);
    FileShelfPaperActions shelf;
    shelf.addFiles = [controller] {
        if (controller)
            controller->addShelfFiles();
    };
    shelf.reveal = [controller](const FileShelfItem& item) {
        // The item's id is passed on rather than the item, leaving the controller to look it up.
        if (controller)
            controller->revealShelfItem(item.id);
    };
    shelf.remove = [controller](const FileShelfItem& item) {
        if (controller)
            controller->removeShelfItem(item.id);
    };
    shelf.clear = [controller] {
        if (controller)
            controller->clearShelf();
    };
    shelf.back = [controller] {
        if (controller)
            controller->shelfBack();
    };
    shelf.canGoBack = true;
    view_->setFileShelf(controller_.fileShelf(), shelf);

    QuickNotesPaperActions notes;
    notes.back = [controller] {
        if (controller)
            controller->notesBack();
    };
    view_->setQuickNotes(controller_.quickNotes(), notes);
}

void CompanionPaper::refreshHints()
{
    // Without a registry an empty table is sent, which replaces hints shown earlier.
    if (view_)
        view_->setShortcutHints(shortcuts_ ? shortcuts_->shortcutTextsByCommandID() : QHash<CommandID, QString>{});
}

} // namespace pindle
