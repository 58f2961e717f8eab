// One screenshot run at a time, over fake capture, selection, permission,
// clipboard and save panel: its phases, its outcomes and what it leaves
// behind (the permission flag, the clipboard, the panels).

#include "platform/user_defaults.h"
#include "screenshots/bookmarked_screenshot_folder.h"
#include "screenshots/screenshot_clipboard_writing.h"
#include "screenshots/screenshot_file_system.h"
#include "screenshots/screenshot_save_panel.h"
#include "screenshots/screenshot_saver.h"
#include "screenshots/screenshot_service.h"
#include "settings/app_settings.h"

#include <QSignalSpy>
#include <QtTest>

using namespace pindle;

namespace {

// At scale 2 this display's 1440 x 900 points are 2880 x 1800 pixels, so a test that mixes up
// points and pixels gets a wrong size.
const CaptureDisplay mainDisplay{1, {0, 0, 1440, 900}, 2, "main"};
// Begins at x 1440, where the main display ends. At scale 1 its points and pixels are the same
// number.
const CaptureDisplay sideDisplay{2, {1440, 0, 1920, 1080}, 1, "side"};

// Answers each capture before the call returns, with a blue picture of the size the request works
// out to, and logs which kind of capture was asked for. Tests steer it through its public fields,
// also between two runs of one fixture.
class FakeCapturer final : public ScreenCapturing
{
public:
    QList<CaptureDisplay> displays() override { return screens; }
    void pickWindow(WindowPickCompletion done) override
    {
        // Counted before the outcome is chosen, so a failing pick counts as well.
        ++picks;
        if (pickerFails)
            done(Result<std::optional<WindowTarget>, ScreenshotError>::failure(ScreenshotError::pickerUnavailable));
        else
            done(picked);
    }
    void captureDisplay(const CaptureDisplay& display, CaptureCompletion done) override
    {
        // The log entry is written before the answer, so a capture that is set to fail still
        // leaves its trace.
        log << "display " + display.name;
        answer(QSize(int(display.frame.width * display.scale), int(display.frame.height * display.scale)),
               display.scale, std::move(done));
    }
    void captureArea(const AreaSelection& area, CaptureCompletion done) override
    {
        log << "area " + area.display.name;
        // Points times scale, cut to whole pixels: 50 x 25 points on the main display give a
        // picture of 100 x 50.
        answer(QSize(int(area.rect.width * area.display.scale), int(area.rect.height * area.display.scale)),
               area.display.scale, std::move(done));
    }
    void captureWindow(const WindowTarget& window, CaptureCompletion done) override
    {
        log << "window " + QString::number(window.window);
        // The size of the window in `picked`, taken at scale 1 and not worked out from the target
        // passed in.
        answer(QSize(30, 20), 1, std::move(done));
    }
    // Shared end of the three captures. While `failure` is set it wins over any picture, and it
    // stays set for later captures until the test clears it.
    void answer(QSize size, double scale, CaptureCompletion done)
    {
        if (failure) {
            done(Result<CapturedImage, ScreenshotError>::failure(*failure));
            return;
        }
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::blue);
        done(CapturedImage{image, scale});
    }

    QList<CaptureDisplay> screens{mainDisplay};
    // Without a value the pick counts as cancelled; `pickerFails` is looked at first and hides
    // whatever stands here.
    std::optional<WindowTarget> picked = WindowTarget{42, {0, 0, 30, 20}, {}};
    bool pickerFails = false;
    std::optional<ScreenshotError> failure;
    QStringList log;
    int picks = 0;
};

// Holds the presentation until the test answers it, like a user would.
class FakeSelector final : public ScreenSelecting
{
public:
    // Only stores the completion, so the run stays in its selecting phase until the test calls
    // answer(). The displays passed in are not kept.
    void present(SelectionPurpose p, const QList<CaptureDisplay>&, bool holding,
                 std::function<void(ScreenSelectionOutcome)> done) override
    {
        ++presented;
        purpose = p;
        holds = holding;
        pending = std::move(done);
    }
    void dismissPanels() override { ++dismissed; }
    // Hands out what the test put into `heldSelection`; answering with an area does not fill it.
    std::optional<std::pair<DesktopRect, CaptureDisplay>> held() const override { return heldSelection; }
    void clearHeld() override { heldSelection.reset(); }

    // Ends the presentation as the user would. A presentation must be pending: calling an empty
    // std::function throws.
    void answer(const ScreenSelectionOutcome& outcome)
    {
        // Moved out and cleared before the call, because the completion may lead to another
        // present(). Clearing afterwards would wipe the completion that call had just stored. The
        // explicit nullptr matters too, as a moved-from std::function is not guaranteed to be
        // empty.
        auto done = std::move(pending);
        pending = nullptr;
        done(outcome);
    }

    std::function<void(ScreenSelectionOutcome)> pending;
    SelectionPurpose purpose = SelectionPurpose::area;
    bool holds = false;
    int presented = 0;
    int dismissed = 0;
    std::optional<std::pair<DesktopRect, CaptureDisplay>> heldSelection;
};

// Asking changes nothing here: request() and probe() report the same `granted` that isGranted()
// does, so a refusal lasts until the test flips the field. Only isGranted() is counted in
// `checks`.
class FakePermission final : public ScreenCapturePermission
{
public:
    bool isGranted() override
    {
        ++checks;
        return granted;
    }
    bool request() override { return granted; }
    void probe(std::function<void(bool)> done) override { done(granted); }
    bool granted = true;
    int checks = 0;
};

class FakeClipboard final : public ScreenshotClipboardWriting
{
public:
    void copyClip(const ClipPayload& payload, const QDateTime&, std::function<void(bool)> done) override
    {
        // Recorded even when the copy is then reported as failed, so `copies` lists attempts, not
        // successes.
        copies << payload;
        done(works);
    }
    QList<ClipPayload> copies;
    bool works = true;
};

// A user who closes the save panel every time: the empty optional means no destination was chosen,
// and `shown` tells how often the panel was asked for.
class CancellingPanel final : public ScreenshotSavePanelPresenting
{
public:
    void chooseDestination(const QString&, std::function<void(std::optional<QString>)> done, QWidget*) override
    {
        ++shown;
        done(std::nullopt);
    }
    int shown = 0;
};

// A service wired to the fakes, with the outcome of its latest run. Member order matters:
// `settings` is built from `defaults`, and `saver` from the file system, folder and panel above
// it. The service is made in the constructor body, once they all exist, and is destroyed before
// the collaborators declared above it.
struct Fixture
{
    Fixture()
    {
        // The text reader looks up `reading` through `this` at the time of the call, so a test may
        // replace it after the fixture is built. The clock stands still at 4 March 2026, 09:05:07.
        service = std::make_unique<ScreenshotService>(ScreenshotService::Collaborators{
            settings, capturer, selector, permission, clipboard, saver,
            [this](const QImage&, std::function<void(RecognizedText)> done) { done(reading); },
            [] { return QDateTime(QDate(2026, 3, 4), QTime(9, 5, 7)); }});
    }

    // Starts a run; its outcome lands in `outcome` when it ends.
    void start(CaptureMode mode, ScreenshotDestination destination = ScreenshotDestination::copy)
    {
        // Cleared before the run begins, since a run can end inside run() itself, as a refused
        // permission does. Clearing later would throw that outcome away.
        outcome.reset();
        service->run(mode, destination, [this](ScreenshotRunOutcome o) { outcome = std::move(o); });
    }
    // Waits up to ten seconds with the event loop turning, which the queued PNG result needs in
    // order to arrive. Runs that end without a picture can be read from `outcome` directly.
    ScreenshotRunOutcome finished()
    {
        // PNG encoding runs on a worker and comes back queued.
        if (!QTest::qWaitFor([this] { return outcome.has_value(); }, 10000))
            qFatal("The run never finished.");
        // Reached only with a value present, as qFatal ends the program. It returns a copy, so a
        // later start() cannot change what the test holds.
        return *outcome;
    }
    ScreenshotPhase::Kind phase() const { return service->flow().phase.kind; }

    InMemoryDefaults defaults;
    AppSettings settings{defaults};
    FakeCapturer capturer;
    FakeSelector selector;
    FakePermission permission;
    FakeClipboard clipboard;
    SystemScreenshotFileSystem fileSystem;
    BookmarkedScreenshotFolder folder{settings};
    CancellingPanel panel;
    ScreenshotSaver saver{fileSystem, folder, panel};
    RecognizedText reading{QStringLiteral("Hello"), false};
    std::unique_ptr<ScreenshotService> service;
    std::optional<ScreenshotRunOutcome> outcome;
};

} // namespace

class ScreenshotServiceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void busyWhileSelecting();
    void areaRunCopiesThePicture();
    void areaRunCanTurnIntoAWindowOrADisplay();
    void windowRunLeavesThePermissionFlag();
    void permissionAskedThenDenied();
    void displayRuns();
    void failuresEndIdle_data();
    void failuresEndIdle();
    void textRuns_data();
    void textRuns();
    void cancelledSavePanelStillDelivers();
    void captureInPlace();
};

void ScreenshotServiceTest::busyWhileSelecting()
{
    Fixture f;
    // Attached before the run starts; otherwise the change to preparing would be missed and the
    // count at the end would be off.
    QSignalSpy flow(f.service.get(), &ScreenshotService::flowChanged);
    f.start(CaptureMode::area);
    QVERIFY(f.service->flow().phase == ScreenshotPhase::selecting(CaptureMode::area));
    std::optional<ScreenshotRunOutcome> second;
    // The refusal arrives before run() returns, and goes to the second caller's completion only.
    // The first run's outcome stays open.
    f.service->run(CaptureMode::display, ScreenshotDestination::copy, [&](ScreenshotRunOutcome o) { second = o; });
    QVERIFY(second && *second == ScreenshotRunOutcome::busy());
    std::optional<InPlaceCaptureOutcome> inPlace;
    f.service->captureInPlace(ScreenshotDestination::copy, [&](InPlaceCaptureOutcome o) { inPlace = o; });
    QCOMPARE(inPlace->kind, InPlaceCaptureOutcome::Kind::busy);
    // Neither refusal may disturb the run in progress: same phase, and still a single
    // presentation.
    QVERIFY(f.service->flow().phase == ScreenshotPhase::selecting(CaptureMode::area));
    QCOMPARE(f.selector.presented, 1);
    f.selector.answer(ScreenSelectionOutcome::cancelled());
    QVERIFY(*f.outcome == ScreenshotRunOutcome::cancelled());
    QCOMPARE(f.phase(), ScreenshotPhase::Kind::idle);
    // The exact count also shows that the two refused requests announced no change of their own.
    QCOMPARE(flow.count(), 3); // preparing, selecting, idle
}

// The plain path from selection to clipboard. The 50 x 25 point area on a scale 2 display must
// come out as 100 x 50 pixels, both in the picture and in the PNG made from it.
void ScreenshotServiceTest::areaRunCopiesThePicture()
{
    Fixture f;
    f.start(CaptureMode::area);
    QCOMPARE(f.selector.purpose, SelectionPurpose::area);
    QVERIFY(!f.selector.holds);
    f.selector.answer(ScreenSelectionOutcome::ofArea(AreaSelection{mainDisplay, {100, 100, 50, 25}}));
    const ScreenshotRunOutcome outcome = f.finished();
    QCOMPARE(outcome.kind(), ScreenshotRunOutcome::Kind::captured);
    QCOMPARE(outcome.shot().mode, CaptureMode::area);
    QCOMPARE(outcome.shot().image.size(), QSize(100, 50));
    QCOMPARE(outcome.shot().scale, 2.0);
    // Copied, and no save result at all, because saving was not asked for; an empty save is
    // different from a failed one.
    QVERIFY(outcome.delivery() == (ScreenshotDelivery{true, std::nullopt}));
    QCOMPARE(f.clipboard.copies.size(), 1);
    QCOMPARE(f.clipboard.copies.first().kind(), ClipKind::image);
    // Decodes the PNG again, so an empty or broken encoding would show up here as a different
    // size.
    QCOMPARE(QImage::fromData(outcome.shot().png, "PNG").size(), QSize(100, 50));
    QCOMPARE(f.phase(), ScreenshotPhase::Kind::idle);
}

// The run starts as an area run, but the selector's answer decides what is captured and which mode
// the shot carries.
void ScreenshotServiceTest::areaRunCanTurnIntoAWindowOrADisplay()
{
    Fixture f;
    f.start(CaptureMode::area);
    f.selector.answer(ScreenSelectionOutcome::window());
    QCOMPARE(f.finished().shot().mode, CaptureMode::window);
    QCOMPARE(f.capturer.log, QStringList{"window 42"});

    // The log runs on across the fixture's runs; without this the second comparison would also
    // find "window 42".
    f.capturer.log.clear();
    f.start(CaptureMode::area);
    f.selector.answer(ScreenSelectionOutcome::ofDisplay(mainDisplay));
    // Return (or a click on a display) takes the whole display: named so.
    QCOMPARE(f.finished().shot().mode, CaptureMode::display);
    QCOMPARE(f.capturer.log, QStringList{"display main"});
}

// A window run goes through the picker alone: with permission refused it still captures, never
// checks the permission and shows no panels.
void ScreenshotServiceTest::windowRunLeavesThePermissionFlag()
{
    Fixture f;
    f.permission.granted = false;
    f.start(CaptureMode::window);
    QCOMPARE(f.finished().kind(), ScreenshotRunOutcome::Kind::captured);
    QCOMPARE(f.permission.checks, 0);
    QVERIFY(!f.settings.screenshotPermissionRequested());
    QCOMPARE(f.selector.presented, 0);

    // A cancelled pick, and a picker that fails.
    f.capturer.picked.reset();
    f.start(CaptureMode::window);
    QVERIFY(*f.outcome == ScreenshotRunOutcome::cancelled());
    // `picked` is still empty from the step before, but the failure is looked at first, so this
    // run fails and does not count as cancelled.
    f.capturer.pickerFails = true;
    f.start(CaptureMode::window);
    QVERIFY(*f.outcome == ScreenshotRunOutcome::failed(ScreenshotError::pickerUnavailable));
}

// The first refused run stores that permission was requested; the next one finds that flag and
// reports a denial. The second run uses another mode, which shows that the flag is shared between
// modes and not kept for each.
void ScreenshotServiceTest::permissionAskedThenDenied()
{
    Fixture f;
    f.permission.granted = false;
    f.start(CaptureMode::area);
    QVERIFY(*f.outcome == ScreenshotRunOutcome::failed(ScreenshotError::permissionRequested));
    QVERIFY(f.settings.screenshotPermissionRequested());
    f.start(CaptureMode::display);
    QVERIFY(*f.outcome == ScreenshotRunOutcome::failed(ScreenshotError::permissionDenied));
    QCOMPARE(f.selector.presented, 0);
    QCOMPARE(f.phase(), ScreenshotPhase::Kind::idle);
}

void ScreenshotServiceTest::displayRuns()
{
    Fixture f;
    f.start(CaptureMode::display);
    QCOMPARE(f.finished().shot().mode, CaptureMode::display);
    QCOMPARE(f.selector.presented, 0); // one display: no panels
    // A second display leaves a choice to make, so the same mode now goes through the selector.
    f.capturer.screens = {mainDisplay, sideDisplay};
    f.start(CaptureMode::display);
    QCOMPARE(f.selector.purpose, SelectionPurpose::display);
    f.selector.answer(ScreenSelectionOutcome::ofDisplay(sideDisplay));
    const ScreenshotRunOutcome outcome = f.finished();
    QCOMPARE(outcome.shot().mode, CaptureMode::display);
    // The side display has scale 1, so its 1920 x 1080 points are as many pixels; the main display
    // would have given 2880 x 1800.
    QCOMPARE(outcome.shot().image.size(), QSize(1920, 1080));
}

void ScreenshotServiceTest::failuresEndIdle_data()
{
    // The step where the run breaks: 0 before anything is presented, 1 in the selector's answer, 2
    // in the capture itself.
    QTest::addColumn<int>("step");
    QTest::addColumn<ScreenshotError>("expected");
    QTest::newRow("no display") << 0 << ScreenshotError::displayUnavailable;
    QTest::newRow("displays changed while choosing") << 1 << ScreenshotError::displaysChanged;
    QTest::newRow("display unplugged before the capture") << 2 << ScreenshotError::displayUnavailable;
}

void ScreenshotServiceTest::failuresEndIdle()
{
    QFETCH(int, step);
    QFETCH(ScreenshotError, expected);
    Fixture f;
    if (step == 0)
        f.capturer.screens.clear();
    if (step == 2)
        f.capturer.failure = ScreenshotError::displayUnavailable;
    f.start(CaptureMode::area);
    // With no display nothing is presented, so there is no completion to answer and answer() would
    // throw.
    if (f.selector.pending)
        f.selector.answer(step == 1 ? ScreenSelectionOutcome::displaysChanged()
                                    : ScreenSelectionOutcome::ofArea(AreaSelection{mainDisplay, {0, 0, 10, 10}}));
    // Read without waiting: these failures come before any PNG is encoded.
    QVERIFY(f.outcome && *f.outcome == ScreenshotRunOutcome::failed(expected));
    QCOMPARE(f.phase(), ScreenshotPhase::Kind::idle);
    QVERIFY(f.clipboard.copies.isEmpty());
}

void ScreenshotServiceTest::textRuns_data()
{
    QTest::addColumn<QString>("read");
    QTest::addColumn<bool>("engineUnavailable");
    QTest::addColumn<bool>("timedOut");
    QTest::addColumn<bool>("clipboardWorks");
    // Empty when the run should succeed with the text that was read. The cells spell out the
    // optional because a cell's type has to match its column's.
    QTest::addColumn<std::optional<ScreenshotError>>("error");
    QTest::newRow("text") << "line one\nline two" << false << false << true << std::optional<ScreenshotError>();
    // Blanks are handed on as they are; only a read of no characters at all counts as nothing
    // found.
    QTest::newRow("spaces are text") << "   " << false << false << true << std::optional<ScreenshotError>();
    QTest::newRow("nothing read") << "" << false << false << true << std::optional(ScreenshotError::noTextFound);
    // The text is empty here and in the next row as well, so the flags have to be looked at before
    // the empty text, or both would end as noTextFound.
    QTest::newRow("engine broken") << "" << true << false << true
                                   << std::optional(ScreenshotError::textRecognitionUnavailable);
    QTest::newRow("read given up at its deadline")
        << "" << false << true << true << std::optional(ScreenshotError::textReadTimedOut);
    QTest::newRow("clipboard refused") << "hi" << false << false << false << std::optional(ScreenshotError::textNotCopied);
}

void ScreenshotServiceTest::textRuns()
{
    QFETCH(QString, read);
    QFETCH(bool, engineUnavailable);
    QFETCH(bool, timedOut);
    QFETCH(bool, clipboardWorks);
    QFETCH(std::optional<ScreenshotError>, error);
    Fixture f;
    f.reading = RecognizedText{read, engineUnavailable, timedOut};
    f.clipboard.works = clipboardWorks;
    f.start(CaptureMode::text);
    f.selector.answer(ScreenSelectionOutcome::ofArea(AreaSelection{mainDisplay, {0, 0, 100, 20}}));
    // No waiting needed: the reader and clipboard fakes answer at once, and a text run does not
    // wait for a PNG.
    QVERIFY(f.outcome);
    if (error) {
        QVERIFY(*f.outcome == ScreenshotRunOutcome::failed(*error));
    } else {
        QVERIFY(*f.outcome == ScreenshotRunOutcome::text(read));
        QCOMPARE(f.clipboard.copies.size(), 1);
        QCOMPARE(f.clipboard.copies.first(), ClipPayload::text(read));
    }
    // Limited to empty reads because the fake clipboard also records the copy it refuses, so "hi"
    // leaves an entry although the run fails.
    if (read.isEmpty())
        QVERIFY(f.clipboard.copies.isEmpty()); // nothing read leaves the clipboard alone
    QCOMPARE(f.phase(), ScreenshotPhase::Kind::idle);
}

void ScreenshotServiceTest::cancelledSavePanelStillDelivers()
{
    Fixture f;
    // Makes the saver go through the panel, which this fixture always cancels.
    f.settings.setScreenshotSaveLocation(ScreenshotSaveLocation::askEachTime);
    f.start(CaptureMode::area, ScreenshotDestination::copyAndSave);
    f.selector.answer(ScreenSelectionOutcome::ofArea(AreaSelection{mainDisplay, {0, 0, 10, 10}}));
    const ScreenshotRunOutcome outcome = f.finished();
    QCOMPARE(outcome.kind(), ScreenshotRunOutcome::Kind::captured);
    // A cancelled panel is no error: the run still counts as captured, and the message reports
    // both halves, the copy that worked and the save that did not happen.
    QCOMPARE(outcome.delivery().message(), QString("Copied to the clipboard. Not saved."));
    QCOMPARE(f.panel.shown, 1);
}

// Four in-place captures on one fixture, one for each way they can end here. `dismissed` adds up
// across them, so its expected values depend on the order of the steps.
void ScreenshotServiceTest::captureInPlace()
{
    Fixture f;
    std::optional<InPlaceCaptureOutcome> outcome;
    auto start = [&] {
        outcome.reset();
        f.service->captureInPlace(ScreenshotDestination::copy, [&](InPlaceCaptureOutcome o) { outcome = o; });
    };
    start();
    QVERIFY(f.selector.holds);
    // With y pointing up, the area reaches from 850 to 900, the top of the display. Counted from
    // the top its crop starts at row 0, and 100 x 50 points become 200 x 100 pixels.
    f.selector.answer(ScreenSelectionOutcome::ofArea(AreaSelection{mainDisplay, {0, 850, 100, 50}}));
    QCOMPARE(outcome->kind, InPlaceCaptureOutcome::Kind::captured);
    QCOMPARE(outcome->capture.image.size(), QSize(2880, 1800)); // the whole display
    QCOMPARE(outcome->capture.crop, QRect(0, 0, 200, 100));
    QCOMPARE(f.selector.dismissed, 0); // quick annotation takes the panels over
    QCOMPARE(f.phase(), ScreenshotPhase::Kind::idle);

    // The whole display chosen: an ordinary delivered screenshot.
    start();
    f.selector.answer(ScreenSelectionOutcome::ofDisplay(mainDisplay));
    // This path encodes and delivers like a normal run, so its outcome comes later, unlike the
    // other three, which are read at once.
    QVERIFY(QTest::qWaitFor([&] { return outcome.has_value(); }, 10000));
    QCOMPARE(outcome->kind, InPlaceCaptureOutcome::Kind::standard);
    QCOMPARE(outcome->run.kind(), ScreenshotRunOutcome::Kind::captured);
    QCOMPARE(outcome->run.shot().mode, CaptureMode::display);
    QCOMPARE(f.selector.dismissed, 1);

    start();
    f.selector.answer(ScreenSelectionOutcome::window());
    QCOMPARE(outcome->kind, InPlaceCaptureOutcome::Kind::window);
    f.capturer.failure = ScreenshotError::captureFailed;
    start();
    // Set by hand, as the fake keeps no selection itself; only then can the check below tell that
    // a failed capture clears it.
    f.selector.heldSelection = std::make_pair(DesktopRect{0, 0, 5, 5}, mainDisplay);
    f.selector.answer(ScreenSelectionOutcome::ofArea(AreaSelection{mainDisplay, {0, 0, 5, 5}}));
    QCOMPARE(outcome->kind, InPlaceCaptureOutcome::Kind::failed);
    QVERIFY(!f.selector.heldSelection);
    // One more than after the whole display: the window answer and the failed capture add a single
    // dismissal between them.
    QCOMPARE(f.selector.dismissed, 2);
}

QTEST_MAIN(ScreenshotServiceTest)
#include "tst_screenshot_service.moc"
