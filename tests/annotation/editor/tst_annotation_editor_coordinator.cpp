/*
 * Drives the annotation editor's coordinator through opening, copying, saving, closing and
 * quitting, with fakes for the window, clipboard and saver. A question, a copy or a save doesn't
 * finish by itself: a test starts it, may change the editor meanwhile, and then calls answer() or
 * finish() to let it end. What ties these slots together is the exported baseline, which a
 * successful copy or save moves and which decides whether marks would be lost. The last slots
 * check the editor window's rectangle and its title, the title with the real window controller.
 */
#include "annotation/editor/annotation_editor_coordinator.h"
#include "annotation/editor/annotation_window_controller.h"
#include "platform/user_defaults.h"
#include "screenshots/bookmarked_screenshot_folder.h"
#include "settings/app_settings.h"
#include "support/annotation_fakes.h"
#include "support/annotation_fixtures.h"

#include <QBuffer>
#include <QtTest>

using namespace pindle;
using namespace pindle::test;
using Result = AnnotationEditorCoordinator::OpenResult;

namespace {

// Members are built from top to bottom and destroyed in reverse, and later ones are given earlier
// ones. The coordinator has to stay below the clipboard, saver and window that it uses.
struct Fixture
{
    InMemoryDefaults defaults;
    AppSettings settings{defaults};
    BookmarkedScreenshotFolder folder{settings};
    FakeWindowPresenter window;
    FakeClipboardWriter clipboard;
    FakeSaver saver{folder};
    AnnotationEditorCoordinator coordinator{clipboard, saver, [] { return ScreenshotSaveLocation::folder; }, window};
    QList<Result> results;

    // Each call makes a new id, so two calls are two screenshots; the same one is opened again
    // only by passing the same object. The fixed time fixes the file name expected in save().
    static AnnotationSource source(int width = 200, int height = 100)
    {
        return AnnotationSource{QUuid::createUuid(), plainImage(width, height), 2,
                                QDateTime(QDate(2026, 3, 4), QTime(9, 5, 7))};
    }

    // The result can arrive long after this returns: when a discard question comes up, it is added
    // only once the window has answered. Until then results.last() is the result before it.
    void open(const AnnotationSource& source, AnnotationEditorCoordinator::MakeDocument make = {})
    {
        coordinator.open(source, std::move(make), [this](Result r) { results << r; });
    }

    void mark()
    {
        coordinator.editor()->setAnnotations(
            coordinator.editor()->annotations() + QList<Annotation>{rectangleMark(QRectF(10, 10, 30, 30))});
    }
};

} // namespace

class TestAnnotationEditorCoordinator : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void openResults()
    {
        Fixture f;
        const AnnotationSource first = Fixture::source();
        f.open(first);
        QCOMPARE(f.results.last(), Result::opened);
        QCOMPARE(f.window.shows, 1);
        f.mark();
        AnnotationEditor* editor = f.coordinator.editor();

        // The same screenshot again: focused, nothing rebuilt or asked.
        bool made = false;
        f.open(first, [&made] {
            made = true;
            return std::optional<AnnotationEditor::Document>();
        });
        QCOMPARE(f.results.last(), Result::focused);
        QVERIFY(!made);
        QCOMPARE(f.coordinator.editor(), editor);

        // Another one with unexported marks asks; keep editing keeps it.
        const AnnotationSource second = Fixture::source();
        f.open(second);
        QCOMPARE(f.window.asked, QList{DiscardReason::openAnother});
        QVERIFY(f.coordinator.isConfirming());
        // While the question about the second screenshot is open, a third is turned away at once.
        // The window is raised, and the pending question is still the one that answer() settles.
        f.open(Fixture::source());
        QCOMPARE(f.results.last(), Result::busy);
        QCOMPARE(f.window.raises, 1);
        f.window.answer(false);
        QCOMPARE(f.results.last(), Result::kept);
        QCOMPARE(f.coordinator.source()->id, first.id);

        // A hand-off whose document is gone keeps the open editor, also
        // after the user agreed to discard.
        f.open(second, [] { return std::optional<AnnotationEditor::Document>(); });
        // The old editor may be let go only once the new document is in hand; otherwise the user
        // would end up with neither.
        f.window.answer(true);
        QCOMPARE(f.results.last(), Result::kept);
        QCOMPARE(f.coordinator.editor(), editor);

        f.open(second);
        f.window.answer(true);
        QCOMPARE(f.results.last(), Result::opened);
        QCOMPARE(f.coordinator.source()->id, second.id);
        QVERIFY(f.coordinator.editor()->annotations().isEmpty());
    }

    void focusedRestoresAMinimisedWindow()
    {
        Fixture f;
        const AnnotationSource source = Fixture::source();
        f.open(source);
        f.window.visible = false; // minimised
        f.open(source);
        QCOMPARE(f.results.last(), Result::focused);
        // Bringing a minimised window to the front doesn't make it visible again, so it has to be
        // restored as well.
        QCOMPARE(f.window.restores, 1);
        QCOMPARE(f.window.fronts, 1);
    }

    void copyRecordsTheBaselineTakenBeforeTheWait()
    {
        Fixture f;
        f.open(Fixture::source(200, 100));
        f.mark();
        bool copied = false;
        // The fake clipboard holds the write open until finish(), which leaves room for the second
        // mark.
        f.coordinator.copy([&copied](bool ok) { copied = ok; });
        // A mark drawn while the clipboard is written is not in the copy.
        f.mark();
        f.clipboard.finish(true);
        QVERIFY(copied);
        QCOMPARE(*f.coordinator.status(), QStringLiteral("✓ Copied. Press Ctrl+V to paste it."));
        QVERIFY(f.coordinator.editor()->hasUnexportedChanges());
        // The baseline holds the one mark that is in the copied picture, while the editor has two.
        // Taken after the wait, it would count the second mark as copied and let it be discarded
        // unasked.
        QCOMPARE(f.coordinator.editor()->exported().annotations.size(), 1);

        const ClipPayload& payload = f.clipboard.payloads.first();
        QCOMPARE(payload.imageType(), QStringLiteral("image/png"));
        const QImage png = QImage::fromData(payload.imageData(), "PNG");
        // The scale of 2 leaves the pixels alone and goes only into the resolution: 144 / 0.0254 =
        // 5669.29, rounded to 5669 pixels per metre.
        QCOMPARE(png.size(), QSize(200, 100));
        // 72 dpi × the capture's scale of 2.
        QCOMPARE(png.dotsPerMeterX(), int(std::round(144 / 0.0254)));
    }

    void failedCopyTellsOnlyItsScreenshot()
    {
        Fixture f;
        f.open(Fixture::source());
        f.mark();
        f.coordinator.copy();
        f.clipboard.finish(false);
        QCOMPARE(*f.coordinator.status(), QStringLiteral("I couldn't copy it — try Copy again."));
        QVERIFY(f.coordinator.editor()->hasUnexportedChanges());

        // This copy is still being written when its editor closes. Its late failure belongs to the
        // screenshot that is gone, so the one opened in between must not show it.
        f.coordinator.copy();
        f.coordinator.closeAndReset();
        f.open(Fixture::source());
        f.clipboard.finish(false);
        QVERIFY(!f.coordinator.status());
    }

    void copyAndCloseStaysOpenAfterAFailure()
    {
        Fixture f;
        f.open(Fixture::source());
        f.mark();
        const AnnotationEditorActions actions = f.coordinator.makeActions();
        actions.copyAndClose();
        f.clipboard.finish(false);
        QVERIFY(f.coordinator.editor());
        // The same actions object serves a second try, and closes ends at 1 for the two tries
        // together.
        actions.copyAndClose();
        f.clipboard.finish(true);
        QVERIFY(!f.coordinator.editor());
        QCOMPARE(f.window.closes, 1);
    }

    void copyAndCloseKeepsNewerMarks()
    {
        // A mark made while the clipboard answers was not copied: the editor
        // stays open for it and says so.
        Fixture f;
        f.open(Fixture::source());
        f.mark();
        f.coordinator.makeActions().copyAndClose();
        f.mark();
        f.clipboard.finish(true);
        QVERIFY(f.coordinator.editor());
        QCOMPARE(f.window.closes, 0);
        QCOMPARE(f.coordinator.status(), std::optional(AnnotationEditorCoordinator::copiedStatus + QLatin1Char(' ')
                                                       + AnnotationEditorCoordinator::newerMarksNote));
        QVERIFY(f.coordinator.editor()->hasUnexportedChanges());
    }

    void save_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("exported");
        // The fixture's 9:05:07 is written with leading zeros and dots between the parts, and the
        // suffix goes before the extension.
        QTest::newRow("saved") << int(ScreenshotSaveResult::Kind::saved)
                               << QStringLiteral("Saved as “Screenshot 2026-03-04 at 09.05.07 (edited).png”.") << true;
        QTest::newRow("cancelled") << int(ScreenshotSaveResult::Kind::cancelled) << QStringLiteral("Not saved.")
                                   << false;
        QTest::newRow("disk full") << int(ScreenshotSaveResult::Kind::failed)
                                   << QStringLiteral("There isn't enough disk space to save it.") << false;
    }
    void save()
    {
        QFETCH(int, kind);
        QFETCH(QString, status);
        QFETCH(bool, exported);
        Fixture f;
        const AnnotationSource source = Fixture::source();
        f.open(source);
        f.mark();
        f.coordinator.save();
        QCOMPARE(f.saver.suffixes, QStringList{QStringLiteral(" (edited)")});
        QCOMPARE(f.saver.locations.first(), ScreenshotSaveLocation::folder);
        const QString name = screenshotFileName(source.capturedAt) + QStringLiteral(" (edited).png");
        // Starts as cancelled, so the cancelled row needs no branch of its own below.
        ScreenshotSaveResult result = ScreenshotSaveResult::cancelled();
        if (kind == int(ScreenshotSaveResult::Kind::saved))
            result = ScreenshotSaveResult::saved(QStringLiteral("/tmp/") + name);
        else if (kind == int(ScreenshotSaveResult::Kind::failed))
            result = ScreenshotSaveResult::failure(ScreenshotSaveError::diskFull);
        f.saver.finish(result);
        QCOMPARE(*f.coordinator.status(), status);
        // Only a finished save moves the baseline. After a cancel or a full disk the marks still
        // count as unexported, so closing would ask about them.
        QCOMPARE(f.coordinator.editor()->hasUnexportedChanges(), !exported);
    }

    void closeAsksOnlyWithUnexportedMarks()
    {
        Fixture f;
        f.open(Fixture::source());
        f.mark();
        QList<bool> closed;
        f.coordinator.requestClose([&closed](bool c) { closed << c; });
        QCOMPARE(f.window.asked, QList{DiscardReason::close});
        // A second request during the question gets its false at once. The list then holds that
        // one answer, while the first request waits for the window.
        f.coordinator.requestClose([&closed](bool c) { closed << c; });
        QCOMPARE(closed, QList{false});
        f.window.answer(false);
        QCOMPARE(closed, (QList{false, false}));
        QVERIFY(f.coordinator.editor());
        // Copied and unchanged since: closes without a question.
        f.coordinator.copy();
        f.clipboard.finish(true);
        f.coordinator.requestClose([&closed](bool c) { closed << c; });
        QCOMPARE(closed.last(), true);
        QVERIFY(!f.coordinator.editor());
        QCOMPARE(f.window.asked.size(), 1);
    }

    void quitDuringAnotherQuestion()
    {
        Fixture f;
        f.open(Fixture::source());
        f.mark();
        f.open(Fixture::source());
        QVERIFY(f.coordinator.isConfirming());
        QList<bool> quit;
        // The open question is about another screenshot, so quitting is refused straight away and
        // the window is raised instead of asking twice. Once that question is settled, quitting
        // asks its own.
        f.coordinator.confirmQuit([&quit](bool q) { quit << q; });
        QCOMPARE(quit, QList{false});
        QCOMPARE(f.window.raises, 1);
        QCOMPARE(f.window.asked.size(), 1);
        f.window.answer(false);
        f.coordinator.confirmQuit([&quit](bool q) { quit << q; });
        QCOMPARE(f.window.asked.last(), DiscardReason::quit);
        f.window.answer(true);
        QCOMPARE(quit, (QList{false, true}));
    }

    void quitWithoutMarksAsksNothing()
    {
        // With no editor open, and later with one that has no marks, nothing can be lost, so the
        // answer is in before confirmQuit() returns.
        Fixture f;
        bool allowed = false;
        f.coordinator.confirmQuit([&allowed](bool q) { allowed = q; });
        QVERIFY(allowed);
        f.open(Fixture::source());
        f.coordinator.confirmQuit([&allowed](bool q) { allowed = q; });
        QVERIFY(allowed);
        QVERIFY(f.window.asked.isEmpty());
    }

    // The bytes hold a picture of 30 × 20 and the image is 60 × 40, so the size of the opened
    // picture tells which of the two was used.
    void openScreenshotDecodes_data()
    {
        QTest::addColumn<bool>("decode");
        QTest::addColumn<bool>("goodBytes");
        QTest::addColumn<bool>("hasImage");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QSize>("size");
        QTest::newRow("decoded afresh") << true << true << true << int(Result::opened) << QSize(30, 20);
        QTest::newRow("damaged bytes: the image") << true << false << true << int(Result::opened) << QSize(60, 40);
        QTest::newRow("no decode asked") << false << true << true << int(Result::opened) << QSize(60, 40);
        QTest::newRow("no usable picture") << true << false << false << int(Result::kept) << QSize();
    }
    void openScreenshotDecodes()
    {
        QFETCH(bool, decode);
        QFETCH(bool, goodBytes);
        QFETCH(bool, hasImage);
        QFETCH(int, expected);
        QFETCH(QSize, size);
        Fixture f;
        QByteArray png;
        if (goodBytes) {
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            plainImage(30, 20).save(&buffer, "PNG");
        } else {
            // Has the opening bytes of a PNG but nothing behind them that can be decoded, so the
            // data is recognised and then fails in decoding.
            png = QByteArray("\x89PNG\r\n\x1a\nbroken");
        }
        const CapturedScreenshot shot{QUuid::createUuid(), CaptureMode::area,
                                      hasImage ? plainImage(60, 40) : QImage(), png, 2, QDateTime::currentDateTime()};
        std::optional<Result> result;
        f.coordinator.openScreenshot(shot, decode, [&result](Result r) { result = r; });
        // No editor is open yet, so there is nothing to ask and the callback has run by now;
        // otherwise the optional would still be empty here.
        QCOMPARE(int(*result), expected);
        if (expected == int(Result::opened)) {
            QCOMPARE(f.coordinator.editor()->image().size(), size);
            QCOMPARE(f.coordinator.source()->scale, 2.0);
            QCOMPARE(f.coordinator.source()->id, shot.id);
        } else {
            QVERIFY(!f.coordinator.editor());
        }
    }

    void contentRect_data()
    {
        QTest::addColumn<QSize>("pixels");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QRect>("visible");
        QTest::addColumn<QRect>("expected");
        // At scale 2 the capture is 1440 × 900 points, more than 92 % of the screen allows:
        // 1391.04 × 868.48, cut to 1391 × 868. Centring gives (1512 - 1391) / 2 = 60.5, rounded to
        // 61.
        QTest::newRow("large capture on 2×") << QSize(2880, 1800) << 2.0 << QRect(0, 0, 1512, 944)
                                             << QRect(61, 38, 1391, 868);
        QTest::newRow("small capture: the minimum, centred") << QSize(400, 300) << 2.0 << QRect(0, 0, 1512, 944)
                                                             << QRect(376, 232, 760, 480);
        // The limit of 92 % beats the minimum: 552 × 368 is less than 760 × 480, but a window of
        // the minimum size wouldn't fit on this screen.
        QTest::newRow("tiny screen: 92 % of it") << QSize(2000, 2000) << 1.0 << QRect(0, 0, 600, 400)
                                                 << QRect(24, 16, 552, 368);
        // The height is the picture's 400 plus 116, and the width is raised to the minimum. The
        // left edge counts from the screen's own: 1280 + (1280 - 760) / 2 = 1540.
        QTest::newRow("second screen") << QSize(500, 400) << 1.0 << QRect(1280, 0, 1280, 800)
                                       << QRect(1540, 142, 760, 516);
    }
    void contentRect()
    {
        QFETCH(QSize, pixels);
        QFETCH(double, scale);
        QFETCH(QRect, visible);
        QFETCH(QRect, expected);
        QCOMPARE(editorWindowContentRect(pixels.width(), pixels.height(), scale, visible), expected);
    }

    void windowTitle_data()
    {
        QTest::addColumn<QRect>("area"); // none: a screenshot of its own
        QTest::addColumn<QString>("title");
        QTest::newRow("a screenshot") << QRect() << QStringLiteral("Edit Screenshot — 1920 × 1080");
        QTest::newRow("an area of a frozen display")
            << QRect(300, 300, 720, 180) << QStringLiteral("Edit Screenshot — 720 × 180");
    }
    // Puts its own parts together instead of using the Fixture, because the title is read from a
    // real window and the Fixture's presenter is a fake.
    void windowTitle()
    {
        QFETCH(QRect, area);
        QFETCH(QString, title);
        InMemoryDefaults defaults;
        AppSettings settings{defaults};
        BookmarkedScreenshotFolder folder{settings};
        FakeClipboardWriter clipboard;
        FakeSaver saver{folder};
        AnnotationWindowController window;
        AnnotationEditorCoordinator coordinator{clipboard, saver, [] { return ScreenshotSaveLocation::folder; },
                                                window};
        const QImage display = plainImage(1920, 1080);
        AnnotationEditorCoordinator::MakeDocument handOff;
        if (!area.isEmpty()) {
            handOff = [display, area] {
                AnnotationEditor::Document document;
                document.image = display;
                document.current.crop = area;
                // Makes the crop part of the baseline; otherwise the new document would count as
                // changed before the user had done anything.
                document.exported = document.current;
                return std::optional(document);
            };
        }
        coordinator.open(AnnotationSource{QUuid::createUuid(), display, 1, QDateTime::currentDateTime()}, handOff);
        QVERIFY(window.window());
        QCOMPARE(window.window()->windowTitle(), title);
        coordinator.closeAndReset();
    }
};

QTEST_MAIN(TestAnnotationEditorCoordinator)
#include "tst_annotation_editor_coordinator.moc"
