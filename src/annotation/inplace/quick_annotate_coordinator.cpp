/*
 * Carries one quick annotation from the capture of an area to its end. start() asks for the
 * capture, finishStart() turns it into a session with a panel, and the panel's actions come back
 * through the event loop to copy, save, read text or open the full editor. Those operations wait
 * on callbacks, which compare their session with session_ before acting on it, since it may have
 * ended meanwhile. A session ends through its own finish(), whose onFinish handler clears session_
 * and capture_, takes the panel down and deletes the session later.
 */
#include "annotation/inplace/quick_annotate_coordinator.h"

#include "annotation/editor/annotation_editor_coordinator.h"
#include "annotation/model/annotation_drawing.h"
#include "clipboard/clip_payload.h"
#include "screenshots/png_encoding.h"
#include "screenshots/screenshot_clipboard_writing.h"
#include "screenshots/screenshot_saver.h"
#include "screenshots/screenshot_service.h"
#include "settings/app_settings.h"

#include <QMetaObject>

namespace pindle {

using Session = InPlaceAnnotationSession;

// The lambdas hold the service by reference, and the clipboard and saver are plain pointers into
// it, so the service must outlive every coordinator given this struct.
QuickAnnotateServices QuickAnnotateServices::from(ScreenshotService& screenshots)
{
    QuickAnnotateServices s;
    s.captureInPlace = [&screenshots](ScreenshotDestination destination,
                                      std::function<void(InPlaceCaptureOutcome)> done) {
        screenshots.captureInPlace(destination, std::move(done));
    };
    s.copyRecognizedText = [&screenshots](const QImage& image, const QDateTime& date,
                                          std::function<void(Result<QString, ScreenshotError>)> done) {
        screenshots.copyRecognizedText(image, date, std::move(done));
    };
    s.releaseSelection = [&screenshots] {
        screenshots.selector().clearHeld();
        screenshots.selector().dismissPanels();
    };
    s.displays = [&screenshots] { return screenshots.capturer().displays(); };
    s.saveLocation = [&screenshots] { return screenshots.settings().screenshotSaveLocation(); };
    s.clipboard = &screenshots.clipboard();
    s.saver = &screenshots.saver();
    s.encodePNG = encodePNGInBackground;
    return s;
}

QuickAnnotateCoordinator::QuickAnnotateCoordinator(QuickAnnotateServices services,
                                                   AnnotationEditorCoordinator& fullEditor,
                                                   InPlaceAnnotationPresenting& presenter, ScreenLookup screen,
                                                   QObject* parent)
    : QObject(parent), services_(std::move(services)), fullEditor_(fullEditor), presenter_(presenter),
      screen_(std::move(screen))
{
    // The presenter is held by reference and must outlive the coordinator, whose destructor still
    // writes to it.
    const QPointer<QuickAnnotateCoordinator> self(this);
    presenter_.onDisplaysChanged = [self] {
        if (self)
            self->displaysDidChange();
    };
}

QuickAnnotateCoordinator::~QuickAnnotateCoordinator()
{
    // Cut off first, so that a display change can't reach a half-destroyed coordinator.
    presenter_.onDisplaysChanged = nullptr;
    if (session_) {
        // Replaced before the delete, so that a session ending on its way out doesn't run
        // sessionDidFinish() on an object being torn down. The session has no parent, so the
        // coordinator has to delete it.
        session_->onFinish = [](Session::End) {};
        delete session_;
    }
}

void QuickAnnotateCoordinator::setStarting(bool starting)
{
    if (starting == isStarting_)
        return;
    // Stored before the signal, so that a listener reading isStarting() gets the new value.
    isStarting_ = starting;
    Q_EMIT isStartingChanged();
}

void QuickAnnotateCoordinator::setSession(Session* session)
{
    // Both callers update capture_ only after this returns, so a listener of sessionChanged sees
    // the new session() but not yet the capture() that goes with it.
    session_ = session;
    Q_EMIT sessionChanged();
}

void QuickAnnotateCoordinator::bringPanelToFront()
{
    if (session_ && presenter_.hasPanel())
        presenter_.bringToFront();
}

void QuickAnnotateCoordinator::start(ScreenshotDestination destination,
                                     std::function<void(QuickAnnotateStart)> done)
{
    // A second start never replaces running work. With a session up, its panel comes forward;
    // while a capture is still pending there is no panel to raise, so the caller only hears busy.
    if (session_) {
        bringPanelToFront();
        done(QuickAnnotateStart::of(QuickAnnotateStart::Kind::busy));
        return;
    }
    if (isStarting_) {
        done(QuickAnnotateStart::of(QuickAnnotateStart::Kind::busy));
        return;
    }
    // Set before the request, so that even a capture answering at once finds the flag up and
    // finishStart() can lower it.
    setStarting(true);
    const QPointer<QuickAnnotateCoordinator> self(this);
    services_.captureInPlace(destination, [self, done = std::move(done)](InPlaceCaptureOutcome outcome) {
        if (self)
            self->finishStart(outcome, done);
    });
}

void QuickAnnotateCoordinator::finishStart(const InPlaceCaptureOutcome& outcome,
                                           const std::function<void(QuickAnnotateStart)>& done)
{
    using Kind = QuickAnnotateStart::Kind;
    // The flag falls before the caller hears the result, so the caller may start again from within
    // done, for example after a cancelled pick.
    auto answer = [this, &done](QuickAnnotateStart result) {
        setStarting(false);
        done(result);
    };
    switch (outcome.kind) {
    case InPlaceCaptureOutcome::Kind::failed:
        return answer(QuickAnnotateStart::failed(outcome.error));
    case InPlaceCaptureOutcome::Kind::standard:
        return answer(QuickAnnotateStart::standard(outcome.run));
    case InPlaceCaptureOutcome::Kind::busy:
        return answer(QuickAnnotateStart::of(Kind::busy));
    case InPlaceCaptureOutcome::Kind::cancelled:
        return answer(QuickAnnotateStart::of(Kind::cancelled));
    case InPlaceCaptureOutcome::Kind::window:
        return answer(QuickAnnotateStart::of(Kind::window));
    case InPlaceCaptureOutcome::Kind::captured:
        break;
    }

    const InPlaceCapture& capture = outcome.capture;
    // The session gets the picture of the whole display; the chosen area follows separately as a
    // rectangle in that picture's pixels. If the session refuses the area, nothing has been
    // presented yet, so it can be deleted directly, but the held selection must still be released
    // or it would stay on screen.
    auto* session = new Session(screen_(capture.display), capture.image, capture.capturedAt);
    if (!session->beginAnnotating(QRectF(capture.crop))) {
        delete session;
        services_.releaseSelection();
        return answer(QuickAnnotateStart::failed(ScreenshotError::captureFailed));
    }
    const QPointer<QuickAnnotateCoordinator> self(this);
    const QPointer<Session> weak(session);
    // Comparing with session_ keeps a late ending of an old session from taking down its
    // successor.
    session->onFinish = [self, weak](Session::End) {
        if (self && weak && self->session_ == weak)
            self->sessionDidFinish();
    };
    // Set while isStarting_ is still true, so isActive() has no gap between the capture and the
    // session.
    setSession(session);
    capture_ = capture;
    presenter_.present(*session, makeActions());
    // Only now: the frozen panel is up, so the held area never flickers away.
    services_.releaseSelection();
    answer(QuickAnnotateStart::of(Kind::annotating));
}

void QuickAnnotateCoordinator::sessionDidFinish()
{
    // Kept aside because the next line empties session_. Emptying it first makes queued actions
    // and late answers stop at their checks while the panel goes away.
    Session* finished = session_;
    setSession(nullptr);
    capture_.reset();
    presenter_.dismiss();
    // The view, a key handler or a wait may still be inside it.
    if (finished)
        finished->deleteLater();
}

InPlaceAnnotationActions QuickAnnotateCoordinator::makeActions()
{
    const QPointer<QuickAnnotateCoordinator> self(this);
    // Queued, so that the click or key handler has returned before an operation may end the
    // session and dismiss the panel under it. A queued call is dropped if the coordinator is
    // destroyed first.
    auto later = [self](void (QuickAnnotateCoordinator::*operation)()) {
        return [self, operation] {
            if (self)
                QMetaObject::invokeMethod(self, operation, Qt::QueuedConnection);
        };
    };
    // In quick annotation a copy always closes.
    return InPlaceAnnotationActions{later(&QuickAnnotateCoordinator::copy), later(&QuickAnnotateCoordinator::copy),
                                    later(&QuickAnnotateCoordinator::save),
                                    later(&QuickAnnotateCoordinator::copyText),
                                    later(&QuickAnnotateCoordinator::openFullEditor)};
}

void QuickAnnotateCoordinator::copy()
{
    const QPointer<Session> session = session_;
    if (!session || !capture_ || !services_.clipboard)
        return;
    std::optional<Session::Export> exported = session->exportImage();
    if (!exported)
        return;
    // Copied because capture_ may be reset before the clipboard answers.
    const InPlaceCapture capture = *capture_;
    const QPointer<QuickAnnotateCoordinator> self(this);
    services_.clipboard->copyClip(
        ClipPayload::image(exported->png, QStringLiteral("image/png")), capture.capturedAt,
        [self, session, snapshot = exported->snapshot, capture](bool copied) {
            if (!self || !session || self->session_ != session)
                return;
            if (!copied) {
                session->markExported(std::nullopt, ScreenshotDelivery{false, std::nullopt}.message());
                return;
            }
            // The snapshot names the marks that were in the copied picture, not those present now:
            // with two marks copied and a third drawn during the wait, the third still counts as
            // unexported. This has to precede finishAfterExport(), which asks for exactly that.
            session->markExported(snapshot, copiedStatus);
            self->recordCapture(capture);
            self->finishAfterExport(*session, copiedStatus);
        });
}

void QuickAnnotateCoordinator::finishAfterExport(Session& session, const QString& status)
{
    // The dialog belongs to the panel: ending now would take it away.
    if (isSaving_)
        return;
    if (session.editor() && session.editor()->hasUnexportedChanges()) {
        session.markExported(std::nullopt, status + QLatin1Char(' ') + AnnotationEditorCoordinator::newerMarksNote);
        return;
    }
    session.finish(Session::End::done);
}

void QuickAnnotateCoordinator::save()
{
    if (isSaving_)
        return;
    const QPointer<Session> session = session_;
    if (!session || !capture_ || !services_.saver)
        return;
    std::optional<Session::Export> exported = session->exportImage();
    if (!exported)
        return;
    // Raised only once there is a picture to save, since an early return after it would block
    // later saves and keep finished copies from closing the session.
    isSaving_ = true;
    const InPlaceCapture capture = *capture_;
    const QPointer<QuickAnnotateCoordinator> self(this);
    const ScreenshotSaveLocation location =
        services_.saveLocation ? services_.saveLocation() : ScreenshotSaveLocation::askEachTime;
    services_.saver->save(
        exported->png, capture.capturedAt, location, QString(),
        [self, session, snapshot = exported->snapshot, capture](ScreenshotSaveResult result) {
            if (!self)
                return;
            if (!session || self->session_ != session) {
                // The flag belongs to the coordinator, not the session, so it is lowered even when
                // the session is gone; otherwise the next session could never save.
                self->isSaving_ = false;
                return;
            }
            // The save dialog may have taken the keyboard.
            if (self->presenter_.hasPanel())
                self->presenter_.bringToFront();
            const QString text = ScreenshotDelivery{std::nullopt, result}.message();
            // Lowered before finishAfterExport(), which returns early while it is set and would
            // leave the panel open after a successful save.
            self->isSaving_ = false;
            if (result.kind == ScreenshotSaveResult::Kind::saved) {
                session->markExported(snapshot, text);
                self->recordCapture(capture);
                self->finishAfterExport(*session, text);
            } else {
                session->markExported(std::nullopt, text);
            }
        },
        // The dialog belongs to the panel, so it stacks above it; the panel
        // keeps its place meanwhile.
        presenter_.dialogParent());
}

void QuickAnnotateCoordinator::copyText()
{
    const QPointer<Session> session = session_;
    if (!session || !capture_ || !session->editor() || !services_.copyRecognizedText)
        return;
    AnnotationEditor& editor = *session->editor();
    // Comes before the snapshot, so that a label still being typed is part of the picture that
    // gets read.
    editor.endTextEditing();
    const AnnotationEditor::Snapshot snapshot = editor.currentSnapshot();
    const QImage flat = renderAnnotatedImage(editor.image(), snapshot.annotations, snapshot.crop);
    if (flat.isNull())
        return;
    const bool unexported = hasUnexportedMarks();
    const QPointer<QuickAnnotateCoordinator> self(this);
    services_.copyRecognizedText(flat, capture_->capturedAt,
                                 [self, session, unexported](Result<QString, ScreenshotError> result) {
                                     if (!self || !session || self->session_ != session)
                                         return;
                                     if (!result) {
                                         session->markExported(std::nullopt, screenshotErrorMessage(result.error()));
                                     } else if (unexported) {
                                         // Copying text exports no marks, so no snapshot is passed
                                         // and the session stays open for them. Without such marks
                                         // it ends.
                                         session->markExported(std::nullopt, textCopiedMarksKeptStatus);
                                     } else {
                                         session->finish(Session::End::done);
                                         self->onTextCopied(*result);
                                     }
                                 });
}

void QuickAnnotateCoordinator::openFullEditor()
{
    // A button press and a display change can each queue this; the second call stops here while
    // the first is waiting.
    if (isHandingOff_)
        return;
    const QPointer<Session> session = session_;
    if (!session || !capture_ || !session->editor())
        return;
    isHandingOff_ = true;
    // The full editor asks about its own marks first; that question must
    // not sit behind the panel.
    if (fullEditor_.editor() && fullEditor_.editor()->hasUnexportedChanges())
        presenter_.orderOut();

    const InPlaceCapture capture = *capture_;
    const AnnotationSource source{capture.id, capture.image, session->scale(), capture.capturedAt};
    const QPointer<QuickAnnotateCoordinator> self(this);
    fullEditor_.open(
        source,
        [session]() -> std::optional<AnnotationEditor::Document> {
            if (!session)
                return std::nullopt;
            std::optional<AnnotationHandoff> handoff = session->handOff();
            if (!handoff)
                return std::nullopt;
            return std::move(handoff->document);
        },
        [self, session, capture](AnnotationEditorCoordinator::OpenResult result) {
            if (!self)
                return;
            if (result == AnnotationEditorCoordinator::OpenResult::opened)
                self->recordCapture(capture);
            else if (session && self->session_ == session)
                self->presenter_.bringToFront();
            self->isHandingOff_ = false;
        });
}

void QuickAnnotateCoordinator::recordCapture(const InPlaceCapture& capture)
{
    // Copying and then saving the same capture reports it once. What is reported is the chosen
    // area without marks.
    if (recordedID_ == capture.id)
        return;
    // Clipped because copy() fills whatever lies outside the image with blank pixels. In a 1920 ×
    // 1080 picture, a crop at x 1900 that is 200 wide keeps 20 columns.
    const QRect area = capture.crop.intersected(capture.image.rect());
    if (capture.image.isNull() || area.isEmpty())
        return;
    const QImage cropped = capture.image.copy(area);
    // Noted before the encoding, so that a second call during the wait is stopped too.
    recordedID_ = capture.id;
    if (!services_.encodePNG)
        return;
    const QPointer<QuickAnnotateCoordinator> self(this);
    services_.encodePNG(cropped, capture.scale, this, [self, cropped, capture](std::optional<QByteArray> png) {
        if (!self || !png)
            return;
        self->onCaptured(
            CapturedScreenshot{capture.id, CaptureMode::area, cropped, *png, capture.scale, capture.capturedAt});
    });
}

void QuickAnnotateCoordinator::displaysDidChange()
{
    if (!session_ || session_->phase().kind == Session::Phase::Kind::finished || !services_.displays)
        return;
    const CaptureDisplay& covered = session_->screen().display;
    for (const CaptureDisplay& display : services_.displays()) {
        // A change on another display leaves the session alone. The same display going from scale
        // 1 to 1.25 fails the match, even with its id and frame unchanged.
        if (display.id == covered.id && display.frame == covered.frame && display.scale == covered.scale)
            return;
    }
    // The frozen picture no longer matches the screen: the marks move to
    // the full editor.
    QMetaObject::invokeMethod(this, &QuickAnnotateCoordinator::openFullEditor, Qt::QueuedConnection);
}

bool QuickAnnotateCoordinator::hasUnexportedMarks() const
{
    return session_ && session_->editor() && session_->editor()->hasUnexportedChanges();
}

void QuickAnnotateCoordinator::confirmDiscardBeforeQuit(DiscardAnswer answer)
{
    // With nothing to lose, the answer comes at once, before this returns.
    if (!hasUnexportedMarks()) {
        answer(true);
        return;
    }
    // The question appears at the full editor's window and must not sit behind the panel. The
    // panel returns only if the user keeps the marks.
    presenter_.orderOut();
    const QPointer<QuickAnnotateCoordinator> self(this);
    fullEditor_.window().confirmDiscard(DiscardReason::quit, [self, answer = std::move(answer)](bool discard) {
        if (!discard && self)
            self->presenter_.bringToFront();
        // Called even when the coordinator is gone, so that the quit isn't left waiting for an
        // answer.
        answer(discard);
    });
}

} // namespace pindle
