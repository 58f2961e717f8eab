// The workspace controller's keys, commands, opening and closing, snapshot
// and notices, over the program's models on fakes.

#include "agents/agent_center.h"
#include "clipboard/sqlite_database.h"
#include "support/agent_hook_events.h"
#include "support/notch_workspace_fixture.h"

#include <QSignalSpy>

using namespace pindle;
using namespace pindle::testing;
using namespace std::chrono_literals;

namespace {

using K = OverlayKeyCommand::Kind;
using Tab = NotchWorkspaceTab;
using State = NotchWorkspaceState;
using Kind = NotchWorkspaceNotice::Kind;

// Looked up with value(), which gives the enum's zero value for a name that is not here. A
// misspelled key in a row would therefore send another key rather than fail by itself.
const QHash<QString, K> keyNamed{
    {"up", K::moveUp},          {"down", K::moveDown},       {"left", K::moveLeft},     {"right", K::moveRight},
    {"enter", K::confirm},      {"shiftEnter", K::confirmKeepingOpen}, {"copy", K::copy}, {"pin", K::togglePin},
    {"star", K::toggleFavorite}, {"delete", K::deleteEntry},  {"save", K::save},         {"edit", K::edit},
    {"nextTab", K::nextTab},    {"previousTab", K::previousTab}, {"escape", K::escape},
};

// Fills the registry with commands that note their ID in `ran` and return a fixed outcome, so a
// test can tell what ran from what the controller then did. The rows below count on Screenshot,
// Timer and Keep Awake being rows 0, 1 and 2 of the unsearched list; check those indexes after
// adding or moving a command here.
void registerCommands(CommandRegistry& commands, QStringList* ran)
{
    const auto add = [&](const QString& id, const QString& title, CommandOutcome outcome, QList<Command> choices = {}) {
        // The handler runs long after this function has returned, so it holds the ID and the
        // outcome by value. Only `ran` is a pointer, and its list must still exist whenever a
        // command is run.
        Command c = command(id, [ran, id, outcome] {
            *ran << id;
            return outcome;
        });
        c.descriptor.title = title;
        commands.registerCommand(c, choices);
    };
    add("clipboard-history", "Clipboard History", CommandOutcome::showPaper(PaperMode::clipboard));
    add("screenshot", "Screenshot", CommandOutcome::showPaper(PaperMode::screenshot));
    // Running the timer notes "timer" and asks for its choices. The two choices have IDs and
    // outcomes of their own: one closes the workspace, the other leaves a note.
    add("timer", "Timer", CommandOutcome::showChoices(),
        {command("timer-5", [ran] {
             *ran << "timer-5";
             return CommandOutcome::closeNotepad();
         }),
         command("timer-10", [ran] {
             *ran << "timer-10";
             return CommandOutcome::showNote("Ten minutes.");
         })});
    add("keep-awake", "Keep Awake", CommandOutcome::showNote("Staying awake."));
    add("quick-notes", "Quick Notes", CommandOutcome::showPaper(PaperMode::quickNotes));
    add("file-shelf", "File Shelf", CommandOutcome::showPaper(PaperMode::fileShelf));
    // This handler is there to be missed: running the prompter is expected to open its tab with
    // `ran` still empty, so the text should not turn up in a note.
    add("prompter", "Prompter", CommandOutcome::showNote("never run"));
    add("pick-colour", "Pick a Colour", CommandOutcome::closeNotepad());
    add("commands", "Commands", CommandOutcome::showPaper(PaperMode::commands));
}

// The base is built first, so its registry is there when the constructor fills it, and `ran`
// exists before its address is taken.
struct Fixture : NotchWorkspaceFixture
{
    QStringList ran;
    Fixture() { registerCommands(commands, &ran); }
};

} // namespace

class NotchWorkspaceControllerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keys_data();
    void keys();
    void focusCommandTwiceCloses_data();
    void focusCommandTwiceCloses();
    void openingAndClosing();
    void closingOnNotesFreezesTheList();
    void countsRefitOnlyWhileExpanded();
    void runCommand_data();
    void runCommand();
    void escapeSteps_data();
    void escapeSteps();
    void snapshot();
    void dataChangedFromTheServices_data();
    void dataChangedFromTheServices();
    void agentActionsReachTheAgentCentre_data();
    void agentActionsReachTheAgentCentre();
    void noticesFromTheServices_data();
    void noticesFromTheServices();
    void storeProblemsShowInTheirTab_data();
    void storeProblemsShowInTheirTab();
    void welcome_data();
    void welcome();
};

// Each row sends one key to a new workspace and checks the returned value and one effect. False
// means the key is left to whatever has the keyboard, so most such rows also name something that
// must not have changed, such as index=0 or an empty log.
void NotchWorkspaceControllerTest::keys_data()
{
    QTest::addColumn<QString>("tab");    // "closed": the workspace is not open
    QTest::addColumn<QString>("setup");  // space-separated: query=…, chooser, editing, selectedText, onControl, shelf, capture
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("handled");
    QTest::addColumn<QString>("after"); // index=…, clip=…, tab=…, state=…, log=…, picker=…, shelfItem=…

    QTest::newRow("closed: nothing") << "closed" << "" << "down" << false << "state=resting";
    QTest::newRow("compact: nothing") << "compact" << "" << "escape" << false << "state=compact";
    QTest::newRow("commands: down") << "commands" << "" << "down" << true << "index=1";
    // The unsearched list has five rows, so Up from row 0 lands on row 4. The registry holds nine
    // commands; not all of them are listed.
    QTest::newRow("commands: up wraps") << "commands" << "" << "up" << true << "index=4";
    // With a query typed, Left and Right belong to the text cursor. The next row opens the capture
    // modes over the same query, and there Right moves the highlight from 0 to 1.
    QTest::newRow("commands: left while searching is the field's")
        << "commands" << "query=t" << "left" << false << "index=0";
    QTest::newRow("commands: right in the chooser") << "commands" << "query=t chooser" << "right" << true
                                                   << "index=1";
    // The order in the log matters: the keyboard is given back before the capture begins, so the
    // workspace is on its way out by then.
    QTest::newRow("commands: enter on a capture mode, the workspace gone first")
        << "commands" << "chooser" << "enter" << true << "log=giveBackFocus,capture area";
    QTest::newRow("commands: enter runs the row") << "commands" << "query=awake" << "enter" << true
                                                 << "ran=keep-awake";
    QTest::newRow("commands: enter with no matching row passes on") << "commands" << "query=zzzz" << "enter" << false
                                                                     << "state=expanded";
    // The query leaves Keep Awake to be run, as in the row above that runs it; only the focused
    // control makes the difference. Handling Enter here would run the command instead of pressing
    // the control.
    QTest::newRow("commands: enter on a control Tab reached is the control's")
        << "commands" << "query=awake onControl" << "enter" << false << "ran=";
    QTest::newRow("clipboard: shift+enter on a control Tab reached is the control's")
        << "clipboard" << "onControl" << "shiftEnter" << false << "log=";
    QTest::newRow("commands: ctrl+c is not the tab's") << "commands" << "" << "copy" << false << "index=0";
    QTest::newRow("clipboard: down") << "clipboard" << "" << "down" << true << "clip=beta";
    QTest::newRow("clipboard: right while searching") << "clipboard" << "query=a" << "right" << false
                                                      << "state=expanded";
    // Ctrl+C must copy the selected words, not the selected clip, so the controller passes it on
    // and copies nothing itself.
    QTest::newRow("clipboard: ctrl+c with text selected") << "clipboard" << "selectedText" << "copy" << false
                                                          << "log=";
    QTest::newRow("clipboard: ctrl+s is not the tab's") << "clipboard" << "" << "save" << false << "state=expanded";
    QTest::newRow("notes: down while editing") << "notes" << "editing" << "down" << false << "state=expanded";
    QTest::newRow("notes: enter is not the tab's") << "notes" << "" << "enter" << false << "state=expanded";
    QTest::newRow("shelf: left while searching") << "shelf" << "shelf query=a" << "left" << false
                                                << "state=expanded";
    // Unlike Left and Right, Up and Down still move through the results during a search. Of a.pdf
    // and b.pdf only the first contains "a", so it is the one selected.
    QTest::newRow("shelf: up while searching") << "shelf" << "shelf query=a" << "up" << true << "shelfItem=a.pdf";
    QTest::newRow("shelf: enter with nothing on it adds files") << "shelf" << "" << "enter" << true << "picker=1";
    // The shelf is empty in this row too, as no files are set up. The query alone keeps the file
    // picker shut, and Enter still counts as handled.
    QTest::newRow("shelf: enter on a search that finds nothing") << "shelf" << "query=zzz" << "enter" << true
                                                                 << "picker=0";
    // While the field is being edited, Delete removes text. Taking it for the shelf would remove a
    // file from under someone correcting a search.
    QTest::newRow("shelf: delete in the search field") << "shelf" << "shelf query=a editing" << "delete" << false
                                                      << "state=expanded";
    QTest::newRow("captures: edit, the workspace gone first") << "captures" << "capture" << "edit" << true
                                                              << "log=giveBackFocus,edit";
    QTest::newRow("captures: delete") << "captures" << "capture" << "delete" << true << "captures=0";
    QTest::newRow("agents: any key is not the tab's") << "agents" << "" << "down" << false << "state=expanded";
    // Agents is the last tab and commands the first, so the next tab from here and the previous
    // one from there meet. These keys work even on a tab that handles no others.
    QTest::newRow("agents: the next tab wraps") << "agents" << "" << "nextTab" << true << "tab=commands";
    QTest::newRow("commands: the previous tab wraps") << "commands" << "" << "previousTab" << true << "tab=agents";
}

void NotchWorkspaceControllerTest::keys()
{
    QFETCH(QString, tab);
    QFETCH(QString, setup);
    QFETCH(QString, key);
    QFETCH(bool, handled);
    QFETCH(QString, after);

    Fixture f;
    // Options are split at spaces, so a query in a row can't contain one.
    const QStringList options = setup.split(' ', Qt::SkipEmptyParts);
    if (options.contains("shelf"))
        f.shelfFiles.add({"a.pdf", "b.pdf"});
    if (options.contains("capture"))
        f.captures.add(Fixture::shot());
    // A notice shown while the workspace is closed gives the compact state; no tab is opened for
    // it.
    if (tab == "compact") {
        f.model().showNotice(NotchWorkspaceNotice::copied(ClipKind::text, "x"));
    } else if (tab != "closed") {
        // The name must be that of a real tab, since the result of the lookup is used without a
        // check.
        f.expand(*caseNamed<Tab>(tab));
        f.settleNotes();
    }
    for (const QString& option : options) {
        if (!option.startsWith("query="))
            continue;
        const QString query = option.mid(6);
        // The clipboard keeps its query in its own model, the shelf and the commands in the
        // workspace's. A tab not named here sets the command query.
        if (tab == "clipboard")
            f.clipboard.setQuery(query);
        else if (tab == "shelf")
            f.model().setShelfQuery(query);
        else
            f.model().setCommandQuery(query);
    }
    if (options.contains("chooser"))
        f.model().openCaptureModeChooser(CaptureMode::area);
    // These three answers decide whether a key is the controller's or the focused widget's. They
    // are set after opening, so they hold for the key under test.
    f.c->isEditingText = [&] { return options.contains("editing"); };
    f.c->hasSelectedText = [&] { return options.contains("selectedText"); };
    f.c->keyOnControl = [&] { return options.contains("onControl"); };
    // Opening the tab may have logged something already. Both logs are emptied so that only what
    // the key does is compared.
    f.log.clear();
    f.returning.log.clear();

    QCOMPARE(f.key(keyNamed.value(key)), handled);
    // The word before the first "=" picks what to look at, and the rest is the expected value:
    // "log=" expects an empty log. A word that none of the branches below knows would leave only
    // the returned value checked, so a new one needs a branch.
    const QString what = after.section('=', 0, 0);
    const QString value = after.section('=', 1);
    if (what == "index") {
        QCOMPARE(f.model().commandIndex(), value.toInt());
    } else if (what == "clip") {
        const std::optional<QUuid> selected = f.clipboard.selectedID();
        QCOMPARE(selected ? f.c->clipWithID(*selected)->preview : QStringLiteral("-"), value);
    } else if (what == "tab") {
        QCOMPARE(caseName(f.model().tab()), value);
    } else if (what == "state") {
        QCOMPARE(caseName(f.model().state()), value);
    } else if (what == "log") {
        // The logs are joined one after the other, so the order means something only between
        // entries of the same log.
        QCOMPARE((f.log + f.returning.log).join(','), value);
    } else if (what == "ran") {
        QCOMPARE(f.ran.join(','), value);
    } else if (what == "picker") {
        QCOMPARE(f.picker->asked, value.toInt());
    } else if (what == "captures") {
        QCOMPARE(f.captures.shots().size(), value.toInt());
    } else if (what == "shelfItem") {
        const std::optional<QUuid> selected = f.shelf->selectedID();
        const std::optional<FileShelfItem> item = selected ? f.shelfFiles.service->item(*selected) : std::nullopt;
        QCOMPARE(item ? item->name : QStringLiteral("-"), value);
    }
}

void NotchWorkspaceControllerTest::focusCommandTwiceCloses_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("choosing");

    QTest::newRow("a plain command") << "keep-awake" << 2 << "";
    // The index is 0 although Timer is row 1 of the command list: its choices are open, and the
    // highlight is on the first of them.
    QTest::newRow("a command with choices") << "timer" << 0 << "timer";
}

void NotchWorkspaceControllerTest::focusCommandTwiceCloses()
{
    QFETCH(QString, command);
    QFETCH(int, index);
    QFETCH(QString, choosing);

    Fixture f;
    f.c->focusCommand(CommandID(command));
    f.frames();
    QCOMPARE(f.model().state(), State::expanded);
    QCOMPARE(f.model().tab(), Tab::commands);
    QCOMPARE(f.model().commandIndex(), index);
    QCOMPARE(f.model().choosing().value_or(CommandID()).rawValue, choosing);
    // The same shortcut again, with nothing changed, closes the workspace.
    f.c->focusCommand(CommandID(command));
    // The state is resting at once, before any frame of the closing has played.
    QCOMPARE(f.model().state(), State::resting);

    // Opened on another tab, the shortcut brings the commands tab instead.
    f.frames();
    f.expand(Tab::shelf);
    f.c->focusCommand(CommandID(command));
    QCOMPARE(f.model().state(), State::expanded);
    QCOMPARE(f.model().tab(), Tab::commands);
}

void NotchWorkspaceControllerTest::openingAndClosing()
{
    Fixture f;
    QStringList order;
    // Notes whether the window to return to was already remembered when the keyboard was taken.
    // The other way round, the workspace could be remembered as its own paste target.
    f.c->takeFocus = [&] { order << (f.returning.log.contains("remember") ? "focus after target" : "focus first"); };
    f.c->giveBackFocus = [&] { order << "keyboard given back"; };
    f.c->onExpanded = [&] { order << "expanded"; };

    f.model().showNotice(NotchWorkspaceNotice::copied(ClipKind::text, "x"));
    QVERIFY(order.isEmpty()); // a notice takes no keyboard
    // A notice counts as showing even though no tab is open and the keyboard stays where it was.
    QVERIFY(f.c->isShowing());
    // From the compact state the toggle opens the tab. It closes the workspace only when that tab
    // is already the open one, as further down.
    f.c->toggleTab(Tab::clipboard);
    QCOMPARE(order, (QStringList{"focus after target", "expanded"}));
    QCOMPARE(f.c->pasteTarget(), f.returning.target);
    QCOMPARE(f.c->preparedTab(), std::optional(Tab::clipboard));
    f.frames();

    // The note and the drag belong to this opening. They are set here so that the checks after
    // closing have something that must have been cleared.
    f.c->setToolNote(Tab::clipboard, "a note");
    f.c->setIsFileDragOver(true);
    QCOMPARE(f.model().tab(), Tab::shelf); // a file drag shows the shelf
    // The drag has moved the workspace from the clipboard to the shelf, so it is the shelf's
    // toggle that closes it now.
    f.c->toggleTab(Tab::shelf);
    // The state changes when the closing begins, while isShowing() stays true until its frames
    // have played. Code that must wait for the notch to be gone has to ask isShowing().
    QCOMPARE(f.model().state(), State::resting);
    QCOMPARE(order.last(), "keyboard given back");
    QVERIFY(f.c->toolNotes().isEmpty());
    QVERIFY(!f.c->isFileDragOver());
    QCOMPARE(f.c->preparedTab(), std::nullopt);
    QVERIFY(f.c->isShowing()); // still shrinking
    f.frames();
    QVERIFY(!f.c->isShowing());
}

// Closing saves the notes, and saving drops an untouched one, which would change the list while it
// is still on screen. The controller therefore keeps the list as it was at the close, and
// makeData() serves that copy until the next opening.
void NotchWorkspaceControllerTest::closingOnNotesFreezesTheList()
{
    Fixture f;
    // Leaving the notes tab for another saves them: an untouched new note goes.
    f.expand(Tab::notes); // an empty notes list starts a new, untouched note
    QCOMPARE(f.notes.notes().size(), 1);
    f.model().selectTab(Tab::shelf);
    f.settleNotes();
    QVERIFY(f.notes.notes().isEmpty());
    // Changing tabs keeps no copy; only closing on the notes tab does.
    QCOMPARE(f.c->closingNotes(), std::nullopt);

    f.model().selectTab(Tab::notes);
    QCOMPARE(f.notes.notes().size(), 1);
    // Copied before the close, because the service's own list loses the note a few lines down.
    const QList<QuickNote> shown = f.notes.notes();
    f.c->collapseIfShowing();
    QCOMPARE(f.c->closingNotes(), std::optional(shown));
    f.settleNotes();
    QVERIFY(f.notes.notes().isEmpty()); // the closing dropped the untouched note
    // The service has no notes left, yet the snapshot still has the one that was on screen.
    QCOMPARE(f.c->makeData().notes, shown);
    f.frames();

    // The next opening, on whatever tab, shows the notes as they are.
    f.expand(Tab::captures);
    QCOMPARE(f.c->closingNotes(), std::nullopt);
    QVERIFY(f.c->makeData().notes.isEmpty());
}

// New counts are always stored, but the size is animated only when the workspace is open and the
// counts differ. A running clock is the sign that an animation began.
void NotchWorkspaceControllerTest::countsRefitOnlyWhileExpanded()
{
    Fixture f;
    f.model().setShowsAll({Tab::clipboard});
    f.c->updateCounts({{Tab::clipboard, 10}});
    // The count is kept although nothing moves, so the next opening can be sized for it: the
    // height is 510 straight after opening.
    QCOMPARE(f.model().count(Tab::clipboard), 10);
    QVERIFY(!f.clock.isRunning()); // closed: nothing moves

    f.expand(Tab::clipboard);
    QCOMPARE(f.model().animator().frame().size.height(), 510.0);
    // Counts can arrive again unchanged; starting an animation for them would run the clock for
    // nothing.
    f.c->updateCounts({{Tab::clipboard, 10}});
    QVERIFY(!f.clock.isRunning()); // the same counts
    f.c->updateCounts({{Tab::clipboard, 4}});
    QVERIFY(f.clock.isRunning());
    f.frames();
    // Going from 10 clips to 4 brings the height from 510 down to 286, reached once the frames
    // have played.
    QCOMPARE(f.model().animator().frame().size.height(), 286.0);
}

// Each row runs one command on the open commands tab and checks where it leads: what ran, the
// state, the tab, the note on the commands tab and what is highlighted or being chosen.
void NotchWorkspaceControllerTest::runCommand_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("fromChoices"); // the timer's choices are open first
    QTest::addColumn<QString>("ran");
    QTest::addColumn<State>("state");
    QTest::addColumn<Tab>("tab");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("chooser"); // "modes N" (the highlight), "choices ID", or "index N"

    QTest::newRow("a note") << "keep-awake" << false << "keep-awake" << State::expanded << Tab::commands
                            << "Staying awake." << "index 0";
    QTest::newRow("the clipboard paper") << "clipboard-history" << false << "clipboard-history" << State::expanded
                                         << Tab::clipboard << "" << "index 0";
    // The 2 is the place of the display mode, which the test makes the default before opening; the
    // highlight starts there and not at the first mode.
    QTest::newRow("the screenshot paper: the modes, the default lit")
        << "screenshot" << false << "screenshot" << State::expanded << Tab::commands << "" << "modes 2";
    QTest::newRow("the shelf paper") << "file-shelf" << false << "file-shelf" << State::expanded << Tab::shelf << ""
                                     << "index 0";
    QTest::newRow("the notes paper") << "quick-notes" << false << "quick-notes" << State::expanded << Tab::notes
                                     << "" << "index 0";
    QTest::newRow("the command paper") << "commands" << false << "commands" << State::expanded << Tab::commands << ""
                                       << "index 0";
    // The handler does its work outside the workspace and returns closeNotepad(), so the state
    // ends as resting with the commands tab still the current one.
    QTest::newRow("work done elsewhere closes") << "pick-colour" << false << "pick-colour" << State::resting
                                                << Tab::commands << "" << "index 0";
    QTest::newRow("choices") << "timer" << false << "timer" << State::expanded << Tab::commands << ""
                             << "choices timer";
    QTest::newRow("the prompter is a tab, not a command")
        << "prompter" << false << "" << State::expanded << Tab::prompter << "" << "index 0";
    // An ID that isn't registered runs nothing and leaves the workspace open, with no note about
    // it.
    QTest::newRow("an unknown command") << "nothing" << false << "" << State::expanded << Tab::commands << ""
                                        << "index 0";
    // The ID is one of the timer's choices. Once it has run, its list closes and the highlight
    // goes to row 1, the Timer command, while the note it returned appears on the tab.
    QTest::newRow("a choice closes its list, the owner lit")
        << "timer-10" << true << "timer-10" << State::expanded << Tab::commands << "Ten minutes." << "index 1";
}

void NotchWorkspaceControllerTest::runCommand()
{
    QFETCH(QString, command);
    QFETCH(bool, fromChoices);
    QFETCH(QString, ran);
    QFETCH(State, state);
    QFETCH(Tab, tab);
    QFETCH(QString, note);
    QFETCH(QString, chooser);

    Fixture f;
    // Set before the command runs, since the screenshot row expects this mode to be lit when the
    // chooser opens.
    f.settings.setScreenshotDefaultMode(CaptureMode::display);
    f.expand(Tab::commands);
    if (fromChoices)
        f.model().openCommandChoices(CommandID("timer"));
    f.c->perform(NotchWorkspaceAction::runCommand(CommandID(command)));
    QCOMPARE(f.ran.join(','), ran);
    QCOMPARE(f.model().state(), state);
    QCOMPARE(f.model().tab(), tab);
    QCOMPARE(f.note(Tab::commands), note);
    // Starts as the plain index and is replaced when a chooser is open. For a choice list only the
    // owner's ID is compared, not the highlight.
    QString shown = QStringLiteral("index %1").arg(f.model().commandIndex());
    if (f.model().choosingCaptureMode())
        shown = QStringLiteral("modes %1").arg(f.model().commandIndex());
    else if (f.model().choosing())
        shown = QStringLiteral("choices ") + f.model().choosing()->rawValue;
    QCOMPARE(shown, chooser);
}

// Each Escape undoes one thing, the innermost first, and the workspace closes only when nothing is
// left to undo. The list in a row has one entry for each press.
void NotchWorkspaceControllerTest::escapeSteps_data()
{
    QTest::addColumn<Tab>("tab");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QStringList>("after"); // what each Escape leaves

    // Three presses: the first calls off the pending deletion and keeps the query, the second
    // clears the query, the third closes.
    QTest::newRow("clipboard") << Tab::clipboard << "armed query"
                               << QStringList{"disarmed", "query cleared", "resting"};
    // Leaving a chooser lights the command it belongs to.
    QTest::newRow("the capture modes") << Tab::commands << "chooser" << QStringList{"modes left, index 0", "resting"};
    // Index 1 is the Timer, the owner of the choices; the capture modes above go back to index 0,
    // Screenshot.
    QTest::newRow("a choice list") << Tab::commands << "choices" << QStringList{"modes left, index 1", "resting"};
    QTest::newRow("notes") << Tab::notes << "query" << QStringList{"query cleared", "resting"};
    QTest::newRow("shelf") << Tab::shelf << "query" << QStringList{"query cleared", "resting"};
    QTest::newRow("captures") << Tab::captures << "" << QStringList{"resting"};
}

void NotchWorkspaceControllerTest::escapeSteps()
{
    QFETCH(Tab, tab);
    QFETCH(QString, setup);
    QFETCH(QStringList, after);

    Fixture f;
    f.expand(tab);
    f.settleNotes();
    // The setup is searched for "query" and "armed" so that one row can have both, while the two
    // choosers below are compared as whole words.
    if (setup.contains("query")) {
        if (tab == Tab::clipboard)
            f.clipboard.setQuery("a");
        // Both queries are set whatever the tab is. A row thereby also shows that another tab's
        // query costs no extra Escape: on the notes tab the second press must close, though the
        // shelf had a query too.
        f.model().setNoteQuery("a");
        f.model().setShelfQuery("a");
    }
    // Comes after the query because the clip is taken from the current results. They must not be
    // empty, as first() needs an element.
    if (setup.contains("armed"))
        f.clipboard.requestDelete(f.clipboard.results().first());
    if (setup == "chooser")
        f.model().openCaptureModeChooser(CaptureMode::window);
    if (setup == "choices")
        f.model().openCommandChoices(CommandID("timer"));

    // The expected word decides what is read from the model after each press. A workspace that is
    // no longer expanded is reported first, so closing too early shows up as "resting" in place of
    // the step that was skipped.
    for (const QString& expected : after) {
        QVERIFY(f.key(K::escape));
        QString seen;
        if (f.model().state() != State::expanded)
            seen = caseName(f.model().state());
        else if (expected == "disarmed")
            seen = f.clipboard.pendingDeletionID() ? "armed" : "disarmed";
        else if (expected == "query cleared")
            seen = (tab == Tab::clipboard   ? f.clipboard.query()
                    : tab == Tab::notes     ? f.model().noteQuery()
                                            : f.model().shelfQuery())
                           .isEmpty()
                       ? "query cleared"
                       : "query kept";
        else
            seen = QStringLiteral("modes %1, index %2")
                       .arg(f.model().choosingCaptureMode() || f.model().choosing() ? "open" : "left")
                       .arg(f.model().commandIndex());
        QCOMPARE(seen, expected);
    }
}

void NotchWorkspaceControllerTest::snapshot()
{
    Fixture f;
    // The fake's history is changed in place, so the list is refreshed before it is read. Pinning
    // takes gamma from third place to first in the snapshot.
    f.source.history[2].isPinned = true; // gamma
    f.clipboard.refresh();
    f.captures.add(Fixture::shot(640));
    const CapturedScreenshot second = Fixture::shot(320);
    // Added last and expected first below: the snapshot lists the newest capture at the top. The
    // widths 640 and 320 tell the two apart.
    f.captures.add(second);
    int hintsRead = 0;
    f.c->shortcutHints = [&] {
        ++hintsRead;
        return QHash<CommandID, QString>{{CommandID("clipboard-history"), "Super+Shift+V"},
                                         {CommandID("screenshot"), "Super+Shift+S"}};
    };
    f.c->commandPaperShortcut = [] { return std::optional<QString>("Super+Shift+C"); };
    // This is the shelf's own note. It shows in the shelf tab as long as the workspace has set
    // none for that tab, which the end of the test does.
    f.shelf->setNote(QStringLiteral("The shelf isn't available right now."));

    NotchWorkspaceData data = f.c->makeData();
    // All nine registered commands are in the snapshot, including those the unsearched list leaves
    // out. The timer's two choices are not counted among them.
    QCOMPARE(data.commands.size(), 9);
    QCOMPARE(data.choices, std::nullopt); // absent, not empty
    QCOMPARE(data.choicesTitle, std::nullopt);
    QCOMPARE(data.clips.first().preview, "gamma");
    QVERIFY(data.clips.first().isPinned);
    QCOMPARE(data.captures.size(), 2);
    QCOMPARE(data.captures.first(), (NotchCapture{second.id, CaptureMode::window, 320, 10, second.capturedAt}));
    QVERIFY(data.images.contains(second.id));
    QCOMPARE(data.toolNotes.value(Tab::shelf), "The shelf isn't available right now.");
    // The text of the commands tab comes from commandPaperShortcut, the others from the hints of
    // the clipboard-history and screenshot commands. A tab without a shortcut has no entry at all,
    // not an empty one.
    QCOMPARE(data.tabShortcuts,
             (QHash<Tab, QString>{{Tab::commands, "Super+Shift+C"},
                                  {Tab::clipboard, "Super+Shift+V"},
                                  {Tab::captures, "Super+Shift+S"}}));
    QCOMPARE(data.shelfLimit, 50);
    QVERIFY(data.clipsAreFiltered);
    QVERIFY(!data.returnPastes);
    // Without an agent centre: no sessions, connections, notes or usage.
    QVERIFY(data.agents.isEmpty() && data.agentConnections.isEmpty() && !data.agentNote && !data.agentSessionNote);
    QVERIFY(!data.agentUsageOn && data.agentUsage.isEmpty() && data.agentUsageNotes.isEmpty()
            && data.agentUsageFound.isEmpty());

    // The texts come from the X server's keyboard layout: they are read
    // once, and again only for a new opening or new bindings.
    f.c->makeData();
    // Two snapshots have been made by now, and the second used the texts already read.
    QCOMPARE(hintsRead, 1);
    // Setting the bindings drops the texts that were read, even though the hints here return the
    // same as before.
    f.settings.setShortcuts({});
    f.c->makeData();
    QCOMPARE(hintsRead, 2);
    f.expand(Tab::agents);
    f.c->makeData();
    // The opening and the snapshot after it cost one read together.
    QCOMPARE(hintsRead, 3);

    // A tab note of the workspace's own wins over the shelf's.
    f.c->setToolNote(Tab::shelf, "mine");
    // Choices and their title are in the snapshot only while a choice list is open, and the title
    // is that of the command they belong to.
    f.model().openCommandChoices(CommandID("timer"));
    data = f.c->makeData();
    QCOMPARE(data.toolNotes.value(Tab::shelf), "mine");
    QCOMPARE(data.choices->size(), 2);
    QCOMPARE(data.choicesTitle, std::optional<QString>("Timer"));
}

// Each row names an action and the trace it must leave at the centre, such as a reply to a waiting
// request, a tmux plan or a changed connection. The trace is turned into a short text so that one
// comparison fits all.
void NotchWorkspaceControllerTest::agentActionsReachTheAgentCentre_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("reached"); // what the centre did
    QTest::newRow("connect") << "connect" << "codex connected";
    QTest::newRow("disconnect") << "disconnect" << "codex disconnected";
    QTest::newRow("decide") << "decide" << "answered deny";
    QTest::newRow("reply") << "reply" << "typed: run the tests";
    QTest::newRow("show") << "show" << "focused pts/4";
    QTest::newRow("usage on") << "usage" << "usage on";
}

// Each of the agents tab's actions is done by the agent centre, for the
// agent or session it names.
void NotchWorkspaceControllerTest::agentActionsReachTheAgentCentre()
{
    QFETCH(QString, action);
    QFETCH(QString, reached);
    using A = NotchWorkspaceAction;
    Fixture f;
    // The agent's files are edited under this directory, which stands for the home folder, so the
    // real one is left alone and everything goes when the test ends.
    QTemporaryDir dir;
    const QString home = dir.filePath("home");
    const QString executable = dir.filePath("bin/pindle");
    QDir().mkpath(home + "/.codex");
    // Opening a file for writing does not create its folder, so this has to come before the script
    // is opened.
    QDir().mkpath(dir.filePath("bin"));
    QFile script(executable);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    AgentCenter agents(nullptr, home, executable, dir.filePath("agents.sock"), f.defaults, f.scheduler);
    QList<TmuxPlan> plans;
    // Plans are collected and not run, so no tmux is needed. Returning true tells the centre that
    // the script worked.
    agents.runScript = [&](const TmuxPlan& plan) {
        plans << plan;
        return true;
    };
    // The process IDs below are made up; without this answer the sessions could be taken for ones
    // whose process has ended.
    agents.isAlive = [](qint32) { return true; };
    // Answers at once with no response, so switching usage on makes no network request.
    agents.fetch = [](const AgentUsageRequest&, std::function<void(std::optional<AgentUsageResponse>)> done) {
        done(std::nullopt);
    };
    f.c->setAgents(&agents);
    // The controller lives in the fixture, which outlasts the centre. The guard is declared after
    // the centre and so runs before it is destroyed, taking it away from the controller in time.
    const auto detach = qScopeGuard([&] { f.c->setAgents(nullptr); });
    AgentHost host;
    host.agentPid = 4242;
    host.tty = QStringLiteral("pts/4");
    host.appPid = 900;
    host.appName = QStringLiteral("tmux");
    std::optional<QByteArray> answer;
    const auto connection = [&] {
        const AgentCenter::Connection c = agents.connections().value(AgentKind::codex);
        return c == AgentCenter::Connection::connected      ? QStringLiteral("codex connected")
               : c == AgentCenter::Connection::disconnected ? QStringLiteral("codex disconnected")
                                                            : QStringLiteral("codex not found");
    };
    QString did;
    // Connecting and disconnecting edit the agent's files off the main
    // thread: the centre tells of the new state once the edit is done.
    if (action == "connect") {
        // perform() returns before the files are edited, so the state is waited for with the event
        // loop running.
        f.c->perform(A::agentKind(A::Kind::connectAgent, AgentKind::codex));
        QTRY_COMPARE(connection(), reached);
        did = connection();
    } else if (action == "disconnect") {
        // There must be something to disconnect. The hooks are put in directly and waited for,
        // since the edit is not done when the call returns.
        agents.installHooks(AgentKind::codex);
        QTRY_COMPARE(connection(), "codex connected");
        f.c->perform(A::agentKind(A::Kind::disconnectAgent, AgentKind::codex));
        QTRY_COMPARE(connection(), reached);
        did = connection();
    } else if (action == "decide") {
        // The request stays open, with its reply callback, until someone decides. The decision
        // finds it by the session's ID "s", and the callback puts the agent's answer in `answer`.
        feedAgentHook(agents.store(), AgentKind::claude, "s", "PermissionRequest", {},
                      {{"tool_name", "Bash"}, {"tool_input", {{"command", "ls"}}}},
                      [&](const std::optional<QByteArray>& reply) { answer = reply; });
        f.c->perform(A::decideAgent("s", AgentDecision::deny()));
        QTRY_VERIFY(answer);
        // Looks only for "deny" in the reply. With anything else the whole reply becomes the
        // result, so a failure shows what was sent.
        did = answer->contains("deny") ? QStringLiteral("answered deny") : QString::fromUtf8(*answer);
    } else if (action == "reply") {
        // The session is made with a host, whose terminal is where the reply is to be typed.
        feedAgentHook(agents.store(), AgentKind::codex, "s", "Stop", host);
        f.c->perform(A::replyToAgent("s", "run the tests"));
        // Exactly one plan, with a text, means the words were typed. Anything else gives an empty
        // string, which matches no row.
        did = plans.size() == 1 && plans[0].text ? QStringLiteral("typed: ") + *plans[0].text : QString();
    } else if (action == "show") {
        feedAgentHook(agents.store(), AgentKind::codex, "s", "Stop", host);
        f.c->perform(A::showAgent("s"));
        // A plan without a text only brings the terminal forward; its tty must be the session's
        // own, pts/4.
        did = plans.size() == 1 && !plans[0].text ? QStringLiteral("focused ") + plans[0].tty : QString();
    } else {
        f.c->perform(A::setAgentUsage(true));
        did = agents.usageOn() ? QStringLiteral("usage on") : QStringLiteral("usage off");
    }
    QCOMPARE(did, reached);
}

void NotchWorkspaceControllerTest::dataChangedFromTheServices_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("a clip copied in another app") << "clip";
    QTest::newRow("a note edited elsewhere") << "note";
    QTest::newRow("a file added to the shelf") << "shelf";
    QTest::newRow("an agent asks for permission") << "ask";
    QTest::newRow("an agent's request is withdrawn") << "withdraw";
}

// Each change of what the snapshot reads is told once, after the change
// and at most once a frame, while the workspace shows; while the notch
// rests nothing is told (and no snapshot made) until it shows again.
void NotchWorkspaceControllerTest::dataChangedFromTheServices()
{
    QFETCH(QString, change);
    Fixture f;
    QTemporaryDir agentsDir;
    // The centre runs on the fixture's scheduler, so its timers move only when the test advances
    // it.
    AgentCenter agents(nullptr, agentsDir.filePath("home"), agentsDir.filePath("bin/pindle"),
                       agentsDir.filePath("agents.sock"), f.defaults, f.scheduler);
    f.c->setAgents(&agents);
    const auto detach = qScopeGuard([&] { f.c->setAgents(nullptr); });
    const std::optional<QuickNote> note = f.notes.newNote();
    QVERIFY(note);
    QSignalSpy told(f.c.get(), &NotchWorkspaceController::dataChanged);

    int n = 0;
    std::optional<QUuid> waiting;
    // Readies the change (a request to withdraw); makes it.
    const auto ready = [&] {
        // Only a request that is already waiting can be withdrawn, so it is fed in beforehand and
        // its ID kept. This has to happen before the signals are cleared, or the request itself
        // would be counted along with the withdrawal.
        if (change == "withdraw")
            waiting = feedAgentHook(agents.store(), AgentKind::claude, "s", "PermissionRequest", {},
                                    {{"tool_name", "Bash"}, {"tool_input", {{"command", "ls"}}}},
                                    [](const std::optional<QByteArray>&) {});
    };
    const auto make = [&] {
        // The number goes up with each change: the first, made while open, is new1 and the second,
        // made while hidden, is new2. The snapshot can therefore be told apart from a stale one.
        const QString name = QStringLiteral("new%1").arg(++n);
        if (change == "clip") {
            // The entry goes in before the revision is bumped, so whoever reads the history on
            // that news finds it there.
            f.source.history.prepend(FakeClipboardHistorySource::entry(name));
            f.source.bumpRevision();
        } else if (change == "note") {
            f.notes.setBody(note->id, name);
        } else if (change == "shelf") {
            f.shelfFiles.add({name + ".pdf"});
        } else if (change == "ask") {
            feedAgentHook(agents.store(), AgentKind::claude, name, "PermissionRequest", {},
                          {{"tool_name", "Bash"}, {"tool_input", {{"command", "ls"}}}},
                          [](const std::optional<QByteArray>&) {});
        } else {
            agents.store().peerGone(*waiting);
        }
    };
    // What the snapshot shows of the change.
    const auto shown = [&](const NotchWorkspaceData& data) -> QString {
        // New clips come first in the snapshot, while shelf files and agent sessions are read from
        // the end of their lists.
        if (change == "clip")
            return data.clips.first().preview;
        if (change == "note")
            return data.notes.first().body;
        if (change == "shelf")
            return data.shelf.last().name;
        if (change == "ask")
            return data.agents.last().id;
        return data.agents.first().permission ? "waiting" : "withdrawn";
    };
    const QString expected = [&](int at) -> QString {
        if (change == "shelf")
            return QStringLiteral("new%1.pdf").arg(at);
        if (change == "withdraw")
            return QStringLiteral("withdrawn");
        return QStringLiteral("new%1").arg(at);
    }(1);

    f.expand(Tab::clipboard);
    ready();
    // Lets the news of the opening and of the readied request go out, and more than a frame pass,
    // so that the next change is neither mixed with them nor held back.
    f.scheduler.advance(100ms);
    told.clear();
    make();
    // Another change in the same frame is told with it.
    f.c->setToolNote(Tab::notes, "busy");
    QCOMPARE(told.size(), 0);
    // Runs what is due without moving the time: the last telling was more than a frame ago, so
    // this one need not wait.
    f.scheduler.runDue();
    QCOMPARE(told.size(), 1);
    QCOMPARE(shown(f.c->data()), expected);
    // The next change waits for the next frame.
    f.c->setToolNote(Tab::notes, "still busy");
    // A frame is 16 ms here: after 15 ms the second change is still held back, and one more
    // millisecond releases it.
    f.scheduler.advance(15ms);
    QCOMPARE(told.size(), 1);
    f.scheduler.advance(1ms);
    QCOMPARE(told.size(), 2);

    // Hidden: nothing told, no wait set, however long.
    f.c->collapseIfShowing();
    // Collapsing alone leaves the notch showing while it shrinks; the frames have to play before
    // it counts as hidden.
    f.frames();
    QVERIFY(!f.c->isShowing());
    f.scheduler.advance(1s);
    ready();
    told.clear();
    make();
    // A change was made, yet ten seconds bring no signal; it is only remembered for the next
    // opening.
    f.scheduler.advance(10s);
    QCOMPARE(told.size(), 0);
    // Showing again tells it once.
    f.expand(Tab::clipboard);
    f.scheduler.runDue();
    QCOMPARE(told.size(), 1);
    // The signal alone could come from the opening, so the snapshot is checked too: it must hold
    // the change made while hidden, the second one.
    if (change != "withdraw")
        QCOMPARE(shown(f.c->data()), change == "shelf" ? "new2.pdf" : "new2");
    else
        QCOMPARE(shown(f.c->data()), "withdrawn");
}

// An event becomes a notice when the workspace is closed, and a status, a note in the open tab or
// nothing when it is open. The columns hold "-" where no notice or status is expected.
void NotchWorkspaceControllerTest::noticesFromTheServices_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<bool>("open"); // the workspace is open on the clipboard tab
    QTest::addColumn<QString>("notice");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("note"); // the open tab's
    QTest::addColumn<QString>("tab");

    QTest::newRow("a capture") << "capture" << false << "captured" << "-" << "" << "commands";
    // The open tab stays where it is: a capture must not pull someone away from the clipboard.
    // Only the count of captures changes.
    QTest::newRow("a capture into the open clipboard tab") << "capture" << true << "-" << "-" << "" << "clipboard";
    QTest::newRow("permission") << "denied" << false << "capturePermission" << "-" << "" << "commands";
    QTest::newRow("no text") << "noText" << false << "noTextFound" << "-" << "" << "commands";
    QTest::newRow("another failure") << "windowGone" << false << "captureFailed" << "-" << "" << "commands";
    QTest::newRow("a cancel while closed says nothing") << "cancel" << false << "-" << "-" << "" << "commands";
    QTest::newRow("a cancel while open") << "cancel" << true << "-" << "captureCancelled" << "" << "clipboard";
    QTest::newRow("copied text while closed") << "text" << false << "copied: first\nsecond" << "-" << ""
                                              << "commands";
    QTest::newRow("copied text while open") << "text" << true << "-" << "-"
                                            << "Copied the text — press Ctrl+V where you want it." << "clipboard";
    QTest::newRow("a file dropped") << "added" << false << "fileAdded: b.pdf" << "-" << "" << "commands";
    QTest::newRow("a drop on a full shelf") << "full" << false << "shelfFull" << "-" << "" << "commands";
    // Nothing was added, so there is no notice. The shelf tab comes up instead and its note says
    // how many files were there before.
    QTest::newRow("a drop of what is there already")
        << "duplicate" << false << "-" << "-" << "1 was already here." << "shelf";
}

void NotchWorkspaceControllerTest::noticesFromTheServices()
{
    QFETCH(QString, event);
    QFETCH(bool, open);
    QFETCH(QString, notice);
    QFETCH(QString, status);
    QFETCH(QString, note);
    QFETCH(QString, tab);

    Fixture f;
    if (open)
        f.expand(Tab::clipboard);
    const CapturedScreenshot taken = Fixture::shot();
    if (event == "capture") {
        f.captures.add(taken);
        f.c->announceCapture(taken.id);
        QCOMPARE(f.model().count(Tab::captures), 1);
        // The notice carries the ID of the capture it is about; with the workspace open there is
        // no notice to carry one.
        QCOMPARE(f.model().noticeItem(), open ? std::nullopt : std::optional(taken.id));
    } else if (event == "denied") {
        f.c->showCaptureFailure(ScreenshotError::permissionDenied);
    } else if (event == "noText") {
        f.c->showCaptureFailure(ScreenshotError::noTextFound);
    } else if (event == "windowGone") {
        f.c->showCaptureFailure(ScreenshotError::windowUnavailable);
    } else if (event == "cancel") {
        f.c->showCaptureCancelled();
    } else if (event == "text") {
        // The excerpt has each line trimmed, empty lines dropped and the first two kept, so this
        // text gives "first", a line break and "second".
        f.c->announceCopiedText("  first \n\n second\nthird");
    } else {
        // Only "added" really puts files on the shelf; the other results are filled in by hand.
        // With two files added the notice names b.pdf, the later one.
        FileShelfAddResult result;
        if (event == "added")
            result.added = f.shelfFiles.add({"a.pdf", "b.pdf"}).added;
        else if (event == "full")
            result.rejectedAsFull = {QUrl::fromLocalFile("/c.pdf")};
        else
            result.duplicates = {QUrl::fromLocalFile("/a.pdf")};
        // A drop ends the drag, so the flag is raised first to show that handling the result
        // lowers it, whatever became of the files.
        f.c->setIsFileDragOver(true);
        f.c->handleShelfAddResult(result);
        QVERIFY(!f.c->isFileDragOver());
    }
    // Notices that carry a text or a file name are described with it, the others by their kind
    // alone.
    const auto describe = [](const std::optional<NotchWorkspaceNotice>& n) -> QString {
        if (!n)
            return "-";
        if (const auto* copied = n->copiedPayload())
            return "copied: " + copied->excerpt;
        if (const auto* file = n->fileAddedPayload())
            return "fileAdded: " + file->name;
        return caseName(n->kind());
    };
    QCOMPARE(describe(f.model().notice()), notice);
    QCOMPARE(describe(f.model().status()), status);
    // Reads the note of the tab that is current now, not the one opened at the start: in the
    // duplicate row that is the shelf.
    QCOMPARE(f.note(f.model().tab()), note);
    QCOMPARE(caseName(f.model().tab()), tab);
}

// The welcome's buttons count only while the welcome is on show. Each row gives the notice left
// afterwards and what was logged.
void NotchWorkspaceControllerTest::welcome_data()
{
    QTest::addColumn<bool>("showing");
    QTest::addColumn<bool>("summonBound");
    QTest::addColumn<NotchWelcomeChoice>("choice");
    QTest::addColumn<QString>("after"); // the notice then, "-" for none
    QTest::addColumn<QString>("log");

    QTest::newRow("the tour") << true << true << NotchWelcomeChoice::tour << "-" << "tour";
    QTest::newRow("getting started shows how to wake") << true << true << NotchWelcomeChoice::getStarted
                                                      << "hints Super+Shift+Space" << "";
    QTest::newRow("getting started without a wake shortcut") << true << false << NotchWelcomeChoice::getStarted
                                                            << "hints none" << "";
    QTest::newRow("done") << true << true << NotchWelcomeChoice::done << "-" << "";
    // The notice on show is about a copy, so the choice is ignored: that notice stays and no tour
    // is started.
    QTest::newRow("no welcome on show: no tour") << false << true << NotchWelcomeChoice::tour << "copied" << "";
}

void NotchWorkspaceControllerTest::welcome()
{
    QFETCH(bool, showing);
    QFETCH(bool, summonBound);
    QFETCH(NotchWelcomeChoice, choice);
    QFETCH(QString, after);
    QFETCH(QString, log);

    Fixture f;
    // An empty optional means that no shortcut is bound, and the hints page must then cope without
    // one.
    if (!summonBound)
        f.c->summonShortcut = [] { return std::optional<QString>(); };
    f.model().showNotice(showing ? NotchWorkspaceNotice::welcome({NotchWelcomeStep::Page::hello, std::nullopt})
                                 : NotchWorkspaceNotice::copied(ClipKind::text, "x"));
    f.frames(1);
    f.c->perform(NotchWorkspaceAction::welcome(choice));
    const std::optional<NotchWorkspaceNotice>& shown = f.model().notice();
    QString seen = shown ? caseName(shown->kind()) : "-";
    // The hints page is a welcome notice as well, so its kind alone wouldn't tell it from the
    // first page. The wake shortcut is added to show that it reached the page.
    if (shown && shown->welcomeStep() && shown->welcomeStep()->page == NotchWelcomeStep::Page::hints)
        seen = "hints " + shown->welcomeStep()->wake.value_or("none");
    QCOMPARE(seen, after);
    QCOMPARE(f.log.join(','), log);
}

// The tests defined below this line run as well: main() needs only the class declaration above,
// and its slots are found by the meta-object.
QTEST_MAIN(NotchWorkspaceControllerTest)
void NotchWorkspaceControllerTest::storeProblemsShowInTheirTab_data()
{
    QTest::addColumn<QString>("trouble");
    QTest::addColumn<Tab>("tab");
    QTest::addColumn<QString>("note");
    QTest::newRow("the clip store fails")
        << "clips" << Tab::clipboard << "I can't save your clipboard history: the disk is full.";
    // This text arrives as the clipboard source's notice, not its status, and both are expected in
    // the same place, the clipboard tab's note.
    QTest::newRow("settings were lost at start")
        << "settings" << Tab::clipboard << "The settings file was not valid JSON.";
    QTest::newRow("notes can't be written") << "notes" << Tab::notes << QuickNotesService::cantSaveText;
    QTest::newRow("scripts can't be written") << "scripts" << Tab::prompter << QuickNotesService::cantSaveText;
}

// A store that fails says so in the tab that shows it, as its paper does,
// as soon as it fails and while the tab is open.
void NotchWorkspaceControllerTest::storeProblemsShowInTheirTab()
{
    QFETCH(QString, trouble);
    QFETCH(Tab, tab);
    QFETCH(QString, note);
    Fixture f;
    f.expand(tab);
    f.scheduler.advance(100ms);
    // The tab must start without a note, or the one found later would prove nothing about the
    // failure.
    QVERIFY(f.c->makeData().toolNotes.value(tab).isEmpty());
    QSignalSpy told(f.c.get(), &NotchWorkspaceController::dataChanged);

    if (trouble == "clips") {
        f.source.setStatus(ClipboardStatus::unavailable(note));
    } else if (trouble == "settings") {
        f.source.setNotice(note);
    } else {
        // Every write of the notes is refused from now on (a full disk).
        QuickNotesService& service = trouble == "notes" ? f.notes : f.scripts;
        // A second connection to the service's own database file. The trigger is stored in the
        // file, so the service's connection runs into it as well, and its INSERT fails with
        // RAISE(ABORT).
        auto database = SQLiteDatabase::open(service.store().databasePath());
        QVERIFY(database);
        database->execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON notes BEGIN "
                                         "SELECT RAISE(ABORT, 'refused'); END;"));
        // The note is given words before it is saved, because an untouched one would be dropped
        // and nothing would be written that could fail.
        const std::optional<QuickNote> typed = service.newNote();
        QVERIFY(typed);
        service.setBody(typed->id, "words that must not vanish");
        service.saveNow();
        f.settleNotes();
        QCOMPARE(service.storageProblem(), std::optional<QString>(note));
    }
    f.scheduler.runDue();
    // At least one signal, not exactly one: what counts is that the tab hears of the failure while
    // it is open.
    QVERIFY(told.size() >= 1);
    QCOMPARE(f.c->data().toolNotes.value(tab), note);
    // A note of the tab's own still goes first.
    f.c->setToolNote(tab, "mine");
    QCOMPARE(f.c->makeData().toolNotes.value(tab), "mine");
}

#include "tst_notch_workspace_controller.moc"
