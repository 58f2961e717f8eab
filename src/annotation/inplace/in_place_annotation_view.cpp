/*
 * Shows a session's editor as a stage of four child widgets: drawing surface, region frame,
 * toolbar and shortcuts card. They are built when the session has an editor and taken down when it
 * goes, both on editorChanged. The session answers in display points, which are multiplied by
 * stageScale for the widgets, and the bar's size is divided by it on the way back. Keys pass
 * through handleKeyEvent to handleCommand, which either runs an action, asks the session to close
 * or leaves the command to the editor.
 */
#include "annotation/inplace/in_place_annotation_view.h"

#include "annotation/editor/annotation_shortcuts_panel.h"
#include "annotation/editor/annotation_surface.h"
#include "annotation/editor/editor_key_texts.h"
#include "annotation/inplace/in_place_annotation_session.h"
#include "annotation/inplace/in_place_region_frame.h"
#include "annotation/inplace/in_place_toolbar.h"
#include "platform/reduce_motion.h"

#include <QKeyEvent>

#include <cmath>

namespace pindle {

InPlaceAnnotationView::InPlaceAnnotationView(InPlaceAnnotationSession& session, InPlaceAnnotationActions actions,
                                             QWidget* parent)
    : InPlaceAnnotationView(session, std::move(actions), Options{}, parent)
{
}

InPlaceAnnotationView::InPlaceAnnotationView(InPlaceAnnotationSession& session, InPlaceAnnotationActions actions,
                                             Options options, QWidget* parent)
    : QWidget(parent), session_(&session), actions_(std::move(actions)), options_(std::move(options))
{
    // The negated test also catches NaN, not only zero and negative scales.
    if (!(options_.stageScale > 0))
        options_.stageScale = 1;
    // A scheduler given in the options is only borrowed and must outlive its use here; without one
    // the view keeps its own.
    if (!options_.scheduler) {
        ownScheduler_ = std::make_unique<SystemScheduler>();
        options_.scheduler = ownScheduler_.get();
    }
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    resize(stageSize());
    // This signal tells of a new editor as well as a dropped one. The old parts go first, because
    // build does nothing while surface_ is set.
    connect(&session, &InPlaceAnnotationSession::editorChanged, this, [this] {
        tearDown();
        build();
    });
    connect(&session, &QObject::destroyed, this, &InPlaceAnnotationView::tearDown);
    connect(&session, &InPlaceAnnotationSession::toolbarSizeChanged, this, &InPlaceAnnotationView::updateToolbar);
    // An editor that existed before this view sends no signal, so the first build is asked for
    // here.
    build();
}

InPlaceAnnotationView::~InPlaceAnnotationView() = default;

QList<AnnotationShortcutSection> InPlaceAnnotationView::shortcutSections()
{
    QList<AnnotationShortcutSection> sections;
    // Each section is a copy, so the changes below do not reach the shared list.
    for (AnnotationShortcutSection section : annotationShortcutSections()) {
        if (section.title == QLatin1String("View"))
            continue;
        for (AnnotationShortcutItem& item : section.items) {
            // Matched by wording: if the shared list words this item differently, it stays
            // unchanged here.
            if (item.action == QLatin1String("Copy image"))
                item.action = QStringLiteral("Copy and close");
        }
        // Inserting at 3 needs at least three items in the shared section; the second insertion
        // then lands right after the first.
        if (section.title == QLatin1String("Finish")) {
            // The bar's own two, before Esc and the list.
            section.items.insert(3, {EditorKeyTexts::ctrlShift(QStringLiteral("C")), QStringLiteral("Copy text")});
            section.items.insert(4, {EditorKeyTexts::ctrl(QStringLiteral("E")), QStringLiteral("Open in full editor")});
        }
        sections.append(section);
    }
    return sections;
}

InPlaceAnnotationWindowController::Content InPlaceAnnotationView::panelContent(InPlaceAnnotationSession& session,
                                                                             const InPlaceAnnotationActions& actions,
                                                                             Scheduler& scheduler, QWidget* panel)
{
    Options options;
    options.scheduler = &scheduler;
    const double displayWidth = session.screen().display.frame.width;
    // A panel 2880 wide over a display of 1920 points gives 1.5.
    if (panel && displayWidth > 0 && panel->width() > 0)
        options.stageScale = panel->width() / displayWidth;
    auto* view = new InPlaceAnnotationView(session, actions, std::move(options), panel);
    // The handler may be called after the view is gone, so it holds the view weakly and then
    // answers false.
    return {view, [view = QPointer<InPlaceAnnotationView>(view)](const AnnotationCommand& command) {
                return view && view->handleCommand(command);
            }};
}

QSize InPlaceAnnotationView::stageSize() const
{
    if (!session_)
        return {};
    const DesktopRect& frame = session_->screen().display.frame;
    // Rounds to whole widget units: 1366 points at scale 1.25 are 1707.5 and become 1708. A
    // negative size counts as zero.
    return QSize(int(std::lround(std::max(0.0, frame.width) * options_.stageScale)),
                 int(std::lround(std::max(0.0, frame.height) * options_.stageScale)));
}

void InPlaceAnnotationView::build()
{
    // surface_ stands for all four parts here, since tearDown clears them together.
    if (!session_ || !session_->editor() || surface_)
        return;
    AnnotationEditor& editor = *session_->editor();
    editor_ = &editor;
    InPlaceAnnotationSession& session = *session_;
    const double s = options_.stageScale;

    surface_ = new AnnotationSurface(editor, this);
    surface_->onPointer = options_.onPointer;
    // Gives the keyboard back to the view, or its shortcuts would stop working after typing.
    surface_->onFinishedTyping = [this] { setFocus(Qt::OtherFocusReason); };
    // The whole display is always in view: the hand has nothing to move.
    surface_->pan = [](bool) {};
    // The surface lives on for a turn after tearDown, so the callback checks the session before
    // asking it.
    surface_->accepts = [this](QPointF pixel) { return session_ && session_->acceptsPointer(pixel); };
    surface_->spaceIsDown = [this] { return spaceDown_; };
    updateViewport();
    surface_->show();

    frame_ = new InPlaceRegionFrame(this);
    frame_->setGeometry(QRect(QPoint(0, 0), stageSize()));

    AnnotationEditorActions editorActions;
    editorActions.copy = actions_.copy;
    editorActions.save = actions_.save;
    editorActions.copyAndClose = actions_.copyAndClose;
    // This ends the session without a warning; requestClose below goes through the session's check
    // for marks not yet copied or saved.
    editorActions.close = [this] {
        if (session_)
            session_->finish(InPlaceAnnotationSession::End::cancelled);
    };
    editorActions.requestClose = [this] {
        if (session_)
            session_->requestClose();
    };
    // A value in the options wins over the shared setting.
    const bool reduceMotion = options_.reduceMotion.value_or(ReduceMotion::shared().isOn());
    toolbar_ = new InPlaceToolbar(editor, session, actions_, editorActions, reduceMotion, *options_.scheduler, this);
    toolbar_->hide();
    toolbar_->onSizeChanged = [this](QSizeF bar) {
        // The bar measures itself in widget units: 780 wide at stageScale 1.5 is reported as 520
        // points.
        if (session_)
            session_->setToolbarSize(bar / options_.stageScale);
    };
    // onSizeChanged was not set while the bar was being constructed, so its first size is passed
    // on by hand. This can run updateToolbar while shortcuts_ is still null, which is why that
    // method checks it.
    session.setToolbarSize(toolbar_->barSize() / s);

    shortcuts_ = new AnnotationShortcutsPanel(
        [this] {
            if (editor_)
                editor_->setShowsShortcuts(false);
        },
        shortcutSections(), this);
    shortcuts_->hide();

    // These are the editor values that region() reads, and both the frame and the toolbar's place
    // follow from it.
    for (auto signal : {&AnnotationEditor::toolChanged, &AnnotationEditor::cropChanged,
                        &AnnotationEditor::pendingCropChanged}) {
        connect(&editor, signal, this, [this] {
            updateRegion();
            updateToolbar();
        });
    }
    connect(&editor, &AnnotationEditor::showsShortcutsChanged, this, &InPlaceAnnotationView::updateShortcuts);
    // Takes the keyboard back once no text is being edited, whichever way the edit ended.
    connect(&editor, &AnnotationEditor::editingTextIDChanged, this, [this] {
        if (editor_ && !editor_->isEditingText())
            setFocus(Qt::OtherFocusReason);
    });
    // The connections above only tell of later changes, so the present state is applied once here.
    updateRegion();
    updateToolbar();
    updateShortcuts();
}

void InPlaceAnnotationView::tearDown()
{
    // The session may end from inside one of these widgets' own handlers
    // (a toolbar button, a key in the text field): they go on the next turn,
    // hidden and cut off from the model at once.
    for (QWidget* part : std::initializer_list<QWidget*>{surface_, frame_, toolbar_, shortcuts_}) {
        if (!part)
            continue;
        part->hide();
        part->deleteLater();
    }
    // The session deletes its editor later, not at once, so the old one could still signal into
    // this view.
    if (editor_)
        disconnect(editor_, nullptr, this, nullptr);
    // Null pointers make the update methods return early and let build start afresh.
    surface_ = nullptr;
    frame_ = nullptr;
    toolbar_ = nullptr;
    shortcuts_ = nullptr;
    editor_ = nullptr;
    // A Space held across the change must not carry over to the next editor.
    spaceDown_ = false;
    update();
}

void InPlaceAnnotationView::updateViewport()
{
    if (!surface_ || !editor_ || !session_)
        return;
    AnnotationViewport viewport;
    viewport.content = QRectF(0, 0, editor_->imageWidth(), editor_->imageHeight());
    viewport.displayScale = std::max(0.5, devicePixelRatioF());
    // Widget units per image pixel: stageScale 1 with 2 image pixels per point gives 0.5. The
    // editor gets the inverse, 2, which also sizes the session's pointer margin.
    viewport.zoom = options_.stageScale / session_->scale();
    surface_->setViewport(viewport);
    surface_->move(0, 0);
    editor_->setPixelsPerPoint(1 / viewport.zoom);
}

void InPlaceAnnotationView::updateRegion()
{
    if (!frame_ || !editor_ || !session_)
        return;
    const auto region = session_->region();
    // region() also answers while cropping, with the crop being drawn, but the frame is hidden
    // then.
    const bool shown = region && editor_->tool() != AnnotationTool::crop;
    if (shown) {
        const double s = options_.stageScale;
        frame_->setRegion(QRectF(region->topLeft() * s, region->size() * s));
    }
    frame_->setVisible(shown);
    // Raised in this order, the parts end up with the frame lowest, then the toolbar, then the
    // shortcuts card.
    frame_->raise();
    if (toolbar_)
        toolbar_->raise();
    if (shortcuts_)
        shortcuts_->raise();
}

void InPlaceAnnotationView::updateToolbar()
{
    if (!toolbar_ || !session_)
        return;
    const auto frame = session_->toolbarFrame();
    // The session gives no place unless it is annotating, so the bar goes away with that phase.
    if (!frame) {
        toolbar_->hide();
        return;
    }
    toolbar_->placeBar(frame->topLeft() * options_.stageScale);
    // A bar built before the view is on screen is only placed; showEvent calls this again and
    // presents it.
    if (isVisible())
        toolbar_->present();
    toolbar_->raise();
    if (shortcuts_)
        shortcuts_->raise();
}

void InPlaceAnnotationView::updateShortcuts()
{
    if (!shortcuts_ || !editor_ || !session_)
        return;
    const bool shows = editor_->showsShortcuts();
    if (shows) {
        // The card is centred in the part of the display below the top
        // panels, above everything else on the stage.
        const double s = options_.stageScale;
        const QSize stage = stageSize();
        // With safeTop 30 and stageScale 1.5 the card starts at 45 and gets the rest of the
        // stage's height.
        const int top = int(std::lround(session_->screen().safeTop * s));
        shortcuts_->setGeometry(0, top, stage.width(), std::max(0, stage.height() - top));
        shortcuts_->show();
        shortcuts_->raise();
    } else {
        // isHidden asks about the card itself, whereas isVisible would also be false under a
        // hidden parent. Focus moves only if the card was open, so the call from build does not
        // take the keyboard.
        const bool hadIt = !shortcuts_->isHidden();
        shortcuts_->hide();
        if (hadIt)
            setFocus(Qt::OtherFocusReason);
    }
}

void InPlaceAnnotationView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The device pixel ratio may differ from the one at build time now that the view is shown.
    updateViewport();
    updateRegion();
    updateToolbar();
    setFocus(Qt::OtherFocusReason);
}

bool InPlaceAnnotationView::event(QEvent* event)
{
    // On another screen the device pixel ratio can change, and the viewport carries it.
    if (event->type() == QEvent::ScreenChangeInternal)
        updateViewport();
    return QWidget::event(event);
}

void InPlaceAnnotationView::paintEvent(QPaintEvent*)
{
    // The surface covers the whole stage; once the session has ended there
    // is nothing to show.
}

bool InPlaceAnnotationView::handleSpace(QKeyEvent* event)
{
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    // During a text edit Space is a character to type and must not turn into the hand.
    if (!editor_ || editor_->isEditingText())
        return false;
    if (event->type() == QEvent::KeyRelease) {
        // Auto-repeat sends releases too; only the real one lets go.
        if (!event->isAutoRepeat()) {
            spaceDown_ = false;
            editor_->setTemporaryHand(false);
        }
    } else {
        spaceDown_ = true;
        editor_->setTemporaryHand(true);
    }
    // Repeated presses and releases are taken as well, so they do not travel on to the parent.
    return true;
}

bool InPlaceAnnotationView::handleCommand(const AnnotationCommand& command)
{
    using K = AnnotationCommand::Kind;
    if (!session_ || !editor_)
        return false;
    // Held weakly: any step below may end the session.
    const QPointer<AnnotationEditor> editor = editor_;
    const QPointer<InPlaceAnnotationSession> session = session_;
    // An open card takes these two first, so Esc closes the card and leaves the marks and the
    // session alone.
    if (editor->showsShortcuts() && (command.kind == K::cancel || command.kind == K::showShortcuts)) {
        editor->setShowsShortcuts(false);
        return true;
    }
    if (editor->isEditingText()) {
        // A command that carries a value, or one that comes while an input method is composing, is
        // refused so that the text keeps the key.
        if ((surface_ && surface_->isComposing()) || command.hasValue())
            return false;
        // These four end the edit and then run below, so that their action meets settled text.
        // Cancel only ends the edit. The rest, plain copy among them, are refused and stay with
        // the text.
        if (command.kind == K::save || command.kind == K::copyAndClose || command.kind == K::copyText
            || command.kind == K::openFullEditor) {
            editor->endTextEditing();
        } else if (command.kind == K::cancel) {
            editor->endTextEditing();
            return true;
        } else {
            return false;
        }
    }
    // Answers true even when the action is not set, so the key counts as taken either way.
    const auto run = [](const std::function<void()>& action) {
        if (action)
            action();
        return true;
    };
    switch (command.kind) {
    case K::cancel:
        // The editor gets the first chance to cancel something of its own; only if it declines
        // does this become a request to close. The session is checked after that call, which may
        // have ended it.
        if (!editor->perform(command) && session)
            session->requestClose();
        return true;
    case K::close:
        if (session)
            session->requestClose();
        return true;
    case K::copy:
        return run(actions_.copy);
    case K::save:
        return run(actions_.save);
    case K::copyAndClose:
        return run(actions_.copyAndClose);
    case K::copyText:
        return run(actions_.copyText);
    case K::openFullEditor:
        return run(actions_.openFullEditor);
    case K::showShortcuts:
        editor->toggleShortcuts();
        return true;
    default:
        return editor->perform(command);
    }
}

bool InPlaceAnnotationView::handleKeyEvent(QKeyEvent* event)
{
    // Comes before the press check because Space needs its release too, to let go of the hand.
    if (event->key() == Qt::Key_Space)
        return handleSpace(event);
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto command = AnnotationCommand::fromKeyEvent(*event);
    // A key that maps to no command answers false, as does one that handleCommand refuses.
    return command && handleCommand(*command);
}

void InPlaceAnnotationView::keyPressEvent(QKeyEvent* event)
{
    if (handleKeyEvent(event)) {
        event->accept();
        return;
    }
    // QWidget ignores the key, so it goes on to the parent; this is how the panel can still act on
    // an Esc that nothing here took.
    QWidget::keyPressEvent(event);
}

void InPlaceAnnotationView::keyReleaseEvent(QKeyEvent* event)
{
    // Only a Space release can be taken here, since handleKeyEvent turns other releases away.
    if (handleKeyEvent(event)) {
        event->accept();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void InPlaceAnnotationView::focusOutEvent(QFocusEvent* event)
{
    // A Space release the view never sees (the panel lost the keyboard)
    // must not leave the hand held.
    if (spaceDown_ && editor_)
        editor_->setTemporaryHand(false);
    spaceDown_ = false;
    QWidget::focusOutEvent(event);
}

} // namespace pindle
