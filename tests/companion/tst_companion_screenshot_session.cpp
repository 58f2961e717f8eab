// The screenshot paper on the companion: when a run may start and what the
// mascot does meanwhile, where its result shows by state, how long it stays
// (the 6 s linger, renewed under the pointer, the hand-over close 0.7 s
// after a copy), and the paper's actions and keys by content. Waiting tasks
// re-check the paper and the shot when they come back. Over a recording
// panel, a screenshot service on fake capture and selection, held copies
// and saves, and virtual time.

#include "annotation/inplace/quick_annotate_coordinator.h"
#include "character/frame_clock.h"
#include "commands/command_registry.h"
#include "companion/companion_controller.h"
#include "platform/user_defaults.h"
#include "screenshots/bookmarked_screenshot_folder.h"
#include "screenshots/recent_captures.h"
#include "screenshots/screenshot_service.h"
#include "settings/app_settings.h"
#include "system/resting_position_store.h"
#include "support/annotation_fakes.h"
#include "support/companion_fixtures.h"
#include "support/fake_companion_panel.h"
#include "support/fake_scheduler.h"

#include <QtTest>

using namespace pindle;
using namespace pindle::testing;
using namespace std::chrono_literals;

namespace {

using State = CompanionState;
using Event = CompanionStateMachine::Event;
using K = OverlayKeyCommand::Kind;
using Content = ScreenshotPaperContent::Kind;
using EditorAnswer = CompanionController::EditorAnswer;

// The one display the fakes offer. Its height is the same 800 from which pointAtPaper() and the
// drag in copyClosesAfterAHandOver() subtract a y value, so a change here has to be carried to
// those two places.
const CaptureDisplay display{1, {0, 0, 1000, 800}, 1, QStringLiteral("A")};

// Answers each request before the call returns, so a run with this capturer has no capture step to
// wait for. What a test still has to answer is the selection and, where there is one, the copy or
// the save.
class FakeCapturer final : public ScreenCapturing
{
public:
    QList<CaptureDisplay> displays() override { return {display}; }
    // Counts the pick and reports that no window was chosen, so a window capture ends right there.
    // The count is then the one trace such a run leaves, and quickAnnotateStarts() reads it to see
    // that an ordinary window capture took over.
    void pickWindow(WindowPickCompletion done) override
    {
        ++picks;
        done(std::optional<WindowTarget>());
    }
    int picks = 0;
    void captureDisplay(const CaptureDisplay&, CaptureCompletion done) override { answer(std::move(done)); }
    void captureArea(const AreaSelection&, CaptureCompletion done) override { answer(std::move(done)); }
    void captureWindow(const WindowTarget&, CaptureCompletion done) override { answer(std::move(done)); }
    // The picture has the 20 by 10 size of the area that FakeSelector::chooseArea() reports at
    // scale 1, so the selection and its capture agree.
    static void answer(CaptureCompletion done)
    {
        QImage image(20, 10, QImage::Format_RGB32);
        image.fill(Qt::blue);
        done(CapturedImage{image, 1});
    }
};

// Holds the selection until the test answers it, like a user would.
class FakeSelector final : public ScreenSelecting
{
public:
    // Keeps one callback, so a second presentation before an answer would replace the first. Tests
    // therefore compare the presented counter to learn whether a run reached the selection, and
    // leave the callback for chooseArea() or cancel().
    void present(SelectionPurpose, const QList<CaptureDisplay>&, bool, std::function<void(ScreenSelectionOutcome)> done) override
    {
        ++presented;
        pending = std::move(done);
    }
    void dismissPanels() override {}
    // No area is carried over from an earlier run, so a capture that needs one has to go through
    // present().
    std::optional<std::pair<DesktopRect, CaptureDisplay>> held() const override { return std::nullopt; }
    void clearHeld() override {}
    // The exchange empties pending before the callback runs, so a callback that presents a new
    // selection can store its own without it being wiped afterwards. A selection must be waiting:
    // calling an empty std::function throws std::bad_function_call.
    void chooseArea() { std::exchange(pending, nullptr)(ScreenSelectionOutcome::ofArea({display, {10, 10, 20, 10}})); }
    void cancel() { std::exchange(pending, nullptr)(ScreenSelectionOutcome::cancelled()); }

    std::function<void(ScreenSelectionOutcome)> pending;
    int presented = 0;
};

// Granted at once on all three questions, so no run here is held up by the permission. The
// permission problem in keysByContent() is delivered as a ready outcome instead.
class FakePermission final : public ScreenCapturePermission
{
public:
    bool isGranted() override { return true; }
    bool request() override { return true; }
    void probe(std::function<void(bool)> done) override { done(true); }
};

// Each call makes a new id while the pixels and the time stay the same. Two shots can thus be told
// apart by id alone, which is how lateAnswers() knows whether the first or the second is on the
// paper.
CapturedScreenshot shot()
{
    CapturedScreenshot s;
    s.id = QUuid::createUuid();
    s.image = QImage(20, 10, QImage::Format_RGB32);
    s.image.fill(Qt::red);
    s.png = QByteArrayLiteral("\x89PNG not really");
    s.capturedAt = QDateTime(QDate(2026, 3, 4), QTime(9, 5, 7));
    return s;
}

// The delivery pairs the result of the copy with the result of the save, and an empty optional
// means that this one was not part of the run. The default {true, nullopt} is a good copy without
// a save; {false, nullopt} is a failed copy.
ScreenshotRunOutcome captured(const CapturedScreenshot& s, ScreenshotDelivery delivery = {true, std::nullopt})
{
    return ScreenshotRunOutcome::captured(s, std::move(delivery));
}

// Far from the mascot and its paper.
constexpr DesktopPoint away{990, 10};

// Declaration order matters. The screenshot service is handed the fakes above it, so they must be
// built before it and outlive it; the controller comes last, so it is destroyed first, while
// everything it was given still exists.
struct Fixture : CompanionTestBed
{
    FakeCapturer capturer;
    FakeSelector selector;
    FakePermission permission;
    test::FakeClipboardWriter clipboard;
    BookmarkedScreenshotFolder folder{settings};
    test::FakeSaver saver{folder};
    // The text reader answers inside the call and the clock stands still. A text run therefore
    // waits for just two things, the selection and the clipboard, and its result reads "Hello"
    // whatever was captured.
    ScreenshotService screenshots{{settings, capturer, selector, permission, clipboard, saver,
                                   [](const QImage&, std::function<void(RecognizedText)> done) {
                                       done({QStringLiteral("Hello"), false});
                                   },
                                   [] { return QDateTime(QDate(2026, 3, 4), QTime(9, 5, 7)); }}};
    QList<CapturedScreenshot> edited;
    // The editor's callbacks, held in the order the shots were sent. Nothing answers them by
    // itself, so a test can look at the companion between the hand-over to the editor and the
    // editor's reply.
    QList<std::function<void(EditorAnswer)>> editorAnswers;
    std::unique_ptr<CompanionController> c;

    // The command and the pointer are in place before the controller is built. The pointer starts
    // away from the paper because one resting on it renews the linger, which would keep papers
    // open in tests that expect them to close.
    Fixture()
    {
        commands.registerCommand(
            command(QStringLiteral("shots"), [] { return CommandOutcome::showPaper(PaperMode::screenshot); }));
        pointer = away;
        CompanionController::Services made = services();
        made.screenshots = &screenshots;
        c = std::make_unique<CompanionController>(std::move(made));
        c->editScreenshot = [this](const CapturedScreenshot& s, bool, std::function<void(EditorAnswer)> answered) {
            edited << s;
            editorAnswers << std::move(answered);
        };
    }
    // This and reach() hide the test bed's functions of the same name and pass the fixture's own
    // controller, so the base versions have to be called by their qualified names.
    void awake() { CompanionTestBed::awake(*c); }
    void reach(State state) { CompanionTestBed::reach(*c, state); }
    // A capture of the shortcut, delivered on the awake companion.
    void showShot(const CapturedScreenshot& s, bool lingers = true)
    {
        awake();
        // The second argument says that the run was started on the paper, and such a result does
        // not linger. Asking for lingers = false is therefore the same as passing true here.
        c->deliverCaptureOutcome(captured(s), !lingers);
        settle();
        QVERIFY(showsPaper());
    }
    // The chooser, opened from the command paper.
    void openChooser()
    {
        // Going by the command, and not by setting the paper mode, puts the chooser on top of the
        // command paper. Esc in keysByContent() is expected to lead back there.
        reach(State::notepad);
        c->runCommand(CommandID(QStringLiteral("shots")));
        settle();
        QVERIFY(showsPaper());
        QCOMPARE(paper().content().kind, Content::choosing);
    }
    // Hands the command to the controller directly, with no key event or focus involved. The
    // result tells whether the paper consumed the key, which is a separate matter from whether the
    // key had an effect.
    bool key(K kind)
    {
        OverlayKeyCommand command;
        command.kind = kind;
        return c->handleScreenshotPaperKey(command);
    }
    // Both halves are needed, since the notepad state is shared by several papers: after
    // setPaperMode(PaperMode::commands) the state is still notepad while the screenshot paper is
    // gone.
    bool showsPaper() const { return c->state() == State::notepad && c->paperMode() == PaperMode::screenshot; }
    ScreenshotPaperModel& paper() const { return c->screenshotPaper(); }
    // A missing note and an empty one both read as an empty string here, so comparisons need no
    // check of the optional first.
    QString note() const { return paper().note().value_or(QString()); }
    // Rests the pointer in the middle of the open paper.
    void pointAtPaper()
    {
        // The frame is an optional and is checked before it is read: it takes an open paper, so
        // call this after showShot() or openChooser().
        const std::optional<QRectF> frame = c->visiblePaperFrame();
        QVERIFY(frame);
        // The frame and the pointer count y in opposite directions on the 800 high screen. A paper
        // centred at y = 700 is under the pointer at 800 - 700 = 100; x is the same in both.
        pointer = {frame->center().x(), 800 - frame->center().y()};
    }
};

// The quick-annotate panel, recording only how often it was brought forward.
struct FakeAnnotationPanel final : InPlaceAnnotationPresenting
{
    // hasPanel() follows present() and dismiss() through the shown flag, while orderOut() leaves
    // the flag alone: a panel that was ordered out still counts as present.
    void present(InPlaceAnnotationSession&, const InPlaceAnnotationActions&) override { shown = true; }
    void dismiss() override { shown = false; }
    bool hasPanel() const override { return shown; }
    void bringToFront() override { ++fronts; }
    void orderOut() override {}
    bool shown = false;
    int fronts = 0;
};

// Quick annotation whose in-place captures wait for the test's answer.
struct QuickAnnotate
{
    // The coordinator is created in the body, once the panel, the editor and the fakes it refers
    // to exist. It is also the last member, so it goes first on destruction. The service callbacks
    // hold this, so an object of this type must stay where it was made.
    explicit QuickAnnotate(AppSettings& settings)
        : folder(settings)
    {
        QuickAnnotateServices s;
        s.captureInPlace = [this](ScreenshotDestination, std::function<void(InPlaceCaptureOutcome)> done) {
            captures << std::move(done);
        };
        // This callback and encodePNG drop the completion they are given, so work that goes
        // through them stays unfinished. The tests here look at how quick annotation starts and do
        // not wait for text or an encoded picture from it.
        s.copyRecognizedText = [](const QImage&, const QDateTime&, std::function<void(Result<QString, ScreenshotError>)>) {};
        s.releaseSelection = [] {};
        s.displays = [] { return QList<CaptureDisplay>{display}; };
        s.saveLocation = [] { return ScreenshotSaveLocation::folder; };
        s.clipboard = &clipboard;
        s.saver = &saver;
        s.encodePNG = [](const QImage&, double, QObject*, std::function<void(std::optional<QByteArray>)>) {};
        coordinator = std::make_unique<QuickAnnotateCoordinator>(std::move(s), fullEditor, panel,
                                                                 [](const CaptureDisplay& d) { return InPlaceScreen{d, 0}; });
    }
    // Takes the oldest held capture off the list before answering it, so one capture cannot be
    // answered twice. The list must not be empty; quickAnnotateStarts() checks its size first.
    void answer(const InPlaceCaptureOutcome& outcome) { captures.takeFirst()(outcome); }

    BookmarkedScreenshotFolder folder;
    test::FakeWindowPresenter editorWindow;
    // The full editor has a clipboard and a saver of its own, so what it writes cannot be mistaken
    // for the writes of the in-place services below.
    test::FakeClipboardWriter editorClipboard;
    test::FakeSaver editorSaver{folder};
    AnnotationEditorCoordinator fullEditor{editorClipboard, editorSaver, [] { return ScreenshotSaveLocation::folder; },
                                           editorWindow};
    test::FakeClipboardWriter clipboard;
    test::FakeSaver saver{folder};
    FakeAnnotationPanel panel;
    QList<std::function<void(InPlaceCaptureOutcome)>> captures;
    std::unique_ptr<QuickAnnotateCoordinator> coordinator;
};

// Looks through the whole timeline the animator has loaded and not just at the segment playing
// now. It can therefore be asked right after a call that starts an animation, with no time
// advanced. Without a player nothing is playing, so the answer is false.
bool plays(const CharacterAnimator& animator, CharacterPhase phase)
{
    if (!animator.player())
        return false;
    const auto& segments = animator.player()->timeline.segments;
    return std::any_of(segments.begin(), segments.end(), [&](const auto& s) { return s.phase == phase; });
}

} // namespace

// Lets addColumn<State>() and QFETCH carry the enum through QVariant. The macro has to stand
// outside any namespace, which is why it follows the closing brace of the anonymous one.
Q_DECLARE_METATYPE(CompanionState)

class TestCompanionScreenshotSession : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls a slot once for each row of the _data slot with the same name. Each call
    // builds its own Fixture, so rows share no state and can be run one at a time or in any order.
    void runRulesByState_data();
    void runRulesByState();
    void captureFromThePaperComesBackWithoutLingering();
    void resultsByState_data();
    void resultsByState();
    void lingering_data();
    void lingering();
    void lingerRenewedUnderThePointer_data();
    void lingerRenewedUnderThePointer();
    void copyClosesAfterAHandOver_data();
    void copyClosesAfterAHandOver();
    void focusLossDuringASave();
    void lateAnswers_data();
    void lateAnswers();
    void keysByContent_data();
    void keysByContent();
    void editorAnswers_data();
    void editorAnswers();
    void notch_data();
    void notch();
    void quickAnnotateStarts_data();
    void quickAnnotateStarts();
};

// The "after" state is compared twice: right after the start and again once the selection is
// cancelled. For the open paper it is idle both times, so a cancelled run does not bring the paper
// back.
void TestCompanionScreenshotSession::runRulesByState_data()
{
    QTest::addColumn<State>("state");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<bool>("starts");
    QTest::addColumn<State>("after");
    QTest::addColumn<int>("phase"); // the mascot plays it, or -1

    // Kept as an int so that the column can also hold -1. That value skips the animation check; it
    // does not claim that the mascot plays nothing.
    const int noticing = int(CharacterPhase::noticingCapture);
    QTest::newRow("sleeping") << State::sleeping << false << true << State::sleeping << -1;
    QTest::newRow("idle notices") << State::idle << false << true << State::idle << noticing;
    QTest::newRow("paper makes way") << State::notepad << false << true << State::idle << noticing;
    QTest::newRow("working") << State::working << false << true << State::working << -1;
    QTest::newRow("dragging refuses") << State::dragging << false << false << State::dragging << -1;
    QTest::newRow("a run under way refuses") << State::idle << true << false << State::idle << -1;
}

void TestCompanionScreenshotSession::runRulesByState()
{
    QFETCH(State, state);
    QFETCH(bool, busy);
    QFETCH(bool, starts);
    QFETCH(State, after);
    QFETCH(int, phase);
    Fixture f;
    f.reach(state);
    if (busy) {
        // This first run is left at its selection without an answer, so it is still under way when
        // the second request comes.
        f.c->startCapture(CaptureMode::area);
        f.settle();
    }
    // Counts are taken before the request under test because the setup may already have raised
    // them. In the busy row presented is 1 before and must still be 1 after, a difference of 0,
    // while a run that starts gives a difference of 1.
    const int presented = f.selector.presented;
    // Not every state has made a panel by now, so a missing one counts as 0. The comparison below
    // reads the panel only in the notepad row, where the open paper has one.
    const int keyGiven = f.panel ? f.panel->giveUpCount : 0;
    f.c->startCapture(CaptureMode::area);
    // Checked before settle(): the selection and the change of state have to come within
    // startCapture() itself, not in a later turn of the event loop.
    QCOMPARE(f.selector.presented - presented, starts ? 1 : 0);
    QCOMPARE(f.c->state(), after);
    if (phase >= 0)
        QVERIFY(plays(f.c->animator(), CharacterPhase(phase)));
    if (state == State::notepad)
        QCOMPARE(f.panel->giveUpCount, keyGiven + 1); // the keyboard goes back while the user selects
    if (starts) {
        // Cancelled: only the acknowledgement, nothing shown.
        f.selector.cancel();
        f.settle();
        QCOMPARE(f.c->state(), after);
        QVERIFY(f.screenshots.isIdle());
    }
}

void TestCompanionScreenshotSession::captureFromThePaperComesBackWithoutLingering()
{
    Fixture f;
    f.openChooser();
    // Three steps down take the chooser from the mode it opens on to text. The comparison below
    // guards this, so a change in the order of the modes fails there and not somewhere in the run.
    for (int i = 0; i < 3; ++i)
        QVERIFY(f.key(K::moveDown));
    QCOMPARE(f.paper().selectedMode(), CaptureMode::text);
    QVERIFY(f.key(K::confirm));
    // The paper makes way for the selection ...
    QCOMPARE(f.c->state(), State::idle);
    QCOMPARE(f.selector.presented, 1);
    f.settle();
    // The order is fixed. Choosing the area lets the capturer and the text reader answer in the
    // same call, which leaves the copy waiting; finishing the clipboard before that would find no
    // copy to finish.
    f.selector.chooseArea();
    f.clipboard.finish(true);
    f.settle();
    // ... and comes back with the text, staying until closed.
    QVERIFY(f.showsPaper());
    QCOMPARE(f.paper().content(), ScreenshotPaperContent::readText(QStringLiteral("Hello")));
    QCOMPARE(f.note(), QStringLiteral("Copied to the clipboard."));
    QVERIFY(!f.c->screenshotSession().lingers);
    // More than three times the 6 s linger, so a linger started by mistake, or even one renewed
    // twice, would have closed the paper by now.
    f.scheduler.advance(20s);
    QVERIFY(f.showsPaper());
}

// The rows without a paper, working and dragging, are checked for the kept shot and for an
// untouched paper alone. Their returnsToSleep value is not read, because the test returns before
// that comparison.
void TestCompanionScreenshotSession::resultsByState_data()
{
    QTest::addColumn<State>("state");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("returnsToSleep");
    QTest::newRow("sleeping") << State::sleeping << true << true;
    QTest::newRow("waking") << State::waking << true << false;
    QTest::newRow("falling asleep") << State::returningToSleep << true << true;
    QTest::newRow("idle") << State::idle << true << false;
    QTest::newRow("on the open paper") << State::notepad << true << false;
    QTest::newRow("working") << State::working << false << false;
    QTest::newRow("dragging") << State::dragging << false << false;
}

void TestCompanionScreenshotSession::resultsByState()
{
    QFETCH(State, state);
    QFETCH(bool, shown);
    QFETCH(bool, returnsToSleep);
    Fixture f;
    f.reach(state);
    const CapturedScreenshot s = shot();
    // Passed as not started on the paper, also in the row where a paper is open. The missing
    // linger in that row therefore comes from the open paper and not from where the run began.
    f.c->deliverCaptureOutcome(captured(s), false);
    QCOMPARE(f.recent.shots().first().id, s.id); // kept whatever happens on screen
    QCOMPARE(f.showsPaper(), shown);
    // A result that is not shown must not reach the paper's model either, or the next time the
    // paper opens it would have this picture on it.
    QCOMPARE(f.paper().shot().has_value(), shown);
    if (!shown)
        return;
    QCOMPARE(f.paper().content().kind, Content::result);
    QCOMPARE(f.c->screenshotSession().returnsToSleep, returnsToSleep);
    // Over an open paper nothing closes it by itself.
    QCOMPARE(f.c->screenshotSession().lingers, state != State::notepad);
    QVERIFY(f.panel->key);
}

// A row that lingers ends where the companion was before, with the sleeper on its way back to
// sleep. A row that does not linger ends in notepad: those are runs begun on the paper and results
// with a failure the user has to read. A cancelled save is the user's own choice and lingers like
// a success.
void TestCompanionScreenshotSession::lingering_data()
{
    QTest::addColumn<State>("state");
    QTest::addColumn<bool>("fromPaper");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<bool>("lingers");
    QTest::addColumn<State>("after");

    QTest::newRow("from sleep, back to sleep") << State::sleeping << false << "copied" << true
                                               << State::returningToSleep;
    QTest::newRow("from idle") << State::idle << false << "copied" << true << State::idle;
    QTest::newRow("text") << State::idle << false << "text" << true << State::idle;
    QTest::newRow("started on the paper") << State::idle << true << "copied" << false << State::notepad;
    QTest::newRow("a problem") << State::idle << false << "problem" << false << State::notepad;
    QTest::newRow("copy failed") << State::idle << false << "copy failed" << false << State::notepad;
    QTest::newRow("save failed") << State::idle << false << "save failed" << false << State::notepad;
    QTest::newRow("save cancelled in the panel") << State::idle << false << "save cancelled" << true << State::idle;
}

void TestCompanionScreenshotSession::lingering()
{
    QFETCH(State, state);
    QFETCH(bool, fromPaper);
    QFETCH(QString, outcome);
    QFETCH(bool, lingers);
    QFETCH(State, after);
    Fixture f;
    f.reach(state);
    using Save = ScreenshotSaveResult;
    const CapturedScreenshot s = shot();
    // Any name not listed falls through to the last branch, a shot that was copied. A misspelt
    // outcome in the table would thus be tested as "copied" without a complaint.
    const ScreenshotRunOutcome run =
        outcome == "text"             ? ScreenshotRunOutcome::text(QStringLiteral("Hi"))
        : outcome == "problem"        ? ScreenshotRunOutcome::failed(ScreenshotError::captureFailed)
        : outcome == "copy failed"    ? captured(s, {false, std::nullopt})
        : outcome == "save failed"    ? captured(s, {std::nullopt, Save::failure(ScreenshotSaveError::failed)})
        : outcome == "save cancelled" ? captured(s, {std::nullopt, Save::cancelled()})
                                      : captured(s);
    f.c->deliverCaptureOutcome(run, fromPaper);
    f.settle();
    QVERIFY(f.showsPaper());
    QCOMPARE(f.c->screenshotSession().lingers, lingers);
    // The two steps hold the limit from both sides: at 5999 ms the paper must still be there, and
    // at 6000 ms a lingering one must be gone. Rows that do not linger stay in notepad past both.
    f.scheduler.advance(5999ms);
    QVERIFY(f.showsPaper());
    f.scheduler.advance(1ms);
    QCOMPARE(f.c->state(), after);
}

void TestCompanionScreenshotSession::lingerRenewedUnderThePointer_data()
{
    QTest::addColumn<int>("renewals");
    QTest::newRow("pointer away") << 0;
    QTest::newRow("resting once") << 1;
    QTest::newRow("resting three times") << 3;
}

// Each time 6 s run out with the pointer on the paper, another 6 s begin. With 3 renewals the
// paper is still open at 18 s, then the pointer leaves and it closes at 24 s. With 0 the pointer
// leaves before any time passes, and the plain 6 s apply.
void TestCompanionScreenshotSession::lingerRenewedUnderThePointer()
{
    QFETCH(int, renewals);
    Fixture f;
    f.showShot(shot());
    f.pointAtPaper();
    for (int i = 0; i < renewals; ++i) {
        f.scheduler.advance(6s);
        QVERIFY(f.showsPaper());
    }
    f.pointer = away;
    f.scheduler.advance(6s);
    QCOMPARE(f.c->state(), State::idle);
}

// The note is compared right after the clipboard answers, before anything else happens. That is
// why the save and drag rows expect the same text as the row that closes.
void TestCompanionScreenshotSession::copyClosesAfterAHandOver_data()
{
    QTest::addColumn<QString>("meanwhile"); // what happens 0.3 s after the copy
    QTest::addColumn<bool>("copied");
    QTest::addColumn<State>("after");       // 1 s after the copy
    QTest::addColumn<QString>("note");

    const QString done = CompanionController::copiedFromPaperText();
    QTest::newRow("closes 0.7 s later") << QString() << true << State::idle << done;
    QTest::newRow("a save calls the close off") << "save" << true << State::notepad << done;
    QTest::newRow("a drag calls the close off") << "drag" << true << State::dragging << done;
    QTest::newRow("failed: stays with the message")
        << QString() << false << State::notepad << QStringLiteral("I couldn't copy it — try Copy again.");
}

void TestCompanionScreenshotSession::copyClosesAfterAHandOver()
{
    QFETCH(QString, meanwhile);
    QFETCH(bool, copied);
    QFETCH(State, after);
    QFETCH(QString, note);
    Fixture f;
    const CapturedScreenshot s = shot();
    // Shown without a linger, so the hand-over is the only timer that could close this paper.
    f.showShot(s, false);
    bool handedOver = false;
    // The flag belongs to the moment of closing and may be gone again by the time the test looks,
    // so it is recorded from the change signal. Once seen, it stays true in the local variable.
    QObject::connect(f.c.get(), &CompanionController::screenshotSessionChanged, f.c.get(),
                     [&] { handedOver = handedOver || f.c->screenshotSession().handsOver; });
    const int keyGiven = f.panel->giveUpCount;

    QVERIFY(f.key(K::copy));
    QCOMPARE(f.clipboard.payloads.size(), 1);
    f.clipboard.finish(copied);
    QCOMPARE(f.note(), note);
    f.scheduler.advance(300ms);
    if (meanwhile == "save") {
        QVERIFY(f.key(K::save));
    } else if (meanwhile == "drag") {
        // The mascot's centre is turned into a pointer position by the same flip of y as in
        // pointAtPaper(). The press has to hit the mascot, and a move of 20 to the side is enough
        // to make it a drag.
        const QPointF centre = f.c->displayedCharacterCenter();
        const DesktopPoint at{centre.x(), 800 - centre.y()};
        QVERIFY(f.c->characterMouseDown(at));
        f.c->characterMouseDragged({at.x + 20, at.y});
    }
    // 300 + 399 = 699 ms since the copy: the paper must still be open. The next millisecond makes
    // it 700, when the close is due, and the 300 ms after that bring it to the full second and
    // show that the state holds.
    f.scheduler.advance(399ms);
    QCOMPARE(f.c->state(), meanwhile == "drag" ? State::dragging : State::notepad);
    f.scheduler.advance(1ms);
    QCOMPARE(f.c->state(), after);
    f.scheduler.advance(300ms);
    QCOMPARE(f.c->state(), after);
    // Where a save or a drag steps in, the hand-over flag must not have been seen at all. It may
    // therefore be raised when the paper closes, not as soon as the copy has succeeded.
    const bool closedByHandOver = meanwhile.isEmpty() && copied;
    QCOMPARE(handedOver, closedByHandOver);
    if (closedByHandOver)
        QVERIFY(f.panel->giveUpCount > keyGiven); // the keyboard goes back to the app in front
}

void TestCompanionScreenshotSession::focusLossDuringASave()
{
    // The save panel takes the keyboard from the paper: the paper stays for
    // the answer, and goes when the keyboard leaves it afterwards.
    Fixture f;
    f.showShot(shot(), false);
    // The save stays open until saver.finish(), and isSavingFromPaper() covers that whole wait.
    // While it is true, resignKey() leaves the paper alone; the second resignKey() below does the
    // same thing after the answer and closes it.
    QVERIFY(f.key(K::save));
    QVERIFY(f.c->isSavingFromPaper());
    QVERIFY(!f.panel->staysOnTop); // the save panel may stay over the paper
    f.c->resignKey();
    f.settle();
    QVERIFY(f.showsPaper());
    f.saver.finish(ScreenshotSaveResult::saved(QStringLiteral("/home/u/Pictures/a.png")));
    QVERIFY(!f.c->isSavingFromPaper());
    QVERIFY(f.panel->staysOnTop);
    f.c->resignKey();
    f.settle();
    QVERIFY(!f.showsPaper());
}

// Two tasks, two results and three interruptions give 12 rows. Three of them reopen the paper,
// those of the failed save; the other nine expect the late answer to change nothing on screen.
void TestCompanionScreenshotSession::lateAnswers_data()
{
    QTest::addColumn<QString>("task");
    QTest::addColumn<bool>("works");
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<bool>("reopens");

    for (const QString task : {"copy", "save"}) {
        for (const bool works : {true, false}) {
            for (const QString meanwhile : {"another shot", "paper closed", "another paper"}) {
                // Only a failed save whose paper went away comes back to say so.
                const bool reopens = task == "save" && !works;
                QTest::addRow("%s %s, %s", qPrintable(task), works ? "works" : "fails", qPrintable(meanwhile))
                    << task << works << meanwhile << reopens;
            }
        }
    }
}

void TestCompanionScreenshotSession::lateAnswers()
{
    QFETCH(QString, task);
    QFETCH(bool, works);
    QFETCH(QString, meanwhile);
    QFETCH(bool, reopens);
    Fixture f;
    const CapturedScreenshot first = shot();
    f.showShot(first, false);
    QVERIFY(f.key(task == "copy" ? K::copy : K::save));

    const CapturedScreenshot second = shot();
    if (meanwhile == "another shot") {
        // A second shot over the open paper replaces the first at once, while the first shot's
        // copy or save is still waiting.
        f.c->deliverCaptureOutcome(captured(second), false);
        QCOMPARE(f.paper().shot()->id, second.id);
    } else if (meanwhile == "paper closed") {
        f.c->send(Event::closeNotepad);
    } else {
        // The state stays notepad here and only the paper changes. An answer that checked the
        // state alone would take the command paper for its own.
        f.c->setPaperMode(PaperMode::commands);
    }
    f.settle();
    // Taken after the interruption has settled and before the answer arrives, so the comparisons
    // at the end show the effect of the late answer alone.
    const QString noteBefore = f.note();
    const State stateBefore = f.c->state();
    const PaperMode modeBefore = f.c->paperMode();

    if (task == "copy")
        f.clipboard.finish(works);
    else
        f.saver.finish(works ? ScreenshotSaveResult::saved(QStringLiteral("/home/u/Pictures/a.png"))
                             : ScreenshotSaveResult::failure(ScreenshotSaveError::failed));
    // Two seconds are well past the 0.7 s hand-over, so a late copy that still set off a close
    // would be caught by the state check at the end.
    f.scheduler.advance(2s);
    f.settle();
    if (reopens) {
        QVERIFY(f.showsPaper());
        // The failed save brings its own shot back, even in the row where the second shot had
        // taken the paper over. The message then stands beside the picture that was not saved.
        QCOMPARE(f.paper().shot()->id, first.id);
        QCOMPARE(f.note(), ScreenshotDelivery({std::nullopt, ScreenshotSaveResult::failure(ScreenshotSaveError::failed)}).message());
        QVERIFY(!f.c->screenshotSession().lingers);
        return;
    }
    QCOMPARE(f.note(), noteBefore);
    QCOMPARE(f.c->state(), stateBefore);
    QCOMPARE(f.c->paperMode(), modeBefore);
}

// A key can be consumed and still do nothing: arrows on a result are swallowed with true and
// "nothing". With false the paper leaves the key to its caller, as with Ctrl+C in the chooser,
// which has no picture yet. Content and key are ints so that no further enum needs registering
// with QVariant.
void TestCompanionScreenshotSession::keysByContent_data()
{
    QTest::addColumn<int>("content");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("consumed");
    // "closes", "back", "mode+1", "mode-1", "destination+1", "destination-1",
    // "captures", "copies", "saves", "edits", "says no picture" or "nothing".
    QTest::addColumn<QString>("effect");

    const int choosing = int(Content::choosing);
    const int result = int(Content::result);
    const int text = int(Content::text);
    const int problem = int(Content::problem);
    QTest::newRow("chooser Esc") << choosing << int(K::escape) << true << "back";
    QTest::newRow("chooser up") << choosing << int(K::moveUp) << true << "mode-1";
    QTest::newRow("chooser down") << choosing << int(K::moveDown) << true << "mode+1";
    QTest::newRow("chooser left") << choosing << int(K::moveLeft) << true << "destination-1";
    QTest::newRow("chooser right") << choosing << int(K::moveRight) << true << "destination+1";
    QTest::newRow("chooser Enter") << choosing << int(K::confirm) << true << "captures";
    QTest::newRow("chooser Ctrl+C") << choosing << int(K::copy) << false << "nothing";
    QTest::newRow("chooser Ctrl+S") << choosing << int(K::save) << false << "nothing";
    QTest::newRow("chooser Ctrl+E") << choosing << int(K::edit) << false << "nothing";
    QTest::newRow("chooser Shift+Enter") << choosing << int(K::confirmKeepingOpen) << false << "nothing";
    QTest::newRow("result Esc") << result << int(K::escape) << true << "closes";
    QTest::newRow("result Enter") << result << int(K::confirm) << true << "closes";
    QTest::newRow("result up") << result << int(K::moveUp) << true << "nothing";
    QTest::newRow("result right") << result << int(K::moveRight) << true << "nothing";
    QTest::newRow("result Ctrl+C") << result << int(K::copy) << true << "copies";
    QTest::newRow("result Ctrl+S") << result << int(K::save) << true << "saves";
    QTest::newRow("result Ctrl+E") << result << int(K::edit) << true << "edits";
    QTest::newRow("result pin") << result << int(K::togglePin) << false << "nothing";
    QTest::newRow("result delete") << result << int(K::deleteEntry) << false << "nothing";
    QTest::newRow("result next tab") << result << int(K::nextTab) << false << "nothing";
    QTest::newRow("text Enter") << text << int(K::confirm) << true << "closes";
    // Without a picture, copy is consumed and the row asks for no message, while save and edit
    // have to say that there is none. "nothing" does not look at the note, so this row would not
    // notice a message.
    QTest::newRow("text Ctrl+C without a picture") << text << int(K::copy) << true << "nothing";
    QTest::newRow("text Ctrl+S without a picture") << text << int(K::save) << true << "says no picture";
    QTest::newRow("text Ctrl+E without a picture") << text << int(K::edit) << true << "says no picture";
    QTest::newRow("text down") << text << int(K::moveDown) << true << "nothing";
    QTest::newRow("problem Esc") << problem << int(K::escape) << true << "closes";
    QTest::newRow("problem Enter") << problem << int(K::confirm) << true << "closes";
    QTest::newRow("problem left") << problem << int(K::moveLeft) << true << "nothing";
    QTest::newRow("problem Ctrl+C") << problem << int(K::copy) << false << "nothing";
    QTest::newRow("problem Ctrl+S") << problem << int(K::save) << false << "nothing";
    QTest::newRow("problem Ctrl+E") << problem << int(K::edit) << false << "nothing";
}

void TestCompanionScreenshotSession::keysByContent()
{
    QFETCH(int, content);
    QFETCH(int, key);
    QFETCH(bool, consumed);
    QFETCH(QString, effect);
    Fixture f;
    switch (Content(content)) {
    case Content::choosing:
        // Rows other than Enter start from mode index 1, which leaves room on both sides: up must
        // give 0 and down must give 2.
        f.openChooser();
        // Enter captures an area: the selection shows.
        f.paper().setSelectedModeIndex(K(key) == K::confirm ? 0 : 1);
        f.paper().setDestination(ScreenshotDestination::save);
        break;
    case Content::result:
        f.showShot(shot());
        break;
    case Content::text:
        // A text result is delivered without a shot, which is what the three "without a picture"
        // rows need.
        f.awake();
        f.c->deliverCaptureOutcome(ScreenshotRunOutcome::text(QStringLiteral("Hello")), false);
        f.settle();
        break;
    case Content::problem:
        f.awake();
        // Also on a permission problem: there are no desktop settings to open.
        f.c->deliverCaptureOutcome(ScreenshotRunOutcome::failed(ScreenshotError::permissionDenied), false);
        f.settle();
        break;
    }
    QVERIFY(f.showsPaper());
    // Read before the key is pressed, since the expected mode and destination are worked out from
    // where the paper stood.
    const int mode = f.paper().selectedModeIndex();
    const ScreenshotDestination destination = f.paper().destination();

    QCOMPARE(f.key(K(key)), consumed);
    f.settle();

    // Steps through the destinations as a ring. Adding the size before the remainder keeps a step
    // back from the first one from going negative: with three entries, (0 - 1 + 3) % 3 = 2, the
    // last one.
    const auto step = [](ScreenshotDestination d, int by) {
        const auto& all = ScreenshotPaperModel::destinations;
        const int at = int(std::find(all.begin(), all.end(), d) - all.begin());
        return all[size_t((at + by + int(all.size())) % int(all.size()))];
    };
    // Capturing and editing close the paper too, since it makes way for the selection or the
    // editor. These rows therefore expect idle, just as Esc on a result does.
    const bool closes = effect == "closes" || effect == "captures" || effect == "edits";
    QCOMPARE(f.c->state(), closes ? State::idle : State::notepad);
    if (!closes)
        QCOMPARE(f.c->paperMode(), effect == "back" ? PaperMode::commands : PaperMode::screenshot);
    // Each comparison counts as 1 or 0, so "mode+1" from index 1 expects 1 + 1 - 0 = 2, and every
    // other effect but "mode-1" expects the index unchanged.
    QCOMPARE(f.paper().selectedModeIndex(), mode + (effect == "mode+1") - (effect == "mode-1"));
    QCOMPARE(f.paper().destination(),
             effect == "destination+1" ? step(destination, 1)
             : effect == "destination-1" ? step(destination, -1)
                                         : destination);
    // All four counters are compared in every row, not just the one the effect names. A key that
    // copies as well as saves would fail on the counter expected to be 0.
    QCOMPARE(f.selector.presented, effect == "captures" ? 1 : 0);
    QCOMPARE(f.clipboard.payloads.size(), effect == "copies" ? 1 : 0);
    QCOMPARE(f.saver.pending.size(), effect == "saves" ? 1 : 0);
    QCOMPARE(f.edited.size(), effect == "edits" ? 1 : 0);
    if (effect == "says no picture")
        QCOMPARE(f.note(), CompanionController::noPictureText());
    if (effect == "captures")
        QCOMPARE(f.screenshots.flow().phase.kind, ScreenshotPhase::Kind::selecting);
}

// Where the paper stays away the note is not compared, so the empty string in those two rows is a
// filler for the column.
void TestCompanionScreenshotSession::editorAnswers_data()
{
    QTest::addColumn<QString>("answer"); // the editor's, or "no editor"
    QTest::addColumn<bool>("paper");     // the paper shows the shot again
    QTest::addColumn<QString>("note");

    QTest::newRow("opened") << "opened" << false << QString();
    QTest::newRow("the user kept the editor's own work") << "kept" << false << QString();
    QTest::newRow("busy with a question") << "busy" << true << CompanionController::editorBusyText();
    QTest::newRow("no editor") << "no editor" << true << CompanionController::editorMissingText();
}

void TestCompanionScreenshotSession::editorAnswers()
{
    // Whatever keeps the editor from opening the shot is said on the paper.
    QFETCH(QString, answer);
    QFETCH(bool, paper);
    QFETCH(QString, note);
    Fixture f;
    const CapturedScreenshot s = shot();
    f.showShot(s);
    // With no callback set the paper has nobody to make way for. It stays open with the message,
    // so the linger check at the end, meant for a paper that was brought back, leaves this row
    // out.
    if (answer == "no editor")
        f.c->editScreenshot = nullptr;
    QVERIFY(f.key(K::edit));
    f.settle();
    if (answer != "no editor") {
        // The paper has to be gone before the editor has answered. A busy editor is then shown to
        // bring it back, not merely to leave it open.
        QVERIFY(!f.showsPaper()); // it makes way for the editor at once
        QCOMPARE(f.editorAnswers.size(), 1);
        f.editorAnswers.takeFirst()(answer == "opened" ? EditorAnswer::opened
                                    : answer == "kept" ? EditorAnswer::kept
                                                       : EditorAnswer::busy);
        f.settle();
    }
    QCOMPARE(f.showsPaper(), paper);
    if (!paper)
        return;
    QCOMPARE(f.paper().shot()->id, s.id);
    QCOMPARE(f.note(), note);
    // Brought back, it stays until the user has read it.
    if (answer != "no editor")
        QVERIFY(!f.c->screenshotSession().lingers);
}

// The fixture starts asleep in each row. With the notch in use the companion must still be asleep
// at the end, as the notch takes the result; without it the same text capture wakes the companion
// and opens the paper.
void TestCompanionScreenshotSession::notch_data()
{
    QTest::addColumn<bool>("notchInUse");
    QTest::addColumn<bool>("fromNotch");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<int>("notice"); // the notch's notice kind, or -1
    QTest::addColumn<State>("after");

    using N = NotchWorkspaceNotice::Kind;
    QTest::newRow("asleep with the notch: only the notch")
        << true << false << false << int(N::copied) << State::sleeping;
    QTest::newRow("from the notch") << true << true << false << int(N::copied) << State::sleeping;
    // The workspace says a capture was cancelled only while it is open.
    QTest::newRow("cancelled from the notch") << true << true << true << -1 << State::sleeping;
    QTest::newRow("no notch: the paper") << false << false << false << -1 << State::notepad;
}

void TestCompanionScreenshotSession::notch()
{
    QFETCH(bool, notchInUse);
    QFETCH(bool, fromNotch);
    QFETCH(bool, cancel);
    QFETCH(int, notice);
    QFETCH(State, after);
    Fixture f;
    // The user's setting and the controller's own active state are separate, and both are set, so
    // that the two agree in either case.
    f.settings.setLivingNotchEnabled(notchInUse);
    f.c->setLivingNotchActive(notchInUse);
    if (fromNotch)
        f.c->captureFromWorkspace(CaptureMode::text);
    else
        f.c->startCapture(CaptureMode::text);
    if (cancel) {
        f.selector.cancel();
    } else {
        // Reading the text is answered within this call, so the copy is already waiting when the
        // clipboard is finished on the next line. Its success is what the "copied" notice reports.
        f.selector.chooseArea();
        f.clipboard.finish(true);
    }
    f.settle();
    QCOMPARE(f.c->state(), after);
    const std::optional<NotchWorkspaceNotice>& shown = f.c->notchWorkspace().model().notice();
    QCOMPARE(shown.has_value(), notice >= 0);
    if (shown)
        QCOMPARE(int(shown->kind()), notice);
    if (notchInUse)
        QVERIFY(!f.paper().shot()); // the notch shows it; no stale picture for a later paper
}

// Where no paper is expected the content is -1 and goes unread; the test checks for the idle state
// instead.
void TestCompanionScreenshotSession::quickAnnotateStarts_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("picks");     // window picks of an ordinary capture taking over
    QTest::addColumn<bool>("paper");    // the screenshot paper shows
    QTest::addColumn<int>("content");

    QTest::newRow("a window: an ordinary window capture") << "window" << 1 << false << -1;
    QTest::newRow("annotating in place: nothing shown") << "captured" << 0 << false << -1;
    QTest::newRow("cancelled") << "cancelled" << 0 << false << -1;
    QTest::newRow("a whole display: its outcome") << "standard" << 0 << true << int(Content::text);
    QTest::newRow("failed") << "failed" << 0 << true << int(Content::problem);
}

void TestCompanionScreenshotSession::quickAnnotateStarts()
{
    QFETCH(QString, answer);
    QFETCH(int, picks);
    QFETCH(bool, paper);
    QFETCH(int, content);
    Fixture f;
    QuickAnnotate quick(f.settings);
    f.c->quickAnnotate = quick.coordinator.get();
    f.awake();
    // No mode is named and the second argument asks for quick annotation, so the request goes to
    // the coordinator. The held capture shows that it arrived there and not at the ordinary
    // selector.
    f.c->startCapture(std::nullopt, true);
    QCOMPARE(quick.captures.size(), 1);
    QVERIFY(f.c->isQuickAnnotateActive());
    // No other run while it starts.
    f.c->startCapture(CaptureMode::display);
    // Still one held capture and no selection: the second request was dropped and not queued,
    // since nothing more may start before the first is answered.
    QCOMPARE(quick.captures.size(), 1);
    QCOMPARE(f.selector.presented, 0);

    if (answer == "window") {
        // Hands the run over to an ordinary window capture. FakeCapturer reports no window for it,
        // so that capture ends after one pick and the companion stays idle with no paper.
        quick.answer(InPlaceCaptureOutcome::window());
    } else if (answer == "captured") {
        QImage image(800, 600, QImage::Format_RGB32);
        image.fill(Qt::gray);
        quick.answer(InPlaceCaptureOutcome::captured(
            InPlaceCapture{QUuid::createUuid(), display, image, 1, QRect(10, 10, 100, 80),
                           QDateTime(QDate(2026, 3, 4), QTime(9, 5, 7))}));
    } else if (answer == "cancelled") {
        quick.answer(InPlaceCaptureOutcome::cancelled());
    } else if (answer == "standard") {
        // This answer carries the finished outcome of an ordinary run, and it is shown on the
        // paper just as a delivered capture would be.
        quick.answer(InPlaceCaptureOutcome::standard(ScreenshotRunOutcome::text(QStringLiteral("Hello"))));
    } else {
        quick.answer(InPlaceCaptureOutcome::failed(ScreenshotError::captureFailed));
    }
    f.settle();
    QCOMPARE(f.capturer.picks, picks);
    QCOMPARE(f.showsPaper(), paper);
    if (answer == "captured") {
        // Annotating: a capture request only brings the panel forward.
        f.c->startCapture(CaptureMode::display);
        // One call to the front and no selection: the request was turned into showing the open
        // panel and did not start a second run beside it.
        QCOMPARE(quick.panel.fronts, 1);
        QCOMPARE(f.selector.presented, 0);
    }
    if (paper)
        QCOMPARE(int(f.paper().content().kind), content);
    else
        QCOMPARE(f.c->state(), State::idle);
}

// Supplies main() and runs the slots of the class. The class with Q_OBJECT is defined in a .cpp,
// so the moc output has to be included here, after the definition, or its meta-object would be
// missing at link time.
QTEST_MAIN(TestCompanionScreenshotSession)
#include "tst_companion_screenshot_session.moc"
