/*
 * Takes one editor at a time through opening, exporting and closing, and keeps window, source and
 * status in step with it. finishOpen and closeAndReset swap the editor and announce it before they
 * update the source, and retire the old one late. Copy and save both start from renderExport,
 * whose snapshot travels through their callbacks to markExported, so that what counts as exported
 * is what was rendered. The questions before opening, closing and quitting share confirming_,
 * which lets one be up at a time. The copy and save callbacks compare the screenshot's id, since
 * another may have been opened meanwhile.
 */
#include "annotation/editor/annotation_editor_coordinator.h"

#include "annotation/editor/annotation_window_controller.h"
#include "annotation/model/annotation_drawing.h"
#include "clipboard/clip_payload.h"
#include "screenshots/png_encoding.h"
#include "screenshots/screenshot_clipboard_writing.h"
#include "screenshots/screenshot_saver.h"
#include "screenshots/screenshot_service.h"
#include "settings/app_settings.h"

namespace pindle {

// window_ refers to *ownWindow_, which works because ownWindow_ is declared, and so initialised,
// before it. The save location is a function rather than a value, so a changed setting counts from
// the next save on.
AnnotationEditorCoordinator::AnnotationEditorCoordinator(ScreenshotService& screenshots, QObject* parent)
    : QObject(parent), ownWindow_(std::make_unique<AnnotationWindowController>()),
      clipboard_(screenshots.clipboard()), saver_(screenshots.saver()),
      saveLocation_([&settings = screenshots.settings()] { return settings.screenshotSaveLocation(); }),
      window_(*ownWindow_)
{
}

// ownWindow_ stays null here. The clipboard, saver and window are held by reference, so the caller
// keeps them alive for as long as the coordinator.
AnnotationEditorCoordinator::AnnotationEditorCoordinator(ScreenshotClipboardWriting& clipboard,
                                                         ScreenshotSaver& saver,
                                                         std::function<ScreenshotSaveLocation()> saveLocation,
                                                         AnnotationWindowPresenting& window, QObject* parent)
    : QObject(parent), clipboard_(clipboard), saver_(saver), saveLocation_(std::move(saveLocation)), window_(window)
{
}

AnnotationEditorCoordinator::~AnnotationEditorCoordinator()
{
    // The window closes first because its views point at the editor; retire then leaves the
    // deletion to the event loop.
    if (editor_) {
        window_.close();
        retire(std::move(editor_));
    }
}

void AnnotationEditorCoordinator::retire(std::unique_ptr<AnnotationEditor> editor)
{
    // The closed window's views still point at the editor until the window
    // is deleted, later in the event loop: the editor goes after them.
    if (editor)
        editor.release()->deleteLater();
}

void AnnotationEditorCoordinator::setStatus(const std::optional<QString>& status)
{
    // Setting an equal status again emits nothing, so listeners hear of real changes only.
    if (status_ == status)
        return;
    status_ = status;
    Q_EMIT statusChanged();
}

void AnnotationEditorCoordinator::setSource(const std::optional<AnnotationSource>& source)
{
    // Compared before source_ is overwritten. A source with the same id still replaces the stored
    // one, but without a signal; going from none to none is no change either.
    const bool sameID = source_.has_value() == source.has_value() && (!source || source_->id == source->id);
    source_ = source;
    if (!sameID)
        Q_EMIT sourceChanged();
}

void AnnotationEditorCoordinator::bringForwardIfVisible()
{
    if (window_.windowExists() && window_.windowVisible())
        window_.bringToFront();
}

void AnnotationEditorCoordinator::openScreenshot(const CapturedScreenshot& capture, bool decodeAfresh,
                                                 std::function<void(OpenResult)> done)
{
    QImage image;
    if (decodeAfresh && !capture.png.isEmpty())
        image = QImage::fromData(capture.png, "PNG");
    // Covers three cases at once: no fresh decoding was asked for, there were no PNG bytes, or the
    // bytes did not decode.
    if (image.isNull())
        image = capture.image;
    if (image.isNull() || image.width() < 1 || image.height() < 1) {
        if (done)
            done(OpenResult::kept);
        return;
    }
    open(AnnotationSource{capture.id, image, capture.scale, capture.capturedAt}, {}, std::move(done));
}

void AnnotationEditorCoordinator::open(const AnnotationSource& source, MakeDocument makeDocument,
                                       std::function<void(OpenResult)> done)
{
    const auto answer = [done](OpenResult result) {
        if (done)
            done(result);
    };
    // Checked before the same-screenshot case below, so while a question is up even a request for
    // the open screenshot answers busy.
    if (confirming_) {
        bringForwardIfVisible();
        window_.raiseConfirmation();
        answer(OpenResult::busy);
        return;
    }
    // makeDocument is not called on this path: the open editor keeps its marks.
    if (source_ && source_->id == source.id) {
        // Asked again for the open screenshot: show it, also from the dock
        // of minimised windows.
        if (window_.windowExists()) {
            if (!window_.windowVisible())
                window_.restoreWindow();
            window_.bringToFront();
        }
        answer(OpenResult::focused);
        return;
    }
    if (editor_ && editor_->hasUnexportedChanges()) {
        bringForwardIfVisible();
        confirming_ = true;
        // Remembers which editor the question is about. The pointer turns null once that editor is
        // deleted, and until then it can be compared with editor_ to see whether it was replaced.
        const QPointer<AnnotationEditor> asked(editor_.get());
        const QPointer<AnnotationEditorCoordinator> self(this);
        // source, makeDocument and answer are captured by value, because the user may answer long
        // after this call has returned.
        window_.confirmDiscard(DiscardReason::openAnother, [self, asked, source, makeDocument, answer](bool discard) {
            if (!self)
                return;
            self->confirming_ = false;
            if (!discard) {
                answer(OpenResult::kept);
                return;
            }
            // The editor asked about was replaced meanwhile by one that
            // holds marks of its own: those were never offered to discard.
            if (self->editor_ && self->editor_.get() != asked.data() && self->editor_->hasUnexportedChanges()) {
                answer(OpenResult::kept);
                return;
            }
            // Reached after a yes, when the editor is the one asked about, is gone, or was
            // replaced by one without unexported marks.
            self->finishOpen(source, makeDocument, answer);
        });
        return;
    }
    finishOpen(source, makeDocument, answer);
}

// Puts a new editor in place of the current one, with no question of its own: open has asked by
// now. done is called unchecked, since open passes its answer wrapper, which copes with an empty
// callback.
void AnnotationEditorCoordinator::finishOpen(const AnnotationSource& source, const MakeDocument& makeDocument,
                                             const std::function<void(OpenResult)>& done)
{
    std::unique_ptr<AnnotationEditor> editor;
    if (makeDocument) {
        // The document is made before any member changes, so a failure here leaves the open
        // screenshot and its marks as they were.
        const auto document = makeDocument();
        if (!document) {
            done(OpenResult::kept);
            return;
        }
        editor = AnnotationEditor::fromDocument(*document);
    } else {
        editor = std::make_unique<AnnotationEditor>(source.image, QList<Annotation>{});
    }
    // The old views go with the old editor.
    std::unique_ptr<AnnotationEditor> old = std::move(editor_);
    // The old editor lives on in the local while editorChanged is delivered, so listeners can let
    // go of it. During that signal editor() is already the new one and source() still the previous
    // one.
    editor_ = std::move(editor);
    Q_EMIT editorChanged();
    setSource(source);
    setStatus(std::nullopt);
    // Shown once editor, source and status are all set, as the window receives the coordinator
    // itself and can read them from it.
    window_.show(source, *this);
    retire(std::move(old));
    done(OpenResult::opened);
}

// Flattens the marks into the picture and encodes it, returning the PNG with the snapshot it was
// drawn from. Gives nothing when no screenshot is open, or when rendering or encoding fails.
std::optional<AnnotationEditorCoordinator::Export> AnnotationEditorCoordinator::renderExport()
{
    if (!editor_ || !source_)
        return std::nullopt;
    // Ends typing before the snapshot is taken, so the rendered marks and the recorded revision
    // come from the same finished state.
    editor_->endTextEditing();
    const AnnotationEditor::Snapshot revision = editor_->currentSnapshot();
    const QImage flat = renderAnnotatedImage(source_->image, revision.annotations, revision.crop);
    if (flat.isNull())
        return std::nullopt;
    const auto png = encodePNG(flat, source_->scale);
    if (!png)
        return std::nullopt;
    return Export{*png, revision};
}

// Uses editor_ unchecked: the callers test isStillOpen first, and finishOpen puts the editor in
// place before the source. Takes the rendered revision rather than the current state. If three
// marks were rendered and a fourth was drawn during the save, the fourth still counts as
// unexported.
void AnnotationEditorCoordinator::markExported(const AnnotationEditor::Snapshot& revision)
{
    editor_->setExported(revision);
    editor_->setCloseArmed(false);
    editor_->setNotice(std::nullopt);
}

void AnnotationEditorCoordinator::copy(std::function<void(bool)> done)
{
    // A copy of the source, because the callback below may run after source_ has moved on to
    // another screenshot.
    const std::optional<AnnotationSource> source = source_;
    const auto exported = renderExport();
    if (!source || !exported) {
        setStatus(noImageStatus);
        if (done)
            done(false);
        return;
    }
    const QUuid id = source->id;
    const AnnotationEditor::Snapshot revision = exported->revision;
    const QPointer<AnnotationEditorCoordinator> self(this);
    clipboard_.copyClip(ClipPayload::image(exported->png, QStringLiteral("image/png")), source->capturedAt,
                        [self, id, revision, done](bool copied) {
                            if (!self)
                                return;
                            // What happened is told only to the screenshot it
                            // happened to.
                            if (self->isStillOpen(id)) {
                                if (copied)
                                    self->markExported(revision);
                                // The first field of the delivery is the outcome of the copy, the
                                // second that of a save; save fills them the other way round.
                                self->setStatus(copied ? copiedStatus : ScreenshotDelivery{false, {}}.message());
                            }
                            // The caller gets its answer even when another screenshot is open by
                            // now; just the status and the export mark are withheld.
                            if (done)
                                done(copied);
                        });
}

// Runs like copy, but asks saveLocation_ for the target at this moment and passes editedSuffix to
// the saver for the file.
void AnnotationEditorCoordinator::save(std::function<void(std::optional<ScreenshotSaveResult>)> done)
{
    const std::optional<AnnotationSource> source = source_;
    const auto exported = renderExport();
    if (!source || !exported) {
        setStatus(noImageStatus);
        if (done)
            done(std::nullopt);
        return;
    }
    const QUuid id = source->id;
    const AnnotationEditor::Snapshot revision = exported->revision;
    const QPointer<AnnotationEditorCoordinator> self(this);
    saver_.save(exported->png, source->capturedAt, saveLocation_(), editedSuffix,
                [self, id, revision, done](const ScreenshotSaveResult& result) {
                    if (!self)
                        return;
                    if (self->isStillOpen(id)) {
                        // Results of another kind still set a status message, but the marks stay
                        // unexported, so closing later still asks about them.
                        if (result.kind == ScreenshotSaveResult::Kind::saved)
                            self->markExported(revision);
                        self->setStatus(ScreenshotDelivery{std::nullopt, result}.message());
                        if (result.kind == ScreenshotSaveResult::Kind::saved)
                            self->bringForwardIfVisible();
                    }
                    if (done)
                        done(result);
                });
}

void AnnotationEditorCoordinator::requestClose(std::function<void(bool)> done)
{
    const auto answer = [done](bool closed) {
        if (done)
            done(closed);
    };
    if (confirming_) {
        window_.raiseConfirmation();
        answer(false);
        return;
    }
    // The same question as in open, with the same memory of the editor it concerns.
    if (editor_ && editor_->hasUnexportedChanges()) {
        confirming_ = true;
        const QPointer<AnnotationEditor> asked(editor_.get());
        const QPointer<AnnotationEditorCoordinator> self(this);
        window_.confirmDiscard(DiscardReason::close, [self, asked, answer](bool discard) {
            if (!self)
                return;
            self->confirming_ = false;
            // Only the editor the question was about is closed.
            if (discard && self->editor_.get() == asked.data() && asked)
                self->closeAndReset();
            answer(discard);
        });
        return;
    }
    closeAndReset();
    answer(true);
}

// Also safe to call with nothing open: the moves and resets then do nothing, but editorChanged and
// closed are still emitted.
void AnnotationEditorCoordinator::closeAndReset()
{
    // A question still up goes with the window; none is awaited any more.
    confirming_ = false;
    // The window closes while the editor still exists, and the old editor is retired after the
    // signals, so neither the views nor the listeners are left with a dangling pointer.
    window_.close();
    std::unique_ptr<AnnotationEditor> old = std::move(editor_);
    Q_EMIT editorChanged();
    setSource(std::nullopt);
    setStatus(std::nullopt);
    retire(std::move(old));
    Q_EMIT closed();
}

// Gives permission and no more: a yes leaves the editor and its window as they are, and quitting
// is up to the caller.
void AnnotationEditorCoordinator::confirmQuit(DiscardAnswer answer)
{
    if (confirming_) {
        bringForwardIfVisible();
        window_.raiseConfirmation();
        if (answer)
            answer(false);
        return;
    }
    if (!editor_ || !editor_->hasUnexportedChanges()) {
        if (answer)
            answer(true);
        return;
    }
    bringForwardIfVisible();
    confirming_ = true;
    const QPointer<AnnotationEditorCoordinator> self(this);
    window_.confirmDiscard(DiscardReason::quit, [self, answer](bool discard) {
        if (self)
            self->confirming_ = false;
        // Answered even if the coordinator is gone by now, unlike the other questions, so a
        // waiting quit is not left hanging.
        if (answer)
            answer(discard);
    });
}

// Each action holds a QPointer, so one that outlives the coordinator does nothing. close goes
// straight to closeAndReset without a question, while requestClose asks when marks would be lost.
AnnotationEditorActions AnnotationEditorCoordinator::makeActions()
{
    const QPointer<AnnotationEditorCoordinator> self(this);
    AnnotationEditorActions actions;
    actions.copy = [self] {
        if (self)
            self->copy();
    };
    actions.save = [self] {
        if (self)
            self->save();
    };
    actions.close = [self] {
        if (self)
            self->closeAndReset();
    };
    actions.copyAndClose = [self] {
        if (!self)
            return;
        // The id is noted before the copy starts, to tell later whether the same screenshot is
        // open. With none open it is a null id, and the copy then answers false.
        const QUuid id = self->source_ ? self->source_->id : QUuid();
        self->copy([self, id](bool copied) {
            if (!self || !copied || !self->isStillOpen(id))
                return;
            // Marks made while the clipboard was answering were not copied:
            // the editor stays open for them.
            if (self->editor_ && self->editor_->hasUnexportedChanges()) {
                // Replaces the plain status copy has just set, joining both sentences with a
                // space.
                self->setStatus(copiedStatus + QLatin1Char(' ') + newerMarksNote);
                return;
            }
            self->closeAndReset();
        });
    };
    actions.requestClose = [self] {
        if (self)
            self->requestClose();
    };
    return actions;
}

} // namespace pindle
