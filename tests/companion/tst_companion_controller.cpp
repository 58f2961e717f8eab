/*
 * Drives a real CompanionController over a fake panel, a fake scheduler, and screens and a pointer
 * that the tests set, then checks the state, paper and panel it ends up with. Fixture registers a
 * few commands, optionally builds a file shelf, and gives them to a fresh controller for each run
 * of a test. A test brings the mascot to a starting state, acts through controller calls or the
 * callbacks in panel->events, and compares. Comparisons made straight after an action see its
 * immediate effect; settle() lets animations finish and scheduler.advance() passes time, so their
 * order matters. The file shelf tests also wait on the event loop with QTRY_COMPARE.
 */
#include "character/frame_clock.h"
#include "commands/command_registry.h"
#include "companion/companion_controller.h"
#include "fileshelf/file_shelf_paper_model.h"
#include "fileshelf/file_shelf_picking.h"
#include "platform/user_defaults.h"
#include "screenshots/recent_captures.h"
#include "settings/app_settings.h"
#include "system/resting_position_store.h"
#include "support/companion_fixtures.h"
#include "support/fake_companion_panel.h"
#include "support/fake_scheduler.h"
#include "support/file_shelf_fixture.h"

#include <QtTest>

using namespace pindle;
using namespace pindle::testing;
using namespace std::chrono_literals;

namespace {

using State = CompanionState;
using Event = CompanionStateMachine::Event;

// A display of 1000 × 800 points at `x` with a 30-point top panel.
// A file picker the test answers.
struct HeldPicker final : FileShelfPicking
{
    // Keeps the callback instead of calling it, so that a test can look at the companion while the
    // picking is still going on. A second request would replace the first callback.
    void chooseItems(std::function<void(QList<QUrl>)> done) override { answer = std::move(done); }
    // Empty until the picker has been asked, which lets addingFilesToTheShelf tell by a comparison
    // with nullptr whether the request got this far. Calling it while empty would throw
    // std::bad_function_call.
    std::function<void(QList<QUrl>)> answer;
};

// The member order matters: members are destroyed in reverse, so the controller goes first, then
// the shelf model it points to, then the shelf fixture whose service that model uses. Moving `c`
// up would leave the controller with a dangling pointer during teardown.
struct Fixture : CompanionTestBed
{
    std::unique_ptr<FileShelfFixture> shelfFixture;
    std::unique_ptr<FileShelfPaperModel> shelf;
    // Borrowed: the picker itself is handed over to the shelf model, so this pointer is good for
    // as long as `shelf` is. It stays null in a fixture without a shelf.
    HeldPicker* picker = nullptr;
    std::unique_ptr<CompanionController> c;

    // Registers one command for each kind of outcome the tests need: choices, a note, a paper and
    // closing. "timer-5" is registered as a choice of "timer", so running it shows what happens
    // after a choice is made. The id "gone" in commandOutcomes must stay unregistered here, since
    // that row is about an unknown command.
    explicit Fixture(bool withShelf = false)
    {
        commands.registerCommand(command(QStringLiteral("timer"), [] { return CommandOutcome::showChoices(); }),
                                 {command(QStringLiteral("timer-5"),
                                          [] { return CommandOutcome::showNote(QStringLiteral("Five minutes.")); })});
        commands.registerCommand(
            command(QStringLiteral("note"), [] { return CommandOutcome::showNote(QStringLiteral("Done.")); }));
        commands.registerCommand(
            command(QStringLiteral("clips"), [] { return CommandOutcome::showPaper(PaperMode::clipboard); }));
        commands.registerCommand(
            command(QStringLiteral("shots"), [] { return CommandOutcome::showPaper(PaperMode::screenshot); }));
        commands.registerCommand(
            command(QStringLiteral("same"), [] { return CommandOutcome::showPaper(PaperMode::commands); }));
        commands.registerCommand(command(QStringLiteral("close"), [] { return CommandOutcome::closeNotepad(); }));
        if (withShelf) {
            shelfFixture = std::make_unique<FileShelfFixture>();
            shelfFixture->load();
            auto held = std::make_unique<HeldPicker>();
            // The raw pointer has to be taken before the move below, because `held` is null
            // afterwards.
            picker = held.get();
            // The last argument reports success at once for whatever URLs it gets, so that step
            // adds no waiting to the tests.
            shelf = std::make_unique<FileShelfPaperModel>(
                *shelfFixture->service, std::move(held),
                [](const QList<QUrl>&, std::function<void(bool)> done) { done(true); });
        }
        // Without a shelf this stores a null pointer. The fileShelf paper still has to open and
        // close then, as the shelf rows of entryPointsByState run on such a fixture.
        CompanionController::Services made = services();
        made.fileShelf = shelf.get();
        c = std::make_unique<CompanionController>(std::move(made));
    }

    // A point of display A given in its top-left coordinates.
    static DesktopPoint onA(QPointF p) { return {p.x(), 800 - p.y()}; }

    // Hides the base method of the same name to supply this fixture's controller; the qualified
    // call is what keeps it from calling itself.
    void awake() { CompanionTestBed::awake(*c); }
    // Brings the companion into a state (through the ways a user gets there).
    void reach(State state, PaperMode paper = PaperMode::commands) { CompanionTestBed::reach(*c, state, paper); }
};

// Whether the animator's timeline goes through that phase.
bool plays(const CharacterAnimator& animator, CharacterPhase phase)
{
    // No player means that nothing is being animated, so the answer is no for whatever phase is
    // asked about.
    if (!animator.player())
        return false;
    const auto& segments = animator.player()->timeline.segments;
    // Searches the whole timeline, not the current moment: a phase counts whether it is over,
    // running or still to come. A negative check therefore says that the phase is not planned at
    // all.
    return std::any_of(segments.begin(), segments.end(), [&](const auto& s) { return s.phase == phase; });
}

// Names the ways in, so that a data row can carry one as a value; perform() turns it into the
// controller call.
enum class Action { commandPaper, clipboard, shelf, notes, timerTwice, toggleAwake, welcome, timerEnd };

// Does what the user does for `action`.
void perform(Fixture& f, Action action)
{
    switch (action) {
    case Action::commandPaper:
        f.c->openCommandPaper();
        break;
    case Action::clipboard:
        f.c->openClipboardHistory();
        break;
    case Action::shelf:
        f.c->togglePaper(PaperMode::fileShelf);
        break;
    case Action::notes:
        f.c->togglePaper(PaperMode::quickNotes);
        break;
    case Action::timerTwice:
        // The same shortcut twice. The checks between the two calls prove that the first one
        // opened the paper on the choices of "timer"; without them, ending in idle could also mean
        // that the paper never opened.
        f.c->openCommandPaper(CommandID(QStringLiteral("timer")));
        QCOMPARE(f.c->state(), State::notepad);
        QCOMPARE(f.c->notepad().choosing()->id, CommandID(QStringLiteral("timer")));
        f.c->openCommandPaper(CommandID(QStringLiteral("timer")));
        break;
    case Action::toggleAwake:
        f.c->toggleAwake();
        break;
    case Action::welcome:
        f.c->showWelcome();
        break;
    case Action::timerEnd:
        f.c->announceTimerEnd(5);
        break;
    }
}

} // namespace

// QTest::addColumn and QFETCH carry values through QVariant and need the type declared to Qt's
// meta-type system. The macro specializes a Qt template, so it has to stand outside the unnamed
// namespace and before the first column of this type.
Q_DECLARE_METATYPE(Action)

class TestCompanionController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs the private slots as tests and calls the slot with the same name plus "_data"
    // first to fill in the rows. The pairs are matched by name, so rename both together.
    void entryPointsByState_data();
    void entryPointsByState();
    void openingAPaperPutsTheWorkspaceAway_data();
    void openingAPaperPutsTheWorkspaceAway();
    void summonAcrossDisplays_data();
    void summonAcrossDisplays();
    void phaseTaskIsCancelledByTransitions();
    void paperOpenedFromSleepFadesOut_data();
    void paperOpenedFromSleepFadesOut();
    void lostDisplaySleepsAtOnce_data();
    void lostDisplaySleepsAtOnce();
    void clickOrDrag_data();
    void clickOrDrag();
    void landingSnapsHome_data();
    void landingSnapsHome();
    void dragOntoAnotherDisplay_data();
    void dragOntoAnotherDisplay();
    void keysAndFocus_data();
    void keysAndFocus();
    void commandOutcomes_data();
    void commandOutcomes();
    void reopenAfterCapture_data();
    void reopenAfterCapture();
    void clickThrough_data();
    void clickThrough();
    void fileDrag_data();
    void fileDrag();
    void droppedFilesAreCaught();
    void addingFilesToTheShelf_data();
    void addingFilesToTheShelf();
    void reactionWaitsForTheDelivery();
    void panelIsMadeOnceAndHeldWeakly();
};

// A row gives two results: `expected` and `expectedPaper` hold right after the action, `settled`
// holds once animations and waits have run out. They differ where the action starts or leaves a
// passing state, such as waking, which ends in idle or, if a paper was asked for, in notepad.
void TestCompanionController::entryPointsByState_data()
{
    QTest::addColumn<State>("from");
    QTest::addColumn<PaperMode>("paper");
    QTest::addColumn<Action>("action");
    QTest::addColumn<State>("expected");
    QTest::addColumn<PaperMode>("expectedPaper");
    QTest::addColumn<State>("settled");

    const auto commands = PaperMode::commands;
    QTest::newRow("idle: command paper opens") << State::idle << commands << Action::commandPaper << State::notepad
                                               << commands << State::notepad;
    QTest::newRow("command paper twice closes") << State::notepad << commands << Action::commandPaper
                                                << State::idle << commands << State::idle;
    QTest::newRow("timer shortcut twice closes") << State::idle << commands << Action::timerTwice << State::idle
                                                 << commands << State::idle;
    // Ignored here means that the action leaves no trace: the state stays working, and no paper is
    // kept back to open later. The row still settles in idle because the work itself runs out.
    QTest::newRow("working: command paper ignored") << State::working << commands << Action::commandPaper
                                                    << State::working << commands << State::idle;
    QTest::newRow("dragging: command paper ignored") << State::dragging << commands << Action::commandPaper
                                                     << State::dragging << commands << State::dragging;
    QTest::newRow("working: clipboard ignored") << State::working << commands << Action::clipboard
                                                << State::working << commands << State::idle;
    QTest::newRow("dragging: shelf ignored") << State::dragging << commands << Action::shelf << State::dragging
                                             << commands << State::dragging;
    // With another paper open, a shortcut neither closes it nor switches. The command paper is the
    // exception: the rows below show it giving way to the clipboard and to the notes.
    QTest::newRow("clipboard open: shelf ignored") << State::notepad << PaperMode::clipboard << Action::shelf
                                                   << State::notepad << PaperMode::clipboard << State::notepad;
    QTest::newRow("notes open: clipboard ignored") << State::notepad << PaperMode::quickNotes << Action::clipboard
                                                   << State::notepad << PaperMode::quickNotes << State::notepad;
    QTest::newRow("commands open: clipboard switches") << State::notepad << commands << Action::clipboard
                                                       << State::notepad << PaperMode::clipboard << State::notepad;
    QTest::newRow("commands open: notes switch") << State::notepad << commands << Action::notes << State::notepad
                                                 << PaperMode::quickNotes << State::notepad;
    // paperMode() keeps naming the last paper after it closes, hence clipboard together with idle.
    // Take the state, not the mode, as the sign that a paper is open.
    QTest::newRow("clipboard open: clipboard closes") << State::notepad << PaperMode::clipboard << Action::clipboard
                                                      << State::idle << PaperMode::clipboard << State::idle;
    QTest::newRow("shelf open: shelf closes") << State::notepad << PaperMode::fileShelf << Action::shelf
                                              << State::idle << PaperMode::fileShelf << State::idle;
    QTest::newRow("asleep: clipboard opens at once") << State::sleeping << commands << Action::clipboard
                                                     << State::notepad << PaperMode::clipboard << State::notepad;
    // The two kinds of paper differ from sleep: the command paper waits for the mascot to wake,
    // while the clipboard above and the notes below go straight to notepad. Both kinds settle in
    // notepad, so the difference shows only in `expected`.
    QTest::newRow("asleep: command paper after waking") << State::sleeping << commands << Action::commandPaper
                                                        << State::waking << commands << State::notepad;
    QTest::newRow("falling asleep: command paper after waking")
        << State::returningToSleep << commands << Action::commandPaper << State::waking << commands
        << State::notepad;
    QTest::newRow("falling asleep: notes open at once") << State::returningToSleep << commands << Action::notes
                                                        << State::notepad << PaperMode::quickNotes << State::notepad;
    QTest::newRow("awake: toggle sleeps") << State::idle << commands << Action::toggleAwake
                                          << State::returningToSleep << commands << State::sleeping;
    QTest::newRow("asleep: a timer's end wakes it") << State::sleeping << commands << Action::timerEnd
                                                    << State::waking << commands << State::idle;
    QTest::newRow("awake: a timer's end changes nothing") << State::idle << commands << Action::timerEnd
                                                          << State::idle << commands << State::idle;
    // A timer's end wakes a sleeping mascot but does not turn round one that is on its way to
    // sleep; the welcome in the next row does.
    QTest::newRow("falling asleep: a timer's end lets it sleep")
        << State::returningToSleep << commands << Action::timerEnd << State::returningToSleep << commands
        << State::sleeping;
    QTest::newRow("falling asleep: the welcome wakes it") << State::returningToSleep << commands << Action::welcome
                                                          << State::waking << commands << State::idle;
    QTest::newRow("falling asleep: toggle wakes") << State::returningToSleep << commands << Action::toggleAwake
                                                  << State::waking << commands << State::idle;
}

void TestCompanionController::entryPointsByState()
{
    QFETCH(State, from);
    QFETCH(PaperMode, paper);
    QFETCH(Action, action);
    QFETCH(State, expected);
    QFETCH(PaperMode, expectedPaper);
    QFETCH(State, settled);

    Fixture f;
    f.reach(from, paper);
    // Confirms the starting point, since an action that is ignored would otherwise look the same
    // as one tried from the wrong state.
    QCOMPARE(f.c->state(), from);
    perform(f, action);
    // Compared before settle(), as waking and returningToSleep are gone once the animations have
    // finished.
    QCOMPARE(f.c->state(), expected);
    QCOMPARE(f.c->paperMode(), expectedPaper);
    f.settle();
    // Two seconds outlast the 1600 ms that work takes, so the rows starting in working have
    // returned to idle by the next line.
    f.scheduler.advance(2s);
    QCOMPARE(f.c->state(), settled);
}

void TestCompanionController::openingAPaperPutsTheWorkspaceAway_data()
{
    QTest::addColumn<State>("from");
    QTest::addColumn<Action>("action");
    QTest::addColumn<PaperMode>("paper");
    QTest::newRow("command paper") << State::idle << Action::commandPaper << PaperMode::commands;
    QTest::newRow("clipboard") << State::idle << Action::clipboard << PaperMode::clipboard;
    QTest::newRow("shelf") << State::idle << Action::shelf << PaperMode::fileShelf;
    QTest::newRow("notes") << State::idle << Action::notes << PaperMode::quickNotes;
    // Starts asleep to cover the path on which the paper opens without a waking state first; the
    // workspace has to close on that path too.
    QTest::newRow("clipboard, waking the mascot") << State::sleeping << Action::clipboard << PaperMode::clipboard;
}

// The mascot's paper and the open workspace never show together: the
// workspace closes as the paper opens.
void TestCompanionController::openingAPaperPutsTheWorkspaceAway()
{
    QFETCH(State, from);
    QFETCH(Action, action);
    QFETCH(PaperMode, paper);
    Fixture f;
    f.reach(from);
    // A reference into the controller's own model, so the later comparison sees what the
    // controller did to it.
    NotchWorkspaceModel& workspace = f.c->notchWorkspace().model();
    workspace.expandToTab(NotchWorkspaceTab::notes);
    f.settle();
    // The workspace must really be open beforehand, or finding it resting at the end would prove
    // nothing.
    QCOMPARE(workspace.state(), NotchWorkspaceState::expanded);
    perform(f, action);
    f.settle();
    QCOMPARE(f.c->state(), State::notepad);
    QCOMPARE(f.c->paperMode(), paper);
    QCOMPARE(workspace.state(), NotchWorkspaceState::resting);
}

void TestCompanionController::summonAcrossDisplays_data()
{
    QTest::addColumn<DisplayPreference>("preference");
    QTest::addColumn<bool>("whileFallingAsleep");
    // The display on which the mascot wakes after the summons. An empty string means that it stays
    // asleep, and the test stops there.
    QTest::addColumn<QString>("wakesOn");

    QTest::newRow("pointer display: moves to the pointer") << DisplayPreference::pointerDisplay << false << "B";
    QTest::newRow("pointer display: while falling asleep") << DisplayPreference::pointerDisplay << true << "B";
    QTest::newRow("notched display: only toggles") << DisplayPreference::notchedDisplay << false << "";
}

// Checks that a summons from another display moves the mascot by way of sleep: it first goes to
// sleep on A and then wakes on B, rather than jumping across while awake. With the notchedDisplay
// preference the pointer's place is of no account and the summons just puts it to sleep.
void TestCompanionController::summonAcrossDisplays()
{
    QFETCH(DisplayPreference, preference);
    QFETCH(bool, whileFallingAsleep);
    QFETCH(QString, wakesOn);

    Fixture f;
    f.settings.setDisplayPreference(preference);
    f.screens.append(screen(QStringLiteral("B"), 1000));
    f.awake();
    QCOMPARE(f.c->stage()->displayID, QStringLiteral("A"));
    if (whileFallingAsleep) {
        f.c->toggleAwake();
        QCOMPARE(f.c->state(), State::returningToSleep);
    }
    // Display B begins at x 1000, so x 1500 puts the pointer well inside it while the mascot
    // stands on A.
    f.pointer = {1500, 400};
    f.c->summon();
    // The same in the three rows. In the row that is already falling asleep the summons must not
    // turn the mascot back on A, which a plain toggle would do.
    QCOMPARE(f.c->state(), State::returningToSleep);
    f.settle();
    // Waking on the other display follows only after the mascot has gone to sleep, so the due
    // tasks are run once settle() has finished that.
    f.scheduler.runDue();
    if (wakesOn.isEmpty()) {
        QCOMPARE(f.c->state(), State::sleeping);
        return;
    }
    QCOMPARE(f.c->state(), State::waking);
    QCOMPARE(f.c->stage()->displayID, wakesOn);
    // The panel has moved to the left edge of B, so the window follows the stage and not just the
    // displayID.
    QCOMPARE(f.panel->frame.x, 1000.0);
}

// Pins the length of work from both sides: still working at 1599 ms, idle at 1600 ms. The second
// half checks that leaving working by another way also drops the wait that would have ended it.
void TestCompanionController::phaseTaskIsCancelledByTransitions()
{
    Fixture f;
    f.awake();
    f.c->send(Event::beginWork);
    f.scheduler.advance(1599ms);
    QCOMPARE(f.c->state(), State::working);
    f.scheduler.advance(1ms);
    QCOMPARE(f.c->state(), State::idle);

    // Busy again and put to sleep meanwhile: the return to idle is dropped
    // (it is the only wait that goes).
    f.c->send(Event::beginWork);
    // Counted while the wait for the end of work is pending, so that the count after toggleAwake()
    // can show that exactly this much has gone.
    const int withPhase = f.scheduler.pendingCount();
    f.scheduler.advance(800ms);
    f.c->toggleAwake();
    QCOMPARE(f.c->state(), State::returningToSleep);
    QCOMPARE(f.scheduler.pendingCount(), withPhase - 1);
    // 800 ms and 1 s make 1800 ms since beginWork, past the 1600 ms at which a leftover wait would
    // have fired. The mascot is still falling asleep because settle() is not called, so the state
    // can be compared unchanged.
    f.scheduler.advance(1s);
    QCOMPARE(f.c->state(), State::returningToSleep);
}

void TestCompanionController::paperOpenedFromSleepFadesOut_data()
{
    QTest::addColumn<bool>("fromSleep");
    QTest::addColumn<PaperMode>("paper");

    QTest::newRow("clipboard from sleep") << true << PaperMode::clipboard;
    QTest::newRow("clipboard while awake") << false << PaperMode::clipboard;
    QTest::newRow("notes from sleep") << true << PaperMode::quickNotes;
    QTest::newRow("notes while awake") << false << PaperMode::quickNotes;
}

// The companion remembers whether a paper was opened from sleep, and closing it leads back to
// where it came from: to sleep with a fade, or to idle with the panel still shown.
void TestCompanionController::paperOpenedFromSleepFadesOut()
{
    QFETCH(bool, fromSleep);
    QFETCH(PaperMode, paper);

    Fixture f;
    // A new fixture starts asleep, so the rows from sleep need no preparation.
    if (!fromSleep)
        f.awake();
    if (paper == PaperMode::clipboard)
        f.c->openClipboardHistory();
    else
        f.c->togglePaper(paper);
    QCOMPARE(f.c->state(), State::notepad);
    f.settle();
    QVERIFY(f.panel->key);

    f.c->send(Event::closeNotepad);
    if (fromSleep) {
        QCOMPARE(f.c->state(), State::returningToSleep);
        // The fade has to be the first segment: from a paper opened in sleep the mascot goes away
        // directly instead of playing something else before it.
        QCOMPARE(f.c->animator().player()->timeline.segments.front().phase, CharacterPhase::fadingOut);
        f.settle();
        QCOMPARE(f.c->state(), State::sleeping);
        QVERIFY(!f.panel->shown);
    } else {
        QCOMPARE(f.c->state(), State::idle);
        f.settle();
        QCOMPARE(f.c->state(), State::idle);
        QVERIFY(f.panel->shown);
    }
}

void TestCompanionController::lostDisplaySleepsAtOnce_data()
{
    QTest::addColumn<State>("from");
    QTest::newRow("idle") << State::idle;
    QTest::newRow("dragging") << State::dragging;
    QTest::newRow("holding its paper") << State::notepad;
}

// Takes away the display under the mascot while a second one remains. The companion must neither
// move over to B nor play its way to sleep, so the state is compared without settle().
void TestCompanionController::lostDisplaySleepsAtOnce()
{
    QFETCH(State, from);

    Fixture f;
    f.screens.append(screen(QStringLiteral("B"), 1000));
    f.reach(from);
    QCOMPARE(f.c->state(), from);
    // Display A is first in the list and holds the mascot. Changing the list alone tells the
    // controller nothing; handleScreenChange() is what makes it look.
    f.screens.removeFirst();
    f.c->handleScreenChange();
    QCOMPARE(f.c->state(), State::sleeping);
    // Matters for the dragging row: a tracker left behind would go on steering a mascot that is no
    // longer on any display.
    QVERIFY(!f.c->dragTracker());
    QVERIFY(!f.panel->shown);
    QVERIFY(f.panel->ignoring);
}

// The limit between click and drag is 5 points, and 5 itself is already a drag. A click opens the
// command paper, while a drag ends in idle.
void TestCompanionController::clickOrDrag_data()
{
    QTest::addColumn<double>("distance");
    QTest::addColumn<State>("whileHeld");
    QTest::addColumn<State>("afterRelease");

    QTest::newRow("4.9 points is a click") << 4.9 << State::idle << State::notepad;
    QTest::newRow("5 points is a drag") << 5.0 << State::dragging << State::idle;
}

void TestCompanionController::clickOrDrag()
{
    QFETCH(double, distance);
    QFETCH(State, whileHeld);
    QFETCH(State, afterRelease);

    Fixture f;
    f.awake();
    const DesktopPoint at = Fixture::onA(f.c->displayedCharacterCenter());
    QVERIFY(f.panel->events.onCharacterMouseDown(at));
    // The factors 0.6 and 0.8 form a right triangle with hypotenuse 1, so the pointer moves
    // exactly `distance`: for 5.0 it goes 3 across and 4 up. A limit tested on one axis alone
    // would not pass the second row.
    f.panel->events.onCharacterMouseDragged({at.x + distance * 0.6, at.y + distance * 0.8});
    QCOMPARE(f.c->state(), whileHeld);
    // Released with a default argument: what counts is whether the movement before had become a
    // drag, not where the button came up.
    f.panel->events.onCharacterMouseUp({});
    QCOMPARE(f.c->state(), afterRelease);
    QVERIFY(!f.c->dragTracker());
}

void TestCompanionController::landingSnapsHome_data()
{
    QTest::addColumn<double>("distance");
    QTest::addColumn<bool>("userSelected");

    QTest::newRow("35 points snaps home") << 35.0 << false;
    QTest::newRow("36 points stays") << 36.0 << true;
}

// A mascot let go less than 36 points from home returns there; from 36 points on it stays, and the
// place counts as chosen by the user. The logical centre changes at once on release, while the
// drawn one follows with the animation.
void TestCompanionController::landingSnapsHome()
{
    QFETCH(double, distance);
    QFETCH(bool, userSelected);

    Fixture f;
    f.awake();
    const QPointF home = CompanionLayout::homePoint(*f.c->stage());
    // The mascot starts at home, so the distance dragged is also the distance from home.
    QCOMPARE(f.c->characterCenter(), home);
    const DesktopPoint at = Fixture::onA(f.c->displayedCharacterCenter());
    QVERIFY(f.c->characterMouseDown(at));
    f.c->characterMouseDragged({at.x + distance, at.y});
    QCOMPARE(f.c->state(), State::dragging);
    f.c->characterMouseUp();
    QCOMPARE(f.c->state(), State::idle);
    const QPointF expected = userSelected ? home + QPointF(distance, 0) : home;
    QCOMPARE(f.c->characterCenter(), expected);
    // A position is saved in both rows. After snapping home it is marked as not chosen by the
    // user, so the flag and not the presence of an entry tells the two cases apart.
    const std::optional<RestingPosition> saved = f.resting.load();
    QVERIFY(saved);
    QCOMPARE(saved->displayID, QStringLiteral("A"));
    QCOMPARE(saved->isUserSelected, userSelected);
    // Drawn where it was let go, then brought to rest.
    QCOMPARE(f.c->displayedCharacterCenter(), home + QPointF(distance, 0));
    // For 35 points the mascot is still drawn at home + 35 before this call and at home after it;
    // for 36 points the two places are the same.
    f.settle();
    QCOMPARE(f.c->displayedCharacterCenter(), expected);
}

void TestCompanionController::dragOntoAnotherDisplay_data()
{
    QTest::addColumn<bool>("reduceMotion");
    QTest::newRow("with motion: the mascot sways") << false;
    QTest::newRow("reduced motion: no sway") << true;
}

void TestCompanionController::dragOntoAnotherDisplay()
{
    QFETCH(bool, reduceMotion);

    Fixture f;
    f.reduceMotion = reduceMotion;
    f.screens.append(screen(QStringLiteral("B"), 1000));
    f.awake();
    const DesktopPoint at = Fixture::onA(f.c->displayedCharacterCenter());
    QVERIFY(f.c->characterMouseDown(at));
    // Eight steps add up to 800 points right and 320 down, y growing upwards in desktop
    // coordinates. Started at (900, 700), say, the pointer ends at (1700, 380), which is (700,
    // 420) from the top left of B. Subtracting B's left edge and flipping y against the height of
    // 800 is what the comparison further down does.
    for (int step = 1; step <= 8; ++step) {
        // Time has to pass between the moves, because a velocity needs both a distance and a
        // duration.
        f.scheduler.advance(16ms);
        f.c->characterMouseDragged({at.x + step * 100, at.y - step * 40});
    }
    QCOMPARE(f.c->state(), State::dragging);
    QCOMPARE(f.c->stage()->displayID, QStringLiteral("B"));
    QCOMPARE(f.panel->frame.x, 1000.0);
    // Compares two truth values: the velocity is zero exactly when motion is reduced. With motion
    // it must be something else, whatever its size.
    QCOMPARE(f.c->animator().carryVelocity() == Vector2{}, reduceMotion);
    // The mascot keeps its offset to the pointer on the new display.
    QCOMPARE(f.c->characterCenter(), QPointF(at.x + 800 - 1000, 800 - (at.y - 320)));

    f.c->characterMouseUp();
    QCOMPARE(f.c->state(), State::idle);
    QCOMPARE(f.resting.load()->displayID, QStringLiteral("B"));
    QVERIFY(f.resting.load()->isUserSelected);
    // Letting go clears the velocity at once, without settle(), so the sway gets no further push
    // from a drag that is over.
    QCOMPARE(f.c->animator().carryVelocity(), Vector2{});
}

// `handled` is what the panel's callback returns for a key, and `key` is whether the panel holds
// the keyboard afterwards. A paper that stays open normally keeps it; the pasting row is the one
// where the paper stays although the keyboard has gone.
void TestCompanionController::keysAndFocus_data()
{
    QTest::addColumn<PaperMode>("paper");
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("handled");
    QTest::addColumn<State>("state");
    QTest::addColumn<bool>("key");

    const auto escape = QStringLiteral("escape");
    QTest::newRow("Esc on the command paper closes it") << PaperMode::commands << escape << true << State::idle
                                                        << false;
    QTest::newRow("copy is not the command paper's") << PaperMode::commands << "copy" << false << State::notepad
                                                     << true;
    QTest::newRow("focus lost closes the paper") << PaperMode::commands << "resign" << false << State::idle
                                                 << false;
    QTest::newRow("focus lost while pasting keeps it") << PaperMode::commands << "resign while pasting" << false
                                                       << State::notepad << false;
    QTest::newRow("Esc on the shelf goes back to commands") << PaperMode::fileShelf << escape << true
                                                            << State::notepad << true;
    QTest::newRow("left arrow on the shelf is taken") << PaperMode::fileShelf << "left" << true << State::notepad
                                                      << true;
    QTest::newRow("Esc on the notes goes back to commands") << PaperMode::quickNotes << escape << true
                                                            << State::notepad << true;
    QTest::newRow("copy on the notes is the editor's") << PaperMode::quickNotes << "copy" << false
                                                       << State::notepad << true;
    // The stray key closes the paper, yet `handled` is false: that callback's result is not looked
    // at, so `taken` keeps its initial value.
    QTest::newRow("a stray key on a capture result closes it") << PaperMode::screenshot << "stray" << false
                                                               << State::idle << false;
}

void TestCompanionController::keysAndFocus()
{
    QFETCH(PaperMode, paper);
    QFETCH(QString, input);
    QFETCH(bool, handled);
    QFETCH(State, state);
    QFETCH(bool, key);

    Fixture f;
    f.reach(State::notepad);
    // A captured result has no shortcut of its own here: the "shots" command opens the paper on
    // its chooser, and the content is then set to read text. The other papers are toggled from the
    // open command paper, which gives way to them.
    if (paper == PaperMode::screenshot) {
        f.c->runCommand(CommandID(QStringLiteral("shots")));
        f.c->screenshotPaper().setContent(ScreenshotPaperContent::readText(QStringLiteral("read")));
    } else if (paper != PaperMode::commands) {
        f.c->togglePaper(paper);
    }
    QCOMPARE(f.c->paperMode(), paper);
    // The panel must hold the keyboard before the input, otherwise the rows that expect it to be
    // lost would pass without anything happening.
    QVERIFY(f.panel->key);

    bool taken = false;
    const auto keyCommand = [](OverlayKeyCommand::Kind kind) {
        OverlayKeyCommand command;
        command.kind = kind;
        return command;
    };
    if (input == QLatin1String("escape")) {
        taken = f.panel->events.onKeyCommand(keyCommand(OverlayKeyCommand::Kind::escape));
    } else if (input == QLatin1String("copy")) {
        taken = f.panel->events.onKeyCommand(keyCommand(OverlayKeyCommand::Kind::copy));
    } else if (input == QLatin1String("left")) {
        taken = f.panel->events.onKeyCommand(keyCommand(OverlayKeyCommand::Kind::moveLeft));
    } else if (input == QLatin1String("stray")) {
        f.panel->events.onUnhandledKeyDown();
    } else {
        // Set before the keyboard goes, because the controller decides in onResignKey() whether to
        // close the paper. "resign while pasting" sets it to true and plain "resign" to false.
        f.c->setPastingInPlace(input.contains(QLatin1String("pasting")));
        f.panel->key = false; // the window manager took the keyboard away
        f.panel->events.onResignKey();
    }
    QCOMPARE(taken, handled);
    QCOMPARE(f.c->state(), state);
    QCOMPARE(f.panel->key, key);
    // Esc goes one step back. If the paper is still open afterwards it has to be the command
    // paper; from the command paper itself Esc leads to idle and this check is skipped.
    if (state == State::notepad && input == QLatin1String("escape"))
        QCOMPARE(f.c->paperMode(), PaperMode::commands);
}

void TestCompanionController::commandOutcomes_data()
{
    QTest::addColumn<QStringList>("run");
    QTest::addColumn<State>("state");
    QTest::addColumn<PaperMode>("paper");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("choosing");
    // Empty means that the selection is not checked, whereas an empty `note` or `choosing` is
    // compared and means that there is none.
    QTest::addColumn<QString>("selected");

    QTest::newRow("note") << QStringList{"note"} << State::notepad << PaperMode::commands << "Done." << ""
                          << "";
    QTest::newRow("choices") << QStringList{"timer"} << State::notepad << PaperMode::commands << "" << "timer"
                             << "";
    // Two runs in a row: "timer" shows its choices, then "timer-5" leaves a note, ends the
    // choosing and selects "timer" again in the list.
    QTest::newRow("a choice returns to the list") << QStringList{"timer", "timer-5"} << State::notepad
                                                  << PaperMode::commands << "Five minutes." << "" << "timer";
    QTest::newRow("clipboard paper") << QStringList{"clips"} << State::notepad << PaperMode::clipboard << "" << ""
                                     << "";
    QTest::newRow("screenshot paper") << QStringList{"shots"} << State::notepad << PaperMode::screenshot << ""
                                      << "" << "";
    QTest::newRow("the command paper itself") << QStringList{"same"} << State::notepad << PaperMode::commands
                                              << "" << "" << "";
    QTest::newRow("close") << QStringList{"close"} << State::idle << PaperMode::commands << "" << "" << "";
    // An id that is not registered leaves the open command paper as it was, without a note.
    QTest::newRow("unknown command") << QStringList{"gone"} << State::notepad << PaperMode::commands << "" << ""
                                     << "";
}

void TestCompanionController::commandOutcomes()
{
    QFETCH(QStringList, run);
    QFETCH(State, state);
    QFETCH(PaperMode, paper);
    QFETCH(QString, note);
    QFETCH(QString, choosing);
    QFETCH(QString, selected);

    Fixture f;
    f.reach(State::notepad);
    for (const QString& id : run)
        f.c->runCommand(CommandID(id));
    QCOMPARE(f.c->state(), state);
    QCOMPARE(f.c->paperMode(), paper);
    QCOMPARE(f.c->notepad().note().value_or(QString()), note);
    QCOMPARE(f.c->notepad().choosing() ? f.c->notepad().choosing()->id.rawValue : QString(), choosing);
    if (!selected.isEmpty())
        QCOMPARE(f.c->notepad().selectedCommand()->id, CommandID(selected));
    // A paper opened by a command records that it came from the command paper, and the screenshot
    // paper starts with its chooser rather than an old result.
    if (paper == PaperMode::screenshot) {
        QVERIFY(f.c->screenshotSession().openedFromCommands);
        QCOMPARE(f.c->screenshotPaper().content().kind, ScreenshotPaperContent::Kind::choosing);
    }
    if (paper == PaperMode::clipboard)
        QVERIFY(f.c->clipboardSession().openedFromCommands);
}

void TestCompanionController::reopenAfterCapture_data()
{
    QTest::addColumn<bool>("resultShown");
    QTest::addColumn<PaperMode>("reopens");

    QTest::newRow("after a result: the command paper") << true << PaperMode::commands;
    QTest::newRow("after the chooser: the chooser again") << false << PaperMode::screenshot;
}

// What a click on the mascot reopens depends on how the capture paper was left. A shown result is
// finished with, so the command paper comes; a chooser left without a result comes back with its
// mode and its origin.
void TestCompanionController::reopenAfterCapture()
{
    QFETCH(bool, resultShown);
    QFETCH(PaperMode, reopens);

    Fixture f;
    f.reach(State::notepad);
    f.c->runCommand(CommandID(QStringLiteral("shots")));
    QCOMPARE(f.c->paperMode(), PaperMode::screenshot);
    // Moves away from the mode the chooser starts with, so that finding window again later shows
    // that the choice was kept.
    f.c->screenshotPaper().stepMode(1); // window
    if (resultShown)
        f.c->screenshotPaper().setContent(ScreenshotPaperContent::readText(QStringLiteral("read")));
    f.c->send(Event::closeNotepad);
    f.settle();
    QCOMPARE(f.c->state(), State::idle);

    // A click on the mascot.
    const DesktopPoint at = Fixture::onA(f.c->displayedCharacterCenter());
    // Pressed and released without a move in between, which counts as a click. The place is read
    // after settle(), when the mascot is drawn where it rests.
    QVERIFY(f.c->characterMouseDown(at));
    f.c->characterMouseUp();
    QCOMPARE(f.c->state(), State::notepad);
    QCOMPARE(f.c->paperMode(), reopens);
    if (reopens == PaperMode::screenshot) {
        QCOMPARE(f.c->screenshotPaper().selectedMode(), CaptureMode::window);
        QVERIFY(f.c->screenshotSession().openedFromCommands);
    }
}

void TestCompanionController::clickThrough_data()
{
    QTest::addColumn<QPointF>("offset"); // from the mascot's centre, stage coordinates
    QTest::addColumn<bool>("paperOpen");
    QTest::addColumn<bool>("takes");

    // The mascot is moved up so that its capsule reaches into the 30-point
    // panel strip: its centre at y 48, the capsule from y −6 down.
    QTest::newRow("on the mascot") << QPointF(0, 0) << false << true;
    // Both sides of the strip's edge at y 30: with the centre at 48, an offset of -15 lies at 33
    // and takes the click, while -25 in the next row lies at 23 and leaves it to the top panel,
    // although the capsule reaches that far.
    QTest::newRow("top of the capsule, below the strip") << QPointF(0, -15) << false << true;
    QTest::newRow("top of the capsule, in the strip") << QPointF(0, -25) << false << false;
    QTest::newRow("beside it") << QPointF(60, 0) << false << false;
    QTest::newRow("on its paper") << QPointF(150, 40) << true << true;
    QTest::newRow("beside its paper") << QPointF(150, 300) << true << false;
}

void TestCompanionController::clickThrough()
{
    QFETCH(QPointF, offset);
    QFETCH(bool, paperOpen);
    QFETCH(bool, takes);

    Fixture f;
    f.awake();
    // Stage coordinates grow downwards, so subtracting 40 lifts the mascot into the strip.
    f.c->setCharacterCenter(f.c->characterCenter() - QPointF(0, 40));
    const QPointF centre = f.c->displayedCharacterCenter();
    const QPointF at = centre + offset;
    // What the server hands the panel rather than the window below.
    const auto takesAt = [&f](QPointF p) { return !f.panel->ignoring && f.panel->mouseShape.contains(p); };
    // Changes the position the controller can ask for without reporting any motion. pointerMoved()
    // below is the separate report, and the test needs both cases.
    f.pointer = Fixture::onA(at);
    if (paperOpen) {
        // Opened by its shortcut: the pointer has not moved since.
        f.c->openCommandPaper();
        f.settle();
        // The offsets of the paper rows point to the right, so they fit only while the paper opens
        // to that side.
        QVERIFY(!f.c->paperPlacement()->opensToLeading);
        QCOMPARE(takesAt(at), takes);
    }
    // The answer has to be the same now that the pointer is reported at the spot itself; a panel
    // that switched with each motion would differ between this check and the one after the next
    // move.
    f.c->pointerMoved(f.pointer);
    QCOMPARE(takesAt(at), takes);
    // Last seen elsewhere: a program moving the pointer there makes no
    // motion the companion hears of, and the click must still land right.
    f.c->pointerMoved(Fixture::onA(centre + QPointF(-200, 250)));
    QCOMPARE(takesAt(at), takes);
}

// The actions are those the source of the drag offers. Copy or link will do; an offer of move
// alone is refused even right over the mascot.
void TestCompanionController::fileDrag_data()
{
    QTest::addColumn<Qt::DropActions>("allowed");
    QTest::addColumn<bool>("overMascot");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("braces");

    QTest::newRow("copy over the mascot") << Qt::DropActions(Qt::CopyAction) << true << true << true;
    QTest::newRow("link over the mascot") << Qt::DropActions(Qt::LinkAction) << true << true << true;
    QTest::newRow("move only is refused") << Qt::DropActions(Qt::MoveAction) << true << false << false;
    QTest::newRow("beside the mascot") << Qt::DropActions(Qt::CopyAction) << false << false << false;
}

// An accepted drag has to show in several places together: the answer to the source, the bracing,
// the drop target in the controller and the one in the scene given to the panel. An answer without
// a value is the refusal.
void TestCompanionController::fileDrag()
{
    QFETCH(Qt::DropActions, allowed);
    QFETCH(bool, overMascot);
    QFETCH(bool, accepted);
    QFETCH(bool, braces);

    Fixture f;
    f.awake();
    const QPointF centre = f.c->displayedCharacterCenter();
    const QPointF at = overMascot ? centre + QPointF(-10, 10) : centre + QPointF(200, 200);
    const std::optional<Qt::DropAction> answer = f.panel->events.onFileDragUpdated(allowed, Fixture::onA(at));
    QCOMPARE(answer.has_value(), accepted);
    QCOMPARE(f.c->isBracingForFile(), braces);
    QCOMPARE(f.c->fileDropTarget().has_value(), accepted);
    QCOMPARE(f.panel->scene.fileDropTarget.has_value(), accepted);
    if (braces)
        QVERIFY(plays(f.c->animator(), CharacterPhase::bracing));

    // Drawn away: the mascot relaxes.
    f.panel->events.onFileDragEnded();
    QVERIFY(!f.c->isBracingForFile());
    QVERIFY(!f.c->fileDropTarget());
}

// Follows a drop from refusal to delivery. A drop without a usable file returns false and leaves
// the mascot idle; one with a file returns true at once and opens the shelf paper later.
void TestCompanionController::droppedFilesAreCaught()
{
    Fixture f(true);
    f.awake();
    const DesktopPoint at = Fixture::onA(f.c->displayedCharacterCenter());

    // Web addresses and trash entries are no files to keep.
    QVERIFY(!f.panel->events.onFileDrop({QUrl(QStringLiteral("https://example.org/a.txt")),
                                         QUrl(QStringLiteral("trash:/b.txt"))},
                                        at));
    QCOMPARE(f.c->state(), State::idle);
    QVERIFY(!f.c->isCatchingDrop());

    // Hovers first, as a real drag does, so that the next checks can show the drop itself ending
    // the bracing without onFileDragEnded().
    f.panel->events.onFileDragUpdated(Qt::CopyAction, at);
    QVERIFY(f.c->isBracingForFile());
    QVERIFY(f.panel->events.onFileDrop({FakeShelfBookmarks::url(QStringLiteral("a.txt"))}, at));
    QVERIFY(!f.c->isBracingForFile());
    // Waits on the event loop, because the paper opens some time after onFileDrop() has returned.
    // The checks below rely on this state: by then no catch may be running or pending.
    QTRY_COMPARE(f.c->state(), State::notepad);
    QCOMPARE(f.c->paperMode(), PaperMode::fileShelf);
    QVERIFY(!f.c->isCatchingDrop());
    QVERIFY(!f.c->pendingCatch());
    QVERIFY(plays(f.c->animator(), CharacterPhase::impact));
    QCOMPARE(f.shelfFixture->names(), QStringList{QStringLiteral("a.txt")});
}

// The shelf is full at 50 items, so 49 is the last count that leaves room. With room the paper is
// stowed while the user picks and comes back afterwards; when full it stays open and the picker is
// not asked.
void TestCompanionController::addingFilesToTheShelf_data()
{
    QTest::addColumn<int>("items");
    QTest::addColumn<bool>("fromSleep");
    QTest::addColumn<bool>("sleepWhilePicking");
    QTest::addColumn<State>("whilePicking");
    QTest::addColumn<State>("afterPicking");
    QTest::addColumn<State>("afterClosing");

    QTest::newRow("room: stowed, then back") << 49 << false << false << State::idle << State::notepad
                                             << State::idle;
    QTest::newRow("room, opened from sleep: back, then asleep on close")
        << 49 << true << false << State::idle << State::notepad << State::returningToSleep;
    // A mascot sent to sleep during the picking is not brought back by the answer. No closing
    // event is sent in this row, so its last two columns are the same state.
    QTest::newRow("put to sleep while picking: stays away") << 49 << false << true << State::returningToSleep
                                                            << State::returningToSleep << State::returningToSleep;
    QTest::newRow("full: stays open") << 50 << false << false << State::notepad << State::notepad << State::idle;
}

// Checks three moments: while the picker is open, after its answer and after closing the paper.
// Having been opened from sleep must survive the stowing, so that closing still leads back to
// sleep.
void TestCompanionController::addingFilesToTheShelf()
{
    QFETCH(int, items);
    QFETCH(bool, fromSleep);
    QFETCH(bool, sleepWhilePicking);
    QFETCH(State, whilePicking);
    QFETCH(State, afterPicking);
    QFETCH(State, afterClosing);

    Fixture f(true);
    QStringList names;
    for (int i = 0; i < items; ++i)
        names << QStringLiteral("f%1.txt").arg(i);
    f.shelfFixture->add(names);
    if (!fromSleep)
        f.awake();
    f.c->togglePaper(PaperMode::fileShelf);
    f.settle();
    QCOMPARE(f.c->state(), State::notepad);

    f.c->addShelfFiles();
    // Done while the paper is stowed and the mascot idle, so the toggle sends it to sleep.
    if (sleepWhilePicking)
        f.c->toggleAwake();
    QCOMPARE(f.c->state(), whilePicking);
    QCOMPARE(f.picker->answer != nullptr, items < 50);
    // The full shelf explains itself with a note. Otherwise the picker is answered with an empty
    // list, as if nothing had been chosen, and the paper has to come back all the same.
    if (items >= 50)
        QVERIFY(f.shelf->note());
    else
        f.picker->answer({});
    QTRY_COMPARE(f.c->state(), afterPicking);
    if (afterPicking == State::notepad) {
        QCOMPARE(f.c->paperMode(), PaperMode::fileShelf);
        f.c->send(Event::closeNotepad);
    }
    QCOMPARE(f.c->state(), afterClosing);
}

// A reaction asked for while the paper is still coming out waits until that animation is over, and
// a later request takes the place of the waiting one. Here searching is followed by approving, so
// only approving may ever appear in the timeline.
void TestCompanionController::reactionWaitsForTheDelivery()
{
    using Reaction = CharacterChoreography::ClipboardReaction;
    Fixture f;
    f.awake();
    f.c->openClipboardHistory();
    QCOMPARE(f.c->animator().priority(), AnimationPriority::notepad);
    // Two reactions while the paper comes out: the later one is kept.
    f.c->reactToClipboard(Reaction::searching, false);
    f.c->reactToClipboard(Reaction::approving, false);
    QVERIFY(!plays(f.c->animator(), CharacterPhase::approving));
    // Ticks by hand in steps of 1/60, because settle() would run past the moment when the reaction
    // takes over. The check on tick() fails the test if the clock stops running, which would
    // otherwise leave the loop without an end.
    while (f.c->animator().priority() == AnimationPriority::notepad) {
        f.time += 1.0 / 60;
        QVERIFY(f.clock.tick(f.time));
    }
    QCOMPARE(f.c->animator().priority(), AnimationPriority::idle);
    QVERIFY(plays(f.c->animator(), CharacterPhase::approving));
    QVERIFY(!plays(f.c->animator(), CharacterPhase::searching));
    f.settle();
    QVERIFY(!f.c->animator().priority());

    // Outside the clipboard paper only a forced reaction plays, on the idle mascot.
    f.c->send(Event::closeNotepad);
    f.settle();
    // The same reaction twice on the idle mascot: unforced it starts nothing and no priority is
    // set, forced it plays.
    f.c->reactToClipboard(Reaction::puzzled, false);
    QVERIFY(!f.c->animator().priority());
    f.c->reactToClipboard(Reaction::puzzled, true);
    QVERIFY(plays(f.c->animator(), CharacterPhase::puzzled));
}

// Checks that the panel is made at the first waking and kept through sleep and a second waking,
// and that its callbacks hold no strong claim on the controller.
void TestCompanionController::panelIsMadeOnceAndHeldWeakly()
{
    Fixture f;
    QVERIFY(!f.c->panel());
    f.awake();
    f.c->toggleAwake();
    f.settle();
    f.awake();
    QCOMPARE(f.panelsMade, 1);
    // The kept panel must also show the present: its scene has the current state and centre after
    // the second waking, not those from before the sleep.
    QCOMPARE(f.panel->scene.state, State::idle);
    QCOMPARE(f.panel->scene.characterCenter, f.c->characterCenter());

    // The panel outlives nothing: its events do nothing once the controller
    // is gone.
    CompanionPanelEvents events = f.panel->events;
    // The callbacks were copied beforehand, so the calls below do not depend on the panel. With
    // the controller gone the ones with a result must return false, and the last has just to
    // return without touching it.
    f.c.reset();
    QVERIFY(!events.onCharacterMouseDown({500, 700}));
    QVERIFY(!events.onKeyCommand(OverlayKeyCommand{}));
    events.onResignKey();
}

// Supplies main(), which runs the slots of the class. The .moc include after it is needed because
// a class with Q_OBJECT is defined in this source file rather than in a header.
QTEST_MAIN(TestCompanionController)
#include "tst_companion_controller.moc"
