// The clipboard paper on the companion: choosing an entry copies it back and
// pastes it into the app that was in front, with the keyboard handed back
// first and one paste at a time; the paper's messages, keys and recording
// switches. Over a recording panel, a fake way of giving clips back and
// virtual time.

#include "character/frame_clock.h"
#include "clipboard/clipboard_history_model.h"
#include "clipboard/fake_clipboard_history_source.h"
#include "clipboard/paste_notes.h"
#include "commands/command_registry.h"
#include "companion/companion_controller.h"
#include "platform/user_defaults.h"
#include "screenshots/recent_captures.h"
#include "settings/app_settings.h"
#include "system/resting_position_store.h"
#include "support/companion_fixtures.h"
#include "support/fake_companion_panel.h"
#include "support/fake_scheduler.h"

#include <QtTest>

using namespace pindle;
using namespace pindle::testing;
using namespace std::chrono_literals;

namespace {

using State = CompanionState;
using K = OverlayKeyCommand::Kind;
using Copy = ClipboardReturning::CopyResult;
using Paste = ClipboardReturning::PasteResult;

// The same value is what rememberTarget() answers and what open() writes into the session, so a
// test can compare the target handed to a check or a paste with this one constant.
const PasteTarget editor{4242, QStringLiteral("org.example.Editor"), QStringLiteral("Editor")};

// Gives clips back into a log. Copies answer at once unless held; a held
// copy waits until the test finishes it.
class FakeReturning final : public ClipboardReturning
{
public:
    // The call is logged before it is answered, so a held copy already stands in the log while its
    // callback waits. In shiftEnterTwicePastesOnce both "copy:alpha" entries therefore come before
    // the first "check".
    void copy(const ClipEntry& entry, QObject*, std::function<void(CopyResult)> done) override
    {
        calls << "copy:" + entry.preview;
        if (holdCopies)
            held << std::move(done);
        else
            done(copyResult);
    }
    std::optional<PasteTarget> rememberTarget() override { return editor; }
    // The check and the paste have separate results, so a test can let the check pass and still
    // have the keys fail afterwards, as the keystrokeFailed row does.
    PasteResult checkPaste(const std::optional<PasteTarget>& target) override
    {
        calls << "check";
        targets << target;
        return checkResult;
    }
    PasteResult paste(const std::optional<PasteTarget>& target) override
    {
        calls << "paste";
        targets << target;
        // Taken at the moment of the paste, since the panel may have the keyboard again by the end
        // of the test. A false key alone would not prove a hand-back, so the panel must also have
        // been told at least once to give the keyboard up.
        keyboardGivenBackAtPaste << (*panel && !(*panel)->key && (*panel)->giveUpCount > 0);
        return pasteResult;
    }
    void handBackKeyboard() override { calls << "handBack"; }

    // Answers the oldest held copy first and takes it off the list before running it. At least one
    // copy must be held, because takeFirst() needs a list that is not empty.
    void finishCopy(CopyResult result) { held.takeFirst()(result); }

    QStringList calls;
    QList<std::optional<PasteTarget>> targets;
    QList<bool> keyboardGivenBackAtPaste;
    CopyResult copyResult = Copy::copied;
    PasteResult checkResult = Paste::pasted;
    PasteResult pasteResult = Paste::pasted;
    bool holdCopies = false;
    QList<std::function<void(CopyResult)>> held;
    // Points at the fixture's own pointer rather than at a panel, so paste() sees whatever panel
    // is there when it runs. The fixture must set it before the first paste; the panel it leads to
    // may still be null, which is logged as false.
    FakeCompanionPanel* const* panel = nullptr; // the companion's
};

// The controller is declared last and so destroyed first, while the model, the source and the fake
// it was given still exist. Keep it below them.
struct Fixture : CompanionTestBed
{
    FakeClipboardHistorySource source;
    ClipboardHistoryModel model{source, scheduler};
    FakeReturning returning;
    std::unique_ptr<CompanionController> c;

    Fixture()
    {
        // The number passed is the list's size before the append, so alpha gets 0, beta 1 and
        // gamma 2. Tests rely on this order: alpha is the entry chosen right after opening, one
        // step down is beta, and history[1] is beta.
        for (const char* preview : {"alpha", "beta", "gamma"})
            source.history.append(FakeClipboardHistorySource::entry(preview, ClipKind::text, int(source.history.size())));
        // Gives open(true) its route: running this command from the command paper leads to the
        // clipboard paper, which then has something to go back to.
        commands.registerCommand(
            command(QStringLiteral("clips"), [] { return CommandOutcome::showPaper(PaperMode::clipboard); }));
        returning.panel = &panel;
        CompanionController::Services made = services();
        made.clipboard = &model;
        c = std::make_unique<CompanionController>(std::move(made));
        c->setClipboardReturning(&returning);
    }

    // The clipboard paper open on the awake companion, pasting into the editor.
    void open(bool fromCommands = false)
    {
        // The paper is opened from the idle state, with a settle after each step so the next one
        // meets a finished transition. A check that fails in this helper returns from the helper
        // only; the test that called it carries on.
        c->toggleAwake();
        settle();
        QCOMPARE(c->state(), State::idle);
        if (fromCommands) {
            c->openCommandPaper();
            settle();
            c->runCommand(CommandID(QStringLiteral("clips")));
        } else {
            c->openClipboardHistory();
        }
        settle();
        QCOMPARE(c->state(), State::notepad);
        QCOMPARE(c->paperMode(), PaperMode::clipboard);
        // Changes the target in a copy of the current session and puts that back, so
        // openedFromCommands stays as the opening left it. Building a new session here would lose
        // that flag, which escapeInSteps reads.
        CompanionController::ClipboardSession session = c->clipboardSession();
        session.pasteTarget = editor;
        c->setClipboardSession(session);
        QVERIFY(panel && panel->key);
    }

    // Hands the command straight to the controller, with no key event or search field in between.
    // The result says whether the paper consumed the key; false means it is left for the field.
    bool key(K kind, ClipboardFilter filter = ClipboardFilter::all)
    {
        OverlayKeyCommand command;
        command.kind = kind;
        command.filter = filter;
        return c->handleClipboardPaperKey(command);
    }
    bool showsPaper() const { return c->state() == State::notepad && c->paperMode() == PaperMode::clipboard; }
    // A missing note reads as an empty string, so a row that expects QString() also accepts that
    // no message was set.
    QString note() const { return model.note().value_or(QString()); }
};

// Whether the mascot's timeline goes through that phase.
bool plays(const CharacterAnimator& animator, CharacterPhase phase)
{
    // Without a player nothing is being played, so a row that expects a reaction fails here
    // instead of reading a null player.
    if (!animator.player())
        return false;
    // Searches the whole timeline, not just the segment playing now, so the answer does not depend
    // on how far virtual time has moved into the animation.
    const auto& segments = animator.player()->timeline.segments;
    return std::any_of(segments.begin(), segments.end(), [&](const auto& s) { return s.phase == phase; });
}

} // namespace

// Each test makes its own Fixture in its body, so the call log and the held copies start empty for
// every row.
class TestCompanionClipboardSession : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void choosing_data();
    void choosing();
    void shiftEnterTwicePastesOnce();
    void keyboardGoesBackBeforeThePaste_data();
    void keyboardGoesBackBeforeThePaste();
    void copyAnsweredAfterThePaperWent_data();
    void copyAnsweredAfterThePaperWent();
    void keys_data();
    void keys();
    void escapeInSteps_data();
    void escapeInSteps();
    void recording_data();
    void recording();
    void actions();
};

// The copy, check and paste columns are the answers the fake is set to give, in the order they are
// asked for. A row that stops early still fills in the later ones, and they have no effect: with
// missingPayload, neither the check nor the paste result is ever asked for.
void TestCompanionClipboardSession::choosing_data()
{
    QTest::addColumn<bool>("pastes");           // the setting: choosing pastes
    QTest::addColumn<bool>("closesAfterCopy");  // the setting
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("copy");
    QTest::addColumn<int>("check");
    QTest::addColumn<int>("paste");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("note");
    QTest::addColumn<bool>("staysOpen");
    QTest::addColumn<int>("reaction"); // a phase the mascot plays, or -1

    // A row with -1 leaves the reaction unchecked; it does not assert that the mascot stays still.
    const int none = -1;
    const int handingOver = int(CharacterPhase::handingOver);
    const int puzzled = int(CharacterPhase::puzzled);
    const QString copied = PasteNotes::copied();
    // The three logs show how far a choice got: ended after the copy, refused at the check, or
    // keys sent. A refused check must leave no "paste" behind.
    const QStringList copyOnly{"copy:alpha"};
    const QStringList checked{"copy:alpha", "check"};
    const QStringList pasted{"copy:alpha", "check", "paste"};

    QTest::newRow("Enter copies and closes") << false << true << int(K::confirm) << int(Copy::copied)
                                             << int(Paste::pasted) << int(Paste::pasted) << copyOnly << copied
                                             << false << none;
    QTest::newRow("Enter copies, kept open by the setting")
        << false << false << int(K::confirm) << int(Copy::copied) << int(Paste::pasted) << int(Paste::pasted)
        << copyOnly << copied << true << handingOver;
    QTest::newRow("Shift+Enter copies and keeps open")
        << false << true << int(K::confirmKeepingOpen) << int(Copy::copied) << int(Paste::pasted)
        << int(Paste::pasted) << copyOnly << copied << true << handingOver;
    // The setting says paste, yet the log ends at the copy: this key goes round the paste setting
    // but still obeys the one for closing after a copy.
    QTest::newRow("Ctrl+C only copies where Enter pastes")
        << true << true << int(K::copy) << int(Copy::copied) << int(Paste::pasted) << int(Paste::pasted)
        << copyOnly << copied << false << none;
    QTest::newRow("Enter pastes and closes") << true << true << int(K::confirm) << int(Copy::copied)
                                             << int(Paste::pasted) << int(Paste::pasted) << pasted << QString()
                                             << false << none;
    QTest::newRow("Shift+Enter pastes and keeps open")
        << true << true << int(K::confirmKeepingOpen) << int(Copy::copied) << int(Paste::pasted)
        << int(Paste::pasted) << pasted << PasteNotes::pastedKeepingOpen() << true << handingOver;
    // The check passes here and the failure comes from the paste itself, so the log has all three
    // calls and the message can only come from the second result.
    QTest::newRow("Shift+Enter: the keys could not be posted")
        << true << true << int(K::confirmKeepingOpen) << int(Copy::copied) << int(Paste::pasted)
        << int(Paste::keystrokeFailed) << pasted << QStringLiteral("Copied! I couldn't paste — press Ctrl+V.")
        << true << puzzled;
    // Enter would normally close the paper. A refused check keeps it open so that the message can
    // be read, although closing after a copy is switched on.
    QTest::newRow("the target app quit") << true << true << int(K::confirm) << int(Copy::copied)
                                         << int(Paste::targetClosed) << int(Paste::pasted) << checked
                                         << QStringLiteral("Copied! That app has closed — press Ctrl+V where you want it.")
                                         << true << puzzled;
    QTest::newRow("another app holds the keyboard")
        << true << true << int(K::confirm) << int(Copy::copied) << int(Paste::secureInput) << int(Paste::pasted)
        << checked
        << QStringLiteral("Copied! Another app is holding the keyboard (maybe a password prompt), so I didn't paste — "
                          "press Ctrl+V.")
        << true << puzzled;
    // Only the fake's answer makes this case. The session still holds the editor, so the target
    // comparison in choosing() holds for this row too.
    QTest::newRow("no target") << true << false << int(K::confirmKeepingOpen) << int(Copy::copied)
                               << int(Paste::noTarget) << int(Paste::pasted) << checked
                               << QStringLiteral("Copied! Click where you want it and press Ctrl+V.") << true
                               << puzzled;
    QTest::newRow("no key posting in this session")
        << true << true << int(K::confirm) << int(Copy::copied) << int(Paste::needsAccessibility)
        << int(Paste::pasted) << checked
        << QStringLiteral("Copied — press Ctrl+V. Direct paste needs an X11 session with the XTest extension.") << true
        << puzzled;
    QTest::newRow("another app in front") << true << true << int(K::confirm) << int(Copy::copied)
                                          << int(Paste::otherAppInFront) << int(Paste::pasted) << checked
                                          << QStringLiteral(
                                                 "Copied! A different app is in front, so I didn't paste — press Ctrl+V.")
                                          << true << puzzled;
    // Pasting is switched on, but a copy that failed leaves nothing to paste, so not even the
    // check is made.
    QTest::newRow("content missing") << true << true << int(K::confirm) << int(Copy::missingPayload)
                                     << int(Paste::pasted) << int(Paste::pasted) << copyOnly
                                     << QStringLiteral("That clip's content is missing, so I removed it.") << true
                                     << none;
    QTest::newRow("clipboard refused") << false << true << int(K::confirm) << int(Copy::writeFailed)
                                       << int(Paste::pasted) << int(Paste::pasted) << copyOnly
                                       << QStringLiteral("I couldn't put that on the clipboard. Please try again.")
                                       << true << none;
    QTest::newRow("store unreadable") << false << true << int(K::confirm) << int(Copy::unreadable)
                                      << int(Paste::pasted) << int(Paste::pasted) << copyOnly
                                      << QStringLiteral("I couldn't read that clip from the history.") << true
                                      << none;
}

void TestCompanionClipboardSession::choosing()
{
    QFETCH(bool, pastes);
    QFETCH(bool, closesAfterCopy);
    QFETCH(int, key);
    QFETCH(int, copy);
    QFETCH(int, check);
    QFETCH(int, paste);
    QFETCH(QStringList, calls);
    QFETCH(QString, note);
    QFETCH(bool, staysOpen);
    QFETCH(int, reaction);

    Fixture f;
    f.settings.setClipboardReturnAction(pastes ? ClipboardReturnAction::paste : ClipboardReturnAction::copy);
    f.settings.setClipboardClosesAfterCopy(closesAfterCopy);
    f.returning.copyResult = Copy(copy);
    f.returning.checkResult = Paste(check);
    f.returning.pasteResult = Paste(paste);
    f.open();
    // Opening the paper loads entries too, so the count is taken after open() and before the key.
    // What is added later comes from the choice alone.
    const int loads = int(std::count_if(f.source.calls.begin(), f.source.calls.end(),
                                        [](const auto& call) { return call.operation == "entries"; }));

    QVERIFY(f.key(K(key)));
    // One second covers both waits of a paste that keeps the paper open, 0.15 s before the keys
    // and 0.15 s after them, so the checks below see the final state.
    f.scheduler.advance(1s);
    QCOMPARE(f.returning.calls, calls);
    for (const std::optional<PasteTarget>& target : f.returning.targets)
        QCOMPARE(target, std::optional(editor)); // every paste goes to the app that was in front
    QCOMPARE(f.note(), note);
    QCOMPARE(f.showsPaper(), staysOpen);
    if (reaction >= 0)
        QVERIFY(plays(f.c->animator(), CharacterPhase(reaction)));
    // A failed copy reloads the list, so a removed entry disappears.
    const int loadsAfter = int(std::count_if(f.source.calls.begin(), f.source.calls.end(),
                                             [](const auto& call) { return call.operation == "entries"; }));
    // Compares two truths, so it works both ways: a failed copy must load the entries again, and a
    // successful one must not.
    QCOMPARE(loadsAfter > loads, Copy(copy) != Copy::copied);
    QVERIFY(!f.c->isPastingInPlace());
}

void TestCompanionClipboardSession::shiftEnterTwicePastesOnce()
{
    Fixture f;
    f.settings.setClipboardReturnAction(ClipboardReturnAction::paste);
    // Holding the copies lets both key presses arrive before either is answered, which is the
    // overlap this test needs.
    f.returning.holdCopies = true;
    f.open();
    QVERIFY(f.key(K::confirmKeepingOpen));
    QVERIFY(f.key(K::confirmKeepingOpen));
    f.returning.finishCopy(Copy::copied);
    QVERIFY(f.c->isPastingInPlace());
    // Kept for comparison, because the second copy's answer must not replace the message with its
    // own.
    const QString noteDuringPaste = f.note();
    // The second copy lands while the first paste is under way: no second
    // paste, no new message.
    f.returning.finishCopy(Copy::copied);
    QCOMPARE(f.note(), noteDuringPaste);
    f.scheduler.advance(1s);
    QCOMPARE(f.returning.calls, QStringList({"copy:alpha", "copy:alpha", "check", "paste"}));
    QVERIFY(!f.c->isPastingInPlace());
    QCOMPARE(f.note(), PasteNotes::pastedKeepingOpen());

    // Once it is over, another one goes.
    QVERIFY(f.key(K::confirmKeepingOpen));
    f.returning.finishCopy(Copy::copied);
    f.scheduler.advance(1s);
    QCOMPARE(f.returning.calls.count("paste"), 2);
}

void TestCompanionClipboardSession::keyboardGoesBackBeforeThePaste_data()
{
    QTest::addColumn<bool>("keepOpen");
    QTest::newRow("paste and close") << false;
    QTest::newRow("paste keeping the paper") << true;
}

void TestCompanionClipboardSession::keyboardGoesBackBeforeThePaste()
{
    QFETCH(bool, keepOpen);
    Fixture f;
    f.settings.setClipboardReturnAction(ClipboardReturnAction::paste);
    f.open();
    QVERIFY(f.key(keepOpen ? K::confirmKeepingOpen : K::confirm));
    // No virtual time has passed yet: the keyboard is given up as part of the key press itself,
    // not when the wait ends.
    QVERIFY(!f.panel->key);
    QCOMPARE(f.c->isPastingInPlace(), keepOpen);
    if (keepOpen) {
        // The target app in front takes the keyboard: the paper stays.
        f.c->resignKey();
        QVERIFY(f.showsPaper());
    }
    // The keys wait 0.15 s for the app to be in front again.
    f.scheduler.advance(149ms);
    QVERIFY(!f.returning.calls.contains("paste"));
    f.scheduler.advance(1ms);
    // The list must hold exactly one true, so this also proves that a single paste went out, at
    // 150 ms.
    QCOMPARE(f.returning.keyboardGivenBackAtPaste, QList<bool>({true}));
    // Kept open, the paper takes the keyboard back 0.15 s after the keys.
    f.scheduler.advance(149ms);
    QCOMPARE(f.c->isPastingInPlace(), keepOpen);
    // This reaches 300 ms in all, 150 before the keys and 150 after. At 299 ms the paste that
    // keeps the paper was still under way; the closing one never counted as in place.
    f.scheduler.advance(1ms);
    QVERIFY(!f.c->isPastingInPlace());
    // Only the paper that stayed open may take the keyboard back. After a closing paste it must
    // remain with the target app.
    QCOMPARE(f.panel->key, keepOpen);
    QCOMPARE(f.showsPaper(), keepOpen);
}

void TestCompanionClipboardSession::copyAnsweredAfterThePaperWent_data()
{
    QTest::addColumn<bool>("pastes");
    QTest::addColumn<bool>("keepOpen");
    QTest::newRow("copy") << false << false;
    QTest::newRow("paste") << true << false;
    QTest::newRow("paste keeping open") << true << true;
}

void TestCompanionClipboardSession::copyAnsweredAfterThePaperWent()
{
    QFETCH(bool, pastes);
    QFETCH(bool, keepOpen);
    Fixture f;
    f.settings.setClipboardReturnAction(pastes ? ClipboardReturnAction::paste : ClipboardReturnAction::copy);
    f.returning.holdCopies = true;
    f.open();
    QVERIFY(f.key(keepOpen ? K::confirmKeepingOpen : K::confirm));
    // Closes the paper between the request and its answer. The callback still runs on the next
    // line, so the controller has to notice that the showing it belonged to is over: no check, no
    // paste and no return to the paper.
    f.c->send(CompanionStateMachine::Event::closeNotepad);
    f.returning.finishCopy(Copy::copied);
    f.scheduler.advance(1s);
    QCOMPARE(f.returning.calls, QStringList({"copy:alpha"}));
    QCOMPARE(f.c->state(), State::idle);
    QVERIFY(!f.c->isPastingInPlace());
}

void TestCompanionClipboardSession::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("fieldHasSelection");
    QTest::addColumn<bool>("emptyHistory");
    QTest::addColumn<bool>("consumed");
    QTest::addColumn<QStringList>("calls");

    QTest::newRow("Ctrl+C copies the entry") << int(K::copy) << false << false << true << QStringList{"copy:alpha"};
    QTest::newRow("Ctrl+C with text selected is the field's")
        << int(K::copy) << true << false << false << QStringList{};
    QTest::newRow("Ctrl+C without an entry") << int(K::copy) << false << true << false << QStringList{};
    // Enter is consumed even with nothing to choose, while Ctrl+C in the same situation is passed
    // on to the field.
    QTest::newRow("Enter without an entry") << int(K::confirm) << false << true << true << QStringList{};
    QTest::newRow("Shift+Enter without an entry")
        << int(K::confirmKeepingOpen) << false << true << true << QStringList{};
    // From here on the keys are not the paper's: they come back unconsumed and leave the log
    // empty.
    QTest::newRow("left") << int(K::moveLeft) << false << false << false << QStringList{};
    QTest::newRow("right") << int(K::moveRight) << false << false << false << QStringList{};
    QTest::newRow("save") << int(K::save) << false << false << false << QStringList{};
    QTest::newRow("edit") << int(K::edit) << false << false << false << QStringList{};
    QTest::newRow("next tab") << int(K::nextTab) << false << false << false << QStringList{};
    QTest::newRow("previous tab") << int(K::previousTab) << false << false << false << QStringList{};
}

void TestCompanionClipboardSession::keys()
{
    QFETCH(int, key);
    QFETCH(bool, fieldHasSelection);
    QFETCH(bool, emptyHistory);
    QFETCH(bool, consumed);
    QFETCH(QStringList, calls);
    Fixture f;
    if (emptyHistory)
        f.source.history.clear();
    // Stands in for the search field, which this test does not have. The controller asks it to
    // decide whether Ctrl+C means the selected text or the entry.
    f.c->paperFieldHasSelection = [fieldHasSelection] { return fieldHasSelection; };
    f.open();
    QCOMPARE(f.key(K(key)), consumed);
    // Gives a delayed paste time to show up, so an empty log means that nothing was started, not
    // that it was still waiting.
    f.scheduler.advance(1s);
    QCOMPARE(f.returning.calls, calls);
}

void TestCompanionClipboardSession::escapeInSteps_data()
{
    QTest::addColumn<bool>("fromCommands");
    QTest::newRow("opened by itself: closes") << false;
    QTest::newRow("opened from the command paper: back to it") << true;
}

void TestCompanionClipboardSession::escapeInSteps()
{
    QFETCH(bool, fromCommands);
    Fixture f;
    f.open(fromCommands);
    QCOMPARE(f.c->clipboardSession().openedFromCommands, fromCommands);
    QCOMPARE(f.c->clipboardPaperActions().canGoBack, fromCommands);

    // Filters, selection, pin, favourite and the two-step delete reach the history.
    QVERIFY(f.key(K::selectFilter, ClipboardFilter::links));
    QCOMPARE(f.model.filter(), ClipboardFilter::links);
    // The three entries are all text, so the links filter has to be lifted before there is
    // anything to move through.
    QVERIFY(f.key(K::selectFilter, ClipboardFilter::all));
    QVERIFY(f.key(K::moveDown));
    QCOMPARE(f.model.selectedEntry()->preview, QStringLiteral("beta"));
    QVERIFY(f.key(K::moveUp));
    QCOMPARE(f.model.selectedEntry()->preview, QStringLiteral("alpha"));
    QVERIFY(f.key(K::togglePin));
    QVERIFY(f.key(K::toggleFavorite));
    QVERIFY(f.model.selectedEntry()->isFavorite);

    // All three previews contain an "a", so the search still leaves an entry for the delete key to
    // arm on.
    f.model.setQuery(QStringLiteral("a"));
    QVERIFY(f.key(K::deleteEntry));
    QVERIFY(f.model.pendingDeletionID());
    QVERIFY(f.key(K::escape)); // disarms
    QVERIFY(!f.model.pendingDeletionID());
    QCOMPARE(f.model.query(), QStringLiteral("a"));
    QVERIFY(f.key(K::escape)); // clears the search
    QVERIFY(f.model.query().isEmpty());
    QVERIFY(f.showsPaper());
    QVERIFY(f.key(K::escape)); // goes back
    // Going back to the command paper stays in the notepad state, so the state alone cannot tell
    // it from a paper that failed to close. The paper mode below settles it.
    QCOMPARE(f.c->state(), fromCommands ? State::notepad : State::idle);
    if (fromCommands)
        QCOMPARE(f.c->paperMode(), PaperMode::commands);
    // Leaving resets the whole session, so neither the paste target nor the way back carries over
    // into the next showing.
    QCOMPARE(f.c->clipboardSession(), CompanionController::ClipboardSession{});
}

void TestCompanionClipboardSession::recording_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("afterToggle");
    QTest::newRow("recording pauses")
        << int(ClipboardStatus::Kind::recording) << int(ClipboardRecording::paused);
    // A history that has not started is treated like one that records: the first toggle pauses it.
    QTest::newRow("never started pauses")
        << int(ClipboardStatus::Kind::notStarted) << int(ClipboardRecording::paused);
    QTest::newRow("paused resumes") << int(ClipboardStatus::Kind::paused) << int(ClipboardRecording::recording);
}

void TestCompanionClipboardSession::recording()
{
    QFETCH(int, status);
    QFETCH(int, afterToggle);
    Fixture f;
    f.open();
    // The setting starts out the same in each row and only the source's status differs, so the
    // toggle is shown to decide by the status and not by the stored setting.
    f.source.currentStatus = ClipboardStatus::of(ClipboardStatus::Kind(status));
    f.c->toggleClipboardPause();
    QCOMPARE(f.settings.clipboardRecording(), ClipboardRecording(afterToggle));

    // Starting from the paper records and shows the history afresh, keeping
    // its filter.
    f.model.setFilter(ClipboardFilter::images);
    f.model.setQuery(QStringLiteral("x"));
    f.c->startClipboardRecording();
    QCOMPARE(f.settings.clipboardRecording(), ClipboardRecording::recording);
    QVERIFY(f.model.query().isEmpty());
    QCOMPARE(f.model.filter(), ClipboardFilter::images);
}

void TestCompanionClipboardSession::actions()
{
    Fixture f;
    f.open();
    ClipboardPaperActions actions = f.c->clipboardPaperActions();
    // No desktop settings to open for posting keys on X11.
    QVERIFY(!actions.openAccessibilitySettings);
    QVERIFY(!actions.paste); // choosing copies
    f.settings.setClipboardReturnAction(ClipboardReturnAction::paste);
    // The actions are fetched again because the paste flag is a plain value, fixed when they were
    // made; the earlier set would still say that choosing copies.
    actions = f.c->clipboardPaperActions();
    QVERIFY(actions.paste);
    // Acts on the entry it is given, beta, although alpha is the selected one, and only copies
    // although choosing now pastes.
    actions.copy(f.source.history[1]);
    QCOMPARE(f.returning.calls, QStringList({"copy:beta"}));
    QVERIFY(!f.showsPaper()); // closes after a copy, as the settings say by default

    // Actions kept by a view after the controller went do nothing.
    f.c.reset();
    // The entry belongs to the fixture's source, which outlives the controller, so only the
    // controller is gone here. The unchanged log shows that the call did not reach the fake.
    actions.primary(f.source.history[0]);
    actions.back();
    QCOMPARE(f.returning.calls, QStringList({"copy:beta"}));
}

QTEST_MAIN(TestCompanionClipboardSession)
#include "tst_companion_clipboard_session.moc"
