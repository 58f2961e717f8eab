/*
 * Builds the notch workspace in the order its parts depend on each other and gives a test short
 * ways to drive and inspect it. The constructor wires the fakes into the controller, fills in
 * clips, notes and shelf, and points the controller's callbacks at one shared log. A test then
 * acts through expand(), key() or the controller itself, lets movement play out with frames() and
 * stored notes with settleNotes(), and reads the logs and the model. Animation time moves only
 * through `tick`, apart from the scheduler's virtual time.
 */
#pragma once

#include "character/frame_clock.h"
#include "character/frame_clock_relay.h"
#include "clipboard/clipboard_history_model.h"
#include "clipboard/clipboard_returning.h"
#include "clipboard/fake_clipboard_history_source.h"
#include "commands/command_registry.h"
#include "fileshelf/file_shelf_paper_model.h"
#include "platform/reduce_motion.h"
#include "platform/user_defaults.h"
#include "quicknotes/quick_notes_paper_model.h"
#include "quicknotes/quick_notes_service.h"
#include "screenshots/bookmarked_screenshot_folder.h"
#include "screenshots/recent_captures.h"
#include "screenshots/screenshot_service.h"
#include "settings/app_settings.h"
#include "support/annotation_fakes.h"
#include "support/companion_fixtures.h"
#include "support/fake_scheduler.h"
#include "support/file_shelf_fixture.h"
#include "workspace/notch_workspace_controller.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace pindle::testing {

// Gives clips back into a log ("copy:alpha", "remember", "check", "paste",
// "handBack"), answering with the results the test sets.
class FakeClipReturning final : public ClipboardReturning
{
public:
    void copy(const ClipEntry& entry, QObject*, std::function<void(CopyResult)> done) override
    {
        log << "copy:" + entry.preview;
        // Answers before copy() returns, so whatever the caller does on completion has already
        // happened when the call comes back.
        done(copyResult);
    }
    std::optional<PasteTarget> rememberTarget() override
    {
        log << QStringLiteral("remember");
        return target;
    }
    PasteResult checkPaste(const std::optional<PasteTarget>&) override
    {
        log << QStringLiteral("check");
        return checkResult;
    }
    PasteResult paste(const std::optional<PasteTarget>& into) override
    {
        log << QStringLiteral("paste");
        // One entry for each paste, also when there is no target, so the list's length counts the
        // pastes.
        pastedInto << into;
        return pasteResult;
    }
    void handBackKeyboard() override { log << QStringLiteral("handBack"); }

    QStringList log;
    // A target is there from the start; a test resets it to play the case where no application is
    // known to paste into.
    std::optional<PasteTarget> target = PasteTarget{4242, QStringLiteral("org.example.Editor"), QStringLiteral("Editor")};
    QList<std::optional<PasteTarget>> pastedInto;
    CopyResult copyResult = CopyResult::copied;
    // Kept apart from pasteResult so that a test can let the check pass and the paste itself fail.
    PasteResult checkResult = PasteResult::pasted;
    PasteResult pasteResult = PasteResult::pasted;
};

class FakeShelfPicker final : public FileShelfPicking
{
public:
    int asked = 0;
    void chooseItems(std::function<void(QList<QUrl>)> done) override
    {
        ++asked;
        // Answers at once with an empty list, as when the user closes the dialog without choosing
        // anything.
        done({});
    }
};

// Stands in for the screen: never reached by the workspace's operations.
struct IdleScreen final : ScreenCapturing, ScreenSelecting, ScreenCapturePermission
{
    QList<CaptureDisplay> displays() override { return {}; }
    // The completions here and in the captures below are dropped, not answered, so a capture begun
    // on this screen never ends.
    void pickWindow(WindowPickCompletion) override {}
    void captureDisplay(const CaptureDisplay&, CaptureCompletion) override {}
    void captureArea(const AreaSelection&, CaptureCompletion) override {}
    void captureWindow(const WindowTarget&, CaptureCompletion) override {}
    void present(SelectionPurpose, const QList<CaptureDisplay>&, bool,
                 std::function<void(ScreenSelectionOutcome)>) override
    {
    }
    void dismissPanels() override {}
    std::optional<std::pair<DesktopRect, CaptureDisplay>> held() const override { return std::nullopt; }
    void clearHeld() override {}
    // Permission is granted throughout, so code that asks for it first goes straight on.
    bool isGranted() override { return true; }
    bool request() override { return true; }
    void probe(std::function<void(bool)> done) override { done(true); }
};

// The workspace's controller over the program's own models on fakes: a
// clipboard history in memory, notes and scripts and a shelf in temporary
// folders, a screenshot service that copies and saves only when told,
// virtual time and a frame clock the test drives. The callbacks the living
// notch, the companion and the composition root would install write into
// `log`.
struct NotchWorkspaceFixture
{
    // Members are built from the top down and destroyed from the bottom up. Each service therefore
    // stands below what it refers to, and the controller below all the services it is given; keep
    // that order when adding one.
    InMemoryDefaults defaults;
    AppSettings settings{defaults};
    CommandRegistry commands;
    RecentCaptures captures;
    FakeScheduler scheduler;
    ManualFrameClock clock;
    // What the workspace runs on, as in the program: `clock` until a living
    // notch moves it onto its screen's clock.
    FrameClockRelay workspaceClock{clock};
    // Delivers a display frame to wherever the workspace runs: `clock`, or
    // in a living notch's test the screens' clocks.
    std::function<void(double)> tick = [this](double seconds) { clock.tick(seconds); };
    FakeClipboardHistorySource source;
    ClipboardHistoryModel clipboard{source, scheduler};
    FakeClipReturning returning;
    FileShelfFixture shelfFiles;
    // Owned by `shelf`; valid only as long as that model keeps its picker.
    FakeShelfPicker* picker = nullptr;
    QList<QUrl> revealed;
    // Whether a file manager shows what is revealed.
    bool revealShows = true;
    std::unique_ptr<FileShelfPaperModel> shelf;
    QTemporaryDir notesFolder;
    // Notes and scripts use separate subfolders of one temporary folder, so the two stores never
    // read each other's files. Both take their time from the fake scheduler.
    QuickNotesService notes{std::make_unique<QuickNotesStore>(notesFolder.filePath("notes")), scheduler.wallClock(),
                            scheduler, std::chrono::milliseconds(500)};
    QuickNotesService scripts{std::make_unique<QuickNotesStore>(notesFolder.filePath("scripts")),
                              scheduler.wallClock(), scheduler, std::chrono::milliseconds(500)};
    QuickNotesPaperModel notesModel{notes};
    IdleScreen screen;
    test::FakeClipboardWriter shotClipboard;
    BookmarkedScreenshotFolder folder{settings};
    test::FakeSaver saver{folder};
    // The one IdleScreen fills three roles: capturing, selecting and permission. Text recognition
    // answers at once with an empty result, and the clock stands still at the same moment that
    // shot() stamps on its pictures.
    ScreenshotService screenshots{{settings, screen, screen, screen, shotClipboard, saver,
                                   [](const QImage&, std::function<void(RecognizedText)> done) { done({}); },
                                   [] { return QDateTime(QDate(2026, 3, 4), QTime(9, 5, 7)); }}};
    std::unique_ptr<NotchWorkspaceController> c;
    QStringList log;
    double now = 0;

    NotchWorkspaceFixture()
    {
        // This setting is shared by the whole process, so it is fixed here; otherwise the
        // desktop's own preference could decide whether the workspace animates.
        ReduceMotion::shared().setOverride(false);
        auto ownPicker = std::make_unique<FakeShelfPicker>();
        // The pointer has to be taken before the move below, which leaves ownPicker empty.
        picker = ownPicker.get();
        // The reveal callback reads revealShows when it is called, so a test may change the answer
        // at any time after construction.
        shelf = std::make_unique<FileShelfPaperModel>(*shelfFiles.service, std::move(ownPicker),
                                                      [this](const QList<QUrl>& urls, std::function<void(bool)> done) {
                                                          revealed << urls;
                                                          done(revealShows);
                                                      });
        // The clock passed is the relay, not `clock` itself, so the workspace can be moved to
        // another clock later. No clipboardActions are given; the fake comes in through
        // setClipboardReturning below.
        c = std::make_unique<NotchWorkspaceController>(NotchWorkspaceController::Services{
            .settings = settings,
            .commands = commands,
            .captures = captures,
            .scheduler = scheduler,
            .clock = workspaceClock,
            .clipboard = &clipboard,
            .clipboardActions = nullptr,
            .screenshots = &screenshots,
            .fileShelf = shelf.get(),
            .quickNotes = &notesModel,
        });
        c->setClipboardReturning(&returning);
        c->setScripts(std::make_unique<QuickNotesPaperModel>(scripts));
        // These callbacks write to one log, so a test can check their order against each other as
        // well as whether they happened. The clipboard fake has a log of its own.
        c->takeFocus = [this] { log << QStringLiteral("takeFocus"); };
        c->giveBackFocus = [this] { log << QStringLiteral("giveBackFocus"); };
        c->onExpanded = [this] { log << QStringLiteral("expanded"); };
        c->captureScreenshot = [this](CaptureMode mode) { log << QStringLiteral("capture ") + caseName(mode); };
        c->takeTour = [this] { log << QStringLiteral("tour"); };
        c->editCapture = [this](const CapturedScreenshot&) { log << QStringLiteral("edit"); };
        // Answers with a fixed shortcut and leaves no trace in the log.
        c->summonShortcut = [] { return std::optional<QString>(QStringLiteral("Super+Shift+Space")); };
        // The size is read before the append, so alpha is made with 0, beta with 1, gamma with 2
        // and delta with 3.
        for (const char* preview : {"alpha", "beta", "gamma", "delta"})
            source.history.append(FakeClipboardHistorySource::entry(preview, ClipKind::text, int(source.history.size())));
        loadNotes(notes);
        loadNotes(scripts);
        shelfFiles.load();
    }

    NotchWorkspaceModel& model() { return c->model(); }

    // A window capture kept as a picture, `width` × 10 pixels.
    static CapturedScreenshot shot(int width = 40)
    {
        // Each picture gets a fresh id, so two shots of the same width still count as different
        // captures.
        CapturedScreenshot s;
        s.id = QUuid::createUuid();
        s.mode = CaptureMode::window;
        s.image = QImage(width, 10, QImage::Format_RGB32);
        // Not a real PNG: good for comparing bytes, not for decoding. The picture's size comes
        // from `image`.
        s.png = QByteArrayLiteral("png bytes");
        s.capturedAt = QDateTime(QDate(2026, 3, 4), QTime(9, 5, 7));
        return s;
    }

    static void loadNotes(QuickNotesService& service)
    {
        bool loaded = false;
        service.load([&] { loaded = true; });
        // Keeps the event loop running until the callback has come. A timeout fails the test but
        // returns only from this helper.
        QTRY_VERIFY(loaded);
    }
    // Lets the notes stores finish and hands their answers back.
    void settleNotes()
    {
        // An answer handled in processEvents() may give a store new work, so waiting and
        // delivering are repeated; one round would miss what follows from the first answers.
        for (int i = 0; i < 5; ++i) {
            notes.store().waitForIdle();
            scripts.store().waitForIdle();
            QCoreApplication::processEvents();
        }
    }
    // Display frames at 60 Hz while the workspace moves, for at most that long.
    void frames(double seconds = 30)
    {
        // `now` carries on from call to call, so frame times never go backwards. The small margin
        // absorbs rounding: half a second is 30 frames, and a sum that falls just short of 0.5
        // must not add another. The loop ends early once the workspace's clock stops.
        for (double end = now + seconds; now < end - 1e-9 && workspaceClock.isRunning();) {
            now += 1.0 / 60;
            tick(now);
        }
    }
    void expand(NotchWorkspaceTab tab)
    {
        // The state is checked only after the frames have run, because the expansion may need them
        // to finish. A failed check returns from here, not from the calling test.
        model().expandToTab(tab);
        frames();
        QCOMPARE(model().state(), NotchWorkspaceState::expanded);
    }
    bool key(OverlayKeyCommand::Kind kind) { return c->handleKeyCommand(OverlayKeyCommand{kind}); }
    // Looks in the fake source, not in the model; the first clip with that preview wins, and an
    // unknown preview gives a null id.
    QUuid clip(const QString& preview) const
    {
        for (const ClipEntry& entry : source.history) {
            if (entry.preview == preview)
                return entry.id;
        }
        return {};
    }
    QString note(NotchWorkspaceTab tab) const { return c->toolNotes().value(tab); }
};

} // namespace pindle::testing
