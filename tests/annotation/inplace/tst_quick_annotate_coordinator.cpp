/*
 * Runs the quick annotation coordinator against fakes and checks how a session starts, exports,
 * hands over and ends. The Fixture keeps each callback the coordinator passes to a service, so a
 * test decides when, and with what, a capture, copy, save, recognition or encoding answers. That
 * makes the time in between testable: marks drawn, a second operation started or the session
 * closed before the answer comes. A usual run goes from start() through a captured area to a
 * session shown in the panel, then through an export that ends it and lets the capture be
 * recorded. The full editor is a real coordinator with fakes of its own, so a hand-over can be
 * followed to its end.
 */
#include "annotation/inplace/quick_annotate_coordinator.h"
#include "platform/user_defaults.h"
#include "screenshots/bookmarked_screenshot_folder.h"
#include "settings/app_settings.h"
#include "support/annotation_fakes.h"
#include "support/annotation_fixtures.h"

#include <QtTest>

using namespace pindle;
using namespace pindle::test;
using Start = QuickAnnotateStart;
using End = InPlaceAnnotationSession::End;

namespace {

// Stands in for the panel and records what is asked of it. No window is made: shown follows
// present() and dismiss(), and the counters tell how often each request came.
struct FakePanel final : InPlaceAnnotationPresenting
{
    QStringList log; // what happened, in order, with the service's steps
    int presents = 0, dismisses = 0, fronts = 0, orderOuts = 0;
    bool shown = false;
    InPlaceAnnotationActions actions;

    void present(InPlaceAnnotationSession&, const InPlaceAnnotationActions& a) override
    {
        ++presents;
        shown = true;
        // Keeps the actions the coordinator supplies, so a test can call one as a toolbar button
        // would.
        actions = a;
        // The fixture writes "release" to the same list when the selection is let go, which fixes
        // the order of the two steps.
        log << QStringLiteral("present");
    }
    void dismiss() override
    {
        ++dismisses;
        shown = false;
    }
    bool hasPanel() const override { return shown; }
    void bringToFront() override { ++fronts; }
    void orderOut() override { ++orderOuts; }
    // Dialogs belong to the panel's window; its address is all that counts.
    QWidget* window = reinterpret_cast<QWidget*>(quintptr(0x1000));
    // Gives a parent while the panel is shown and null afterwards, so a dialog opened too late
    // would be noticed by its missing parent.
    QWidget* dialogParent() const override { return shown ? window : nullptr; }
};

CaptureDisplay display()
{
    // 400 × 300 points at scale 2, which is why the captures below carry a picture of 800 × 600
    // pixels.
    return CaptureDisplay{3, DesktopRect{0, 0, 400, 300}, 2, QStringLiteral("Screen")};
}

// Each call makes a new id and so counts as another capture. A test about the same capture must
// keep the value and pass it again. The crop is in picture pixels: 300 × 200 of the 800 × 600.
InPlaceCapture capture(QRect crop = {100, 100, 300, 200})
{
    return InPlaceCapture{QUuid::createUuid(), display(), plainImage(800, 600), 2, crop,
                          QDateTime(QDate(2026, 3, 4), QTime(9, 5, 7))};
}

// Builds a coordinator with held-back services. The lambdas capture this, so a Fixture has to stay
// where it was made. The coordinator is the last member and so the first destroyed, before the
// services, panel and full editor it refers to.
struct Fixture
{
    InMemoryDefaults defaults;
    AppSettings settings{defaults};
    BookmarkedScreenshotFolder folder{settings};
    // The full editor, with its own window, clipboard and saver.
    FakeWindowPresenter editorWindow;
    FakeClipboardWriter editorClipboard;
    FakeSaver editorSaver{folder};
    AnnotationEditorCoordinator fullEditor{editorClipboard, editorSaver,
                                           [] { return ScreenshotSaveLocation::folder; }, editorWindow};
    // Quick annotation's own.
    FakeClipboardWriter clipboard;
    FakeSaver saver{folder};
    FakePanel panel;
    // Answers still owed, oldest first. A test takes one out and calls it, and the size of a list
    // tells how many requests are open.
    QList<std::function<void(InPlaceCaptureOutcome)>> captures;
    QList<std::function<void(Result<QString, ScreenshotError>)>> recognitions;
    QList<std::function<void(std::optional<QByteArray>)>> encodings;
    // Read anew each time the coordinator asks, so a test can change the list to act out a new
    // arrangement of displays.
    QList<CaptureDisplay> displays{display()};
    QList<CapturedScreenshot> recorded;
    QStringList texts;
    QList<Start> starts;
    std::unique_ptr<QuickAnnotateCoordinator> coordinator;

    Fixture()
    {
        QuickAnnotateServices s;
        // Just stores the callback. Until a test calls it the coordinator remains in its starting
        // state.
        s.captureInPlace = [this](ScreenshotDestination, std::function<void(InPlaceCaptureOutcome)> done) {
            captures << std::move(done);
        };
        s.copyRecognizedText = [this](const QImage&, const QDateTime&,
                                      std::function<void(Result<QString, ScreenshotError>)> done) {
            recognitions << std::move(done);
        };
        s.releaseSelection = [this] { panel.log << QStringLiteral("release"); };
        s.displays = [this] { return displays; };
        // Differs on purpose from the full editor's, which answers with the folder, so the save
        // test can tell whose setting was used.
        s.saveLocation = [] { return ScreenshotSaveLocation::askEachTime; };
        s.clipboard = &clipboard;
        s.saver = &saver;
        // Encoding is asked for when a capture is to be recorded, so an empty list of encodings
        // serves below as proof that nothing is being recorded.
        s.encodePNG = [this](const QImage&, double, QObject*, std::function<void(std::optional<QByteArray>)> done) {
            encodings << std::move(done);
        };
        // The full editor and the panel are passed from the fixture, so the test sees the same
        // objects as the coordinator. The screen gets no safe area at the top.
        coordinator = std::make_unique<QuickAnnotateCoordinator>(
            std::move(s), fullEditor, panel, [](const CaptureDisplay& d) { return InPlaceScreen{d, 0}; });
        coordinator->onCaptured = [this](const CapturedScreenshot& shot) { recorded << shot; };
        coordinator->onTextCopied = [this](const QString& text) { texts << text; };
    }

    // Adds the result to starts when it comes: at once for a refusal, otherwise after the capture
    // has answered.
    void start() { coordinator->start(ScreenshotDestination::copy, [this](Start r) { starts << r; }); }
    InPlaceAnnotationSession* open(const InPlaceCapture& c = capture())
    {
        // Needs a coordinator with no run or session in progress. If it is busy, start() asks for
        // no capture, and takeFirst() would be called on an empty list.
        start();
        captures.takeFirst()(InPlaceCaptureOutcome::captured(c));
        return coordinator->session();
    }
    void mark()
    {
        // From (150, 150) to (250, 250), well inside the default crop of 100 to 400 by 100 to 300,
        // so the drag leaves a mark.
        drag(*coordinator->session()->editor(), {150, 150}, {250, 250});
    }
    void encode(bool ok = true)
    {
        // Answers the oldest encoding, which must exist. The bytes are no real PNG; nothing here
        // decodes them. With false the encoder reports failure by giving no data.
        encodings.takeFirst()(ok ? std::optional<QByteArray>("png") : std::nullopt);
    }
};

} // namespace

// Needed for types used as columns in the test tables. The macro has to stand outside any
// namespace and before the first addColumn that uses the type.
Q_DECLARE_METATYPE(InPlaceCaptureOutcome)
Q_DECLARE_METATYPE(QuickAnnotateStart)
Q_DECLARE_METATYPE(ScreenshotSaveResult)
Q_DECLARE_METATYPE(std::optional<bool>)

class TestQuickAnnotateCoordinator : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void startOutcomes_data()
    {
        QTest::addColumn<InPlaceCaptureOutcome>("outcome");
        QTest::addColumn<QuickAnnotateStart>("expected");
        QTest::addColumn<QStringList>("log");
        // A finished ordinary run. The coordinator is expected to pass it on unchanged in its own
        // result and to open no session.
        const ScreenshotRunOutcome run = ScreenshotRunOutcome::captured(
            CapturedScreenshot{QUuid::createUuid(), CaptureMode::display, plainImage(4, 4), "png", 1, {}},
            ScreenshotDelivery{true, std::nullopt});
        QTest::newRow("failed") << InPlaceCaptureOutcome::failed(ScreenshotError::displaysChanged)
                                << Start::failed(ScreenshotError::displaysChanged) << QStringList();
        QTest::newRow("whole display") << InPlaceCaptureOutcome::standard(run) << Start::standard(run)
                                       << QStringList();
        QTest::newRow("service busy") << InPlaceCaptureOutcome::busy() << Start::of(Start::Kind::busy)
                                      << QStringList();
        QTest::newRow("cancelled") << InPlaceCaptureOutcome::cancelled() << Start::of(Start::Kind::cancelled)
                                   << QStringList();
        QTest::newRow("window") << InPlaceCaptureOutcome::window() << Start::of(Start::Kind::window)
                                << QStringList();
        // An area of 3 × 3 pixels is refused as a failed capture. The panel is never presented,
        // yet the selection must still be released, or it would stay on screen.
        QTest::newRow("3 × 3 pixels") << InPlaceCaptureOutcome::captured(capture(QRect(10, 10, 3, 3)))
                                      << Start::failed(ScreenshotError::captureFailed) << QStringList{"release"};
        // The panel is presented first and the selection released after it, so the one covers the
        // screen before the other goes.
        QTest::newRow("an area") << InPlaceCaptureOutcome::captured(capture()) << Start::of(Start::Kind::annotating)
                                 << QStringList{"present", "release"};
    }
    void startOutcomes()
    {
        QFETCH(InPlaceCaptureOutcome, outcome);
        QFETCH(QuickAnnotateStart, expected);
        QFETCH(QStringList, log);
        Fixture f;
        // Set up before start() to see both changes, to true and back to false. A count of 2 also
        // rules out any flicker in between.
        QSignalSpy starting(f.coordinator.get(), &QuickAnnotateCoordinator::isStartingChanged);
        f.start();
        QVERIFY(f.coordinator->isStarting());
        QVERIFY(f.coordinator->isActive());
        f.captures.takeFirst()(outcome);
        // Comparing the whole list proves that the caller was answered exactly once.
        QCOMPARE(f.starts, QList{expected});
        QVERIFY(!f.coordinator->isStarting());
        QCOMPARE(starting.count(), 2);
        QCOMPARE(f.panel.log, log);
        const bool annotating = expected.kind == Start::Kind::annotating;
        QCOMPARE(f.coordinator->session() != nullptr, annotating);
        QCOMPARE(f.coordinator->capture().has_value(), annotating);
        if (annotating) {
            QVERIFY(f.coordinator->session()->isAnnotating());
            // The crop chosen during the capture becomes the editor's crop with the same numbers.
            QCOMPARE(f.coordinator->session()->editor()->crop(), QRectF(100, 100, 300, 200));
        }
    }

    void secondStartIsBusy()
    {
        Fixture f;
        f.start();
        f.start();
        // The refusal comes at once, while the first caller still waits. One open capture shows
        // that no second one was asked for.
        QCOMPARE(f.starts, QList{Start::of(Start::Kind::busy)});
        QCOMPARE(f.captures.size(), 1);
        QVERIFY(f.coordinator->isStarting());

        f.captures.takeFirst()(InPlaceCaptureOutcome::captured(capture()));
        InPlaceAnnotationSession* session = f.coordinator->session();
        f.start();
        QCOMPARE(f.starts.last(), Start::of(Start::Kind::busy));
        // With a session open, a new start is still refused, but the panel comes to the front so
        // the user sees what is in the way. The earlier refusal, during the capture, had no panel
        // to raise.
        QCOMPARE(f.panel.fronts, 1);
        QVERIFY(f.captures.isEmpty());
        QCOMPARE(f.coordinator->session(), session);
    }

    void endingTheSessionClosesThePanel()
    {
        Fixture f;
        // A QPointer turns null when its object is deleted, which the check after the deferred
        // deletes relies on.
        QPointer<InPlaceAnnotationSession> session = f.open();
        // Without marks there is nothing to lose, so the first request closes the session.
        QVERIFY(session->requestClose());
        QVERIFY(!f.coordinator->session());
        QVERIFY(!f.coordinator->capture());
        QCOMPARE(f.panel.dismisses, 1);
        // The session is deleted later, not while it is still reporting its end. Delivering the
        // deferred deletes here shows that it does go and is not leaked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!session);
        // A new run may start.
        f.start();
        QCOMPARE(f.captures.size(), 1);
    }

    void copy()
    {
        Fixture f;
        const InPlaceCapture shot = capture();
        InPlaceAnnotationSession* session = f.open(shot);
        f.mark();
        // Through the toolbar's action: it returns at once.
        f.panel.actions.copyAndClose();
        QVERIFY(f.clipboard.payloads.isEmpty());
        // The action posted its work instead of doing it inside the button's call; running the
        // event loop once lets it reach the clipboard.
        QCoreApplication::processEvents();
        QCOMPARE(f.clipboard.payloads.size(), 1);
        // The picture is cut to the crop, 300 × 200 pixels, and not the full 800 × 600.
        QCOMPARE(QImage::fromData(f.clipboard.payloads[0].imageData(), "PNG").size(), QSize(300, 200));

        // A failed copy keeps the session, tells the user and records nothing, so the copy can be
        // tried again.
        f.clipboard.finish(false);
        QCOMPARE(session->status(), std::optional(QStringLiteral("I couldn't copy it — try Copy again.")));
        QCOMPARE(f.coordinator->session(), session);
        QVERIFY(f.encodings.isEmpty());

        // Called directly, the copy reaches the clipboard without a turn of the event loop, so the
        // answer can follow on the next line.
        f.coordinator->copy();
        f.clipboard.finish(true);
        // The session has ended here, but its deletion is deferred, so the plain pointer may still
        // be read until those events are delivered.
        QCOMPARE(session->status(), std::optional(QuickAnnotateCoordinator::copiedStatus));
        QVERIFY(session->phase() == InPlaceAnnotationSession::Phase::finished(End::done));
        QVERIFY(!f.coordinator->session());
        QCOMPARE(f.panel.dismisses, 1);
        // Encoding for the record goes on after the panel has closed. The capture is passed on
        // when the data arrives, under its first id and with the cropped picture.
        f.encode();
        QCOMPARE(f.recorded.size(), 1);
        QCOMPARE(f.recorded[0].id, shot.id);
        QCOMPARE(f.recorded[0].mode, CaptureMode::area);
        QCOMPARE(f.recorded[0].image.size(), QSize(300, 200));
        QCOMPARE(f.recorded[0].scale, 2.0);
    }

    // Each wait may outlive its session: the answer then touches nothing.
    void sessionEndedDuringEachWait_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("copy") << "copy";
        QTest::newRow("save") << "save";
        QTest::newRow("copy text") << "copyText";
        QTest::newRow("open in the full editor") << "openFullEditor";
    }
    void sessionEndedDuringEachWait()
    {
        QFETCH(QString, operation);
        Fixture f;
        if (operation == "openFullEditor") {
            // The full editor holds marks of its own: it asks first.
            f.fullEditor.open(AnnotationSource{QUuid::createUuid(), plainImage(100, 100), 1, {}}, {});
            // Marks in the full editor make it ask before it takes another picture. Without them
            // the hand-over would finish at once and leave no wait to test.
            f.fullEditor.editor()->setAnnotations({rectangleMark(QRectF(5, 5, 20, 20))});
        }
        InPlaceAnnotationSession* first = f.open();
        if (operation == "copy")
            f.coordinator->copy();
        else if (operation == "save")
            f.coordinator->save();
        else if (operation == "copyText")
            f.coordinator->copyText();
        else
            f.coordinator->openFullEditor();
        // Taken before the session ends, to compare with the count after the late answer.
        const int fronts = f.panel.fronts;
        QVERIFY(first->requestClose());
        // Really deletes the first session, so an answer that still reached for it would be using
        // an object that is gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // A new session over another capture meanwhile.
        InPlaceAnnotationSession* second = f.open();
        if (operation == "copy")
            f.clipboard.finish(true);
        else if (operation == "save")
            f.saver.finish(ScreenshotSaveResult::saved(QStringLiteral("/tmp/x.png")));
        else if (operation == "copyText")
            f.recognitions.takeFirst()(QStringLiteral("hello"));
        else
            f.editorWindow.answer(true); // discard the editor's marks: it asks for the document
        QCOMPARE(f.coordinator->session(), second);
        QVERIFY(second->isAnnotating());
        QVERIFY(!second->status());
        QVERIFY(f.encodings.isEmpty());
        QVERIFY(f.texts.isEmpty());
        // The busy flags have to be cleared as well, or the new session could no longer save or be
        // handed over.
        QVERIFY(!f.coordinator->isSaving());
        QVERIFY(!f.coordinator->isHandingOff());
        // Nothing brought forward for a session that is not the one asked for.
        QCOMPARE(f.panel.fronts, fronts);
    }

    void save_data()
    {
        QTest::addColumn<ScreenshotSaveResult>("result");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("closes");
        // The status names the file without its folder: "/home/u/Screenshot 1.png" is shown as
        // “Screenshot 1.png”.
        QTest::newRow("saved") << ScreenshotSaveResult::saved(QStringLiteral("/home/u/Screenshot 1.png"))
                               << QStringLiteral("Saved as “Screenshot 1.png”.") << true;
        QTest::newRow("cancelled") << ScreenshotSaveResult::cancelled() << QStringLiteral("Not saved.") << false;
        QTest::newRow("disk full") << ScreenshotSaveResult::failure(ScreenshotSaveError::diskFull)
                                   << QStringLiteral("There isn't enough disk space to save it.") << false;
    }
    void save()
    {
        QFETCH(ScreenshotSaveResult, result);
        QFETCH(QString, status);
        QFETCH(bool, closes);
        Fixture f;
        InPlaceAnnotationSession* session = f.open();
        f.mark();
        f.coordinator->save();
        // A second save while the first waits for its answer is ignored, as the single pending
        // request shows.
        f.coordinator->save();
        QCOMPARE(f.saver.pending.size(), 1);
        QCOMPARE(f.saver.suffixes, QList{QString()});
        // Proves that the location comes from quick annotation's own services and not from the
        // full editor, which would give the folder.
        QCOMPARE(f.saver.locations, QList{ScreenshotSaveLocation::askEachTime});
        // The dialog belongs to the panel, so it stacks above it.
        QCOMPARE(f.saver.parents, QList<QWidget*>{f.panel.window});
        QVERIFY(f.coordinator->isSaving());
        f.saver.finish(result);
        QVERIFY(!f.coordinator->isSaving());
        QCOMPARE(session->status(), std::optional(status));
        // The dialog may have taken the keyboard: the panel is in front again.
        QCOMPARE(f.panel.fronts, 1);
        QCOMPARE(f.coordinator->session() == nullptr, closes);
        // Encoding is requested for a save that worked. After a cancelled or failed one the
        // capture is not recorded, and the mark still counts as unexported.
        QCOMPARE(f.encodings.size(), closes ? 1 : 0);
        if (!closes)
            QVERIFY(session->editor()->hasUnexportedChanges());
    }

    // A copy or a save ends the session only when it holds nothing newer
    // than what was copied or saved: marks drawn while the clipboard or the
    // non-modal save dialog was answering are kept, and the session says so.
    void marksAfterTheExport_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("meanwhile"); // "", "mark" or "copy" (while the save dialog is up)
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QString>("status");
        const QString copied = QuickAnnotateCoordinator::copiedStatus;
        const QString saved = QStringLiteral("Saved as “Screenshot 1.png”.");
        // The note about newer marks is added to the normal status after a space, so the user
        // learns both that the export worked and why the panel is still there.
        const QString newer = QStringLiteral(" ") + AnnotationEditorCoordinator::newerMarksNote;
        QTest::newRow("copy") << "copy" << "" << true << copied;
        QTest::newRow("copy, a mark drawn before it answers") << "copy" << "mark" << false << copied + newer;
        QTest::newRow("save") << "save" << "" << true << saved;
        QTest::newRow("save, a mark drawn while the dialog is up") << "save" << "mark" << false << saved + newer;
        // The copy covers the same mark as the save. By itself it would end the session, but with
        // the dialog open the end is left to the save.
        QTest::newRow("save, a copy while the dialog is up: the save still ends it")
            << "save" << "copy" << true << saved;
    }
    void marksAfterTheExport()
    {
        QFETCH(QString, operation);
        QFETCH(QString, meanwhile);
        QFETCH(bool, closes);
        QFETCH(QString, status);
        Fixture f;
        InPlaceAnnotationSession* session = f.open();
        f.mark();
        if (operation == "copy")
            f.coordinator->copy();
        else
            f.coordinator->save();
        if (meanwhile == "mark") {
            // Drawn after the export took its picture, inside the crop and clear of the first
            // mark, which ends at (250, 250).
            drag(*session->editor(), {300, 250}, {350, 280});
        } else if (meanwhile == "copy") {
            f.coordinator->copy();
            f.clipboard.finish(true);
            // Closing now would take the save dialog away with the panel.
            QCOMPARE(f.coordinator->session(), session);
            QCOMPARE(session->status(), std::optional(QuickAnnotateCoordinator::copiedStatus));
        }
        if (operation == "copy")
            f.clipboard.finish(true);
        else
            f.saver.finish(ScreenshotSaveResult::saved(QStringLiteral("/home/u/Screenshot 1.png")));
        QCOMPARE(session->status(), std::optional(status));
        QCOMPARE(f.coordinator->session() == nullptr, closes);
        if (closes)
            return;
        QVERIFY(session->isAnnotating());
        // Both marks are there: the exported one is not removed when the session goes on.
        QCOMPARE(session->editor()->annotations().size(), 2);
        // The newer mark is guarded as any unsaved one: Esc warns first.
        QVERIFY(!session->requestClose());
        QCOMPARE(f.coordinator->session(), session);
    }

    void copyText_data()
    {
        QTest::addColumn<bool>("marks");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("closes");
        QTest::newRow("no marks") << false << true << QString() << true;
        // The text is copied, but closing would lose the marks, so the session stays and says so
        // in its status. onTextCopied is not called in this case, as the comparison of texts below
        // expects.
        QTest::newRow("unexported marks") << true << true << QuickAnnotateCoordinator::textCopiedMarksKeptStatus
                                          << false;
        QTest::newRow("no text") << false << false
                                 << QStringLiteral("I couldn't find any text there. Nothing was copied.") << false;
    }
    void copyText()
    {
        QFETCH(bool, marks);
        QFETCH(bool, found);
        QFETCH(QString, status);
        QFETCH(bool, closes);
        Fixture f;
        InPlaceAnnotationSession* session = f.open();
        if (marks)
            f.mark();
        f.coordinator->copyText();
        // The answer is a value or an error in one type. An error of noTextFound becomes a message
        // in the session and leaves it open.
        f.recognitions.takeFirst()(found ? Result<QString, ScreenshotError>(QStringLiteral("hello"))
                                         : Result<QString, ScreenshotError>::failure(ScreenshotError::noTextFound));
        QCOMPARE(f.coordinator->session() == nullptr, closes);
        QCOMPARE(f.texts, closes ? QStringList{"hello"} : QStringList());
        // The status column is read just for the rows that stay open; for the closing one the text
        // reaches the fixture through onTextCopied.
        if (!closes)
            QCOMPARE(session->status(), std::optional(status));
        // Copying text never records the capture.
        QVERIFY(f.encodings.isEmpty());
    }

    void handOffOpensTheFullEditor()
    {
        Fixture f;
        const InPlaceCapture shot = capture();
        QPointer<InPlaceAnnotationSession> session = f.open(shot);
        f.mark();
        f.coordinator->openFullEditor();
        // The full editor was empty, so it takes the document over at once and asks nothing.
        QVERIFY(f.fullEditor.editor());
        QCOMPARE(f.fullEditor.editor()->annotations().size(), 1);
        // The undo history moves with the marks, so a mark made in the panel can still be undone
        // in the full editor.
        QCOMPARE(f.fullEditor.editor()->undoStack().size(), 1);
        QCOMPARE(f.fullEditor.editor()->crop(), QRectF(100, 100, 300, 200));
        QCOMPARE(f.fullEditor.source()->id, shot.id);
        // End::handedOff keeps this apart from a discard or a finished export. The session can be
        // read because its deletion is deferred.
        QVERIFY(session->phase() == InPlaceAnnotationSession::Phase::finished(End::handedOff));
        QVERIFY(!f.coordinator->session());
        QVERIFY(!f.coordinator->isHandingOff());
        // A hand-over records the capture too, just as a copy or a save does.
        QCOMPARE(f.encodings.size(), 1);
    }

    void handOffKeptBringsThePanelBack()
    {
        Fixture f;
        // The full editor holds marks of its own.
        f.fullEditor.open(AnnotationSource{QUuid::createUuid(), plainImage(100, 100), 1, {}}, {});
        f.fullEditor.editor()->setAnnotations({rectangleMark(QRectF(5, 5, 20, 20))});
        InPlaceAnnotationSession* session = f.open();
        f.mark();
        f.coordinator->openFullEditor();
        // The panel steps aside while the full editor asks, so it does not cover the question.
        QCOMPARE(f.panel.orderOuts, 1);
        QCOMPARE(f.editorWindow.asked, QList{DiscardReason::openAnother});
        f.coordinator->openFullEditor(); // once at a time
        QCOMPARE(f.editorWindow.asked.size(), 1);
        // The user keeps the marks in the full editor, so the hand-over is off: session and mark
        // stay as they were, the panel returns and the capture is not recorded.
        f.editorWindow.answer(false);
        QCOMPARE(f.coordinator->session(), session);
        QVERIFY(session->isAnnotating());
        QCOMPARE(session->editor()->annotations().size(), 1);
        QCOMPARE(f.panel.fronts, 1);
        QVERIFY(!f.coordinator->isHandingOff());
        QVERIFY(f.encodings.isEmpty());
    }

    void captureRecordedOnce()
    {
        Fixture f;
        const InPlaceCapture shot = capture();
        f.open(shot);
        f.coordinator->copy();
        f.clipboard.finish(true);
        // The encoding must succeed here, since the next part depends on this capture having been
        // passed on once.
        f.encode();
        // The same capture again (as a second session over it): not again.
        f.open(shot);
        // The session is new but the capture's id is the same, so the record has to be remembered
        // by the coordinator beyond the life of a session.
        f.coordinator->copy();
        f.clipboard.finish(true);
        QVERIFY(f.encodings.isEmpty());
        QCOMPARE(f.recorded.size(), 1);

        // One that cannot be encoded is never passed on, nor tried again.
        const InPlaceCapture other = capture();
        f.open(other);
        f.coordinator->copy();
        f.clipboard.finish(true);
        // The failure is remembered like a success: the next copy of the same capture asks for no
        // encoding, and the list of recorded shots stays at one.
        f.encode(false);
        f.open(other);
        f.coordinator->copy();
        f.clipboard.finish(true);
        QVERIFY(f.encodings.isEmpty());
        QCOMPARE(f.recorded.size(), 1);
    }

    void displayChangesHandTheMarksOver_data()
    {
        QTest::addColumn<QList<CaptureDisplay>>("displays");
        QTest::addColumn<bool>("handedOver");
        // The session's picture and positions fit the display as it was captured. Each row changes
        // one thing, the scale from 2 to 1, the x position from 0 to 400, or the display's
        // presence, and any of them is enough to move the marks out.
        CaptureDisplay rescaled = display();
        rescaled.scale = 1;
        CaptureDisplay moved = display();
        moved.frame.x = 400;
        QTest::newRow("unchanged") << QList{display()} << false;
        QTest::newRow("rescaled") << QList{rescaled} << true;
        QTest::newRow("moved") << QList{moved} << true;
        QTest::newRow("unplugged") << QList<CaptureDisplay>() << true;
    }
    void displayChangesHandTheMarksOver()
    {
        QFETCH(QList<CaptureDisplay>, displays);
        QFETCH(bool, handedOver);
        Fixture f;
        f.open();
        f.mark();
        // The list has to change before the panel reports it, since the coordinator looks up the
        // displays when it is told.
        f.displays = displays;
        f.panel.onDisplaysChanged();
        // Gives a hand-over that was posted to the event loop its turn before the result is
        // checked.
        QCoreApplication::processEvents();
        QCOMPARE(f.fullEditor.editor() != nullptr, handedOver);
        QCOMPARE(f.coordinator->session() == nullptr, handedOver);
    }

    void quit_data()
    {
        QTest::addColumn<bool>("marks");
        // An empty value means that no question is expected at all; false and true are the user's
        // answers to one.
        QTest::addColumn<std::optional<bool>>("discard");
        QTest::addColumn<bool>("mayQuit");
        QTest::newRow("no marks") << false << std::optional<bool>() << true;
        QTest::newRow("keep editing") << true << std::optional(false) << false;
        QTest::newRow("discard") << true << std::optional(true) << true;
    }
    void quit()
    {
        QFETCH(bool, marks);
        QFETCH(std::optional<bool>, discard);
        QFETCH(bool, mayQuit);
        Fixture f;
        f.open();
        if (marks)
            f.mark();
        std::optional<bool> answer;
        // Without marks the callback runs before this call returns. With marks it waits for the
        // answer to the question, which is why the test checks first that nothing has been
        // answered.
        f.coordinator->confirmDiscardBeforeQuit([&answer](bool yes) { answer = yes; });
        if (discard) {
            QVERIFY(!answer);
            QCOMPARE(f.panel.orderOuts, 1);
            // The question is put through the full editor's window presenter, with quitting as its
            // reason, while the panel is out of the way.
            QCOMPARE(f.editorWindow.asked, QList{DiscardReason::quit});
            f.editorWindow.answer(*discard);
        }
        QCOMPARE(answer, std::optional(mayQuit));
        // An empty optional does not equal one holding false, so the panel is expected back in
        // front for "keep editing" alone.
        QCOMPARE(f.panel.fronts, discard == std::optional(false) ? 1 : 0);
        QVERIFY(f.coordinator->session()); // the quit itself ends it
    }
};


QTEST_MAIN(TestQuickAnnotateCoordinator)
#include "tst_quick_annotate_coordinator.moc"
