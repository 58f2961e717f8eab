// The composition root over fakes: its wiring, the commands whose tiles
// follow live state, the feature actions, the timer dial and the launch step.

#include "agents/agent_center.h"
#include "app/app_delegate.h"
#include "app/menu_bar_menu.h"
#include "clipboard/clipboard_monitor.h"
#include "clipboard/clipboard_service.h"
#include "annotation/inplace/quick_annotate_coordinator.h"
#include "commands/command_registry.h"
#include "companion/companion_controller.h"
#include "companion/notepad_model.h"
#include "fileshelf/file_shelf_service.h"
#include "quicknotes/quick_notes_service.h"
#include "coordinator_fixture.h"
#include "livingnotch/living_notch_controller.h"
#include "workspace/notch_workspace_controller.h"
#include "screenshots/recent_captures.h"
#include "settings/app_settings.h"
#include "support/clipboard_service_fixture.h"
#include "system/countdown_timer.h"
#include "system/keep_awake.h"
#include "system/speed_test.h"
#include "windows/onboarding_window_controller.h"
#include "windows/settings_view.h"
#include "windows/update_settings_page.h"
#include "windows/settings_window_controller.h"

#include <QtTest>

// Lets the enum be a column of a test table. The macro has to stand outside any namespace, hence
// its place above the using lines and the full name.
Q_DECLARE_METATYPE(pindle::ClipboardRecording)

using namespace pindle;
using namespace pindle::testing;
using namespace std::chrono_literals;

namespace {

// Folds a command's outcome into one string, so a test can check both its kind and its text in one
// comparison: "note Timer cancelled." or just "paper".
QString run(AppCoordinator& coordinator, const QString& id)
{
    const std::optional<CommandOutcome> outcome =
        coordinator.commands().run(CommandID(id), CommandInvocation::notepad);
    // No outcome means that the registry had nothing to run under that id, as with "timer-5" while
    // a timer is running.
    if (!outcome)
        return QStringLiteral("nothing");
    switch (outcome->kind()) {
    case CommandOutcome::Kind::showNote:
        return "note " + outcome->note();
    case CommandOutcome::Kind::showPaper:
        return QStringLiteral("paper");
    case CommandOutcome::Kind::closeNotepad:
        return QStringLiteral("close");
    case CommandOutcome::Kind::showChoices:
        return QStringLiteral("choices");
    }
    // Reached only by a kind the switch does not name; the empty string then matches none of the
    // expected texts.
    return {};
}

// A copy of how the command looks at this moment. It does not follow later changes, so tests ask
// again after each step. value() throws if there is no such command.
CommandDescriptor descriptor(AppCoordinator& coordinator, const QString& id)
{
    return coordinator.commands().descriptor(CommandID(id)).value();
}

// An empty list means that the command offers no choices right now, which is also how a running
// timer and an active keep-awake show here.
QStringList choiceIDs(AppCoordinator& coordinator, const QString& id)
{
    QStringList ids;
    for (const CommandDescriptor& choice : coordinator.commands().choiceDescriptors(CommandID(id)))
        ids << choice.id.rawValue;
    return ids;
}

// The tool's answer as JSON, with speeds in bits per second and an empty error text beside it.
// 87.6e6 is shown as 88 Mbps, and the fixed ping of 12.5 as 13 ms.
SpeedTestToolOutput report(double download, double upload)
{
    return {QStringLiteral(R"({"download": %1, "upload": %2, "ping": 12.5})").arg(download).arg(upload).toUtf8(), {}};
}

} // namespace

// Each test builds its own CoordinatorFixture. Through it, -> reaches the coordinator and the dot
// reaches the fakes around it, such as the scheduler, whose time moves only when a test advances
// it.
class AppCoordinatorTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void commandsAreRegisteredInDisplayOrder();
    void timerCommandFollowsTheCountdown();
    void keepAwakeCommandFollowsTheService_data();
    void keepAwakeCommandFollowsTheService();
    void speedTestCommand_data();
    void speedTestCommand();
    void speedTestRunsAndAnnounces();
    void thePaperSaysHowASpeedTestEnded_data();
    void thePaperSaysHowASpeedTestEnded();
    void callbacksOfAGoneCoordinatorDoNothing();
    void unreadableSettingsPauseRecordingAndSaySo_data();
    void unreadableSettingsPauseRecordingAndSaySo();
    void wiringRowsReachTheirServices();
    void dialStep_data();
    void dialStep();
    void timerDial_data();
    void timerDial();
    void alarmRingsAtTheEndAndOnBuzzesFiveAndNine();
    void shortcutDispatch_data();
    void shortcutDispatch();
    void prompterWithoutScriptsExplainsWhere();
    void networkChangesAreAnnounced();
    void launchUnderTheTestGuardStartsNothing();
    void launchStartsServicesAndOnboardsOnce();
    void settingsWindowShowsTheTabAsked();
    void menuSuffixesAreTheWorkingShortcuts();
    void copiesLandInTheHistory();
    void pickedColoursAreCopiedAndShown_data();
    void pickedColoursAreCopiedAndShown();
    void droppedFilesAreCopiedAsPaths();
};

void AppCoordinatorTest::commandsAreRegisteredInDisplayOrder()
{
    CoordinatorFixture f;
    QStringList ids;
    for (const CommandDescriptor& d : f->commands().descriptors())
        ids << d.id.rawValue;
    // The order is part of the check. The timer is seventh, and the countdown test relies on
    // finding it at index 6 after its command has been registered again.
    QCOMPARE(ids, (QStringList{"clipboard-history", "screenshot", "file-shelf", "quick-notes", "pick-colour",
                               "prompter", "timer", "keep-awake", "speed-test", "settings"}));
    QCOMPARE(descriptor(*f, "quick-notes").subtitle, "A scratchpad of plain-text notes, kept on this computer");
    QCOMPARE(run(*f, "clipboard-history"), "paper");
    QCOMPARE(run(*f, "settings"), "close");

    // Choices are found by running, never listed with the commands.
    const QList<CommandDescriptor> found = CommandRegistry::search("pomodoro", f->commands().descriptors());
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first().id.rawValue, "timer");
    const QList<CommandDescriptor> lid = CommandRegistry::search("lid", f->commands().descriptors());
    QCOMPARE(lid.size(), 1);
    QCOMPARE(lid.first().id.rawValue, "keep-awake");
}

void AppCoordinatorTest::timerCommandFollowsTheCountdown()
{
    CoordinatorFixture f;
    QCOMPARE(descriptor(*f, "timer").title, "Timer");
    // With no timer running, the lengths are offered as choices; the command itself starts nothing
    // and only shows them, as the last line of this test checks.
    QCOMPARE(choiceIDs(*f, "timer"),
             (QStringList{"timer-5", "timer-10", "timer-15", "timer-25", "timer-45", "timer-60"}));
    QCOMPARE(descriptor(*f, "timer").isOn, false);

    QCOMPARE(run(*f, "timer-25"), "note 25-minute timer started.");
    // Thirteen of the 25 minutes pass, so title and glyph must both say 12.
    f.scheduler->advance(13min);
    const CommandDescriptor running = descriptor(*f, "timer");
    QCOMPARE(running.title, "Cancel Timer · 12 min left");
    QCOMPARE(running.subtitle, "Stops the running timer");
    QCOMPARE(running.label, std::optional<QString>("Cancel"));
    QCOMPARE(running.glyph, std::optional<QString>("12 min"));
    QVERIFY(running.isOn);
    QVERIFY(choiceIDs(*f, "timer").isEmpty());
    // While a timer runs its lengths are not on offer.
    QCOMPARE(run(*f, "timer-5"), "nothing");
    // The refused "timer-5" must have left the running countdown as it was.
    QCOMPARE(f->timer().minutesLeft(), std::optional<int>(12));

    QCOMPARE(run(*f, "timer"), "note Timer cancelled.");
    QCOMPARE(descriptor(*f, "timer").title, "Timer");
    QCOMPARE(f->commands().descriptors().at(6).id.rawValue, "timer"); // in place
    QCOMPARE(choiceIDs(*f, "timer").size(), 6);
    QCOMPARE(run(*f, "timer"), "choices");
}

void AppCoordinatorTest::keepAwakeCommandFollowsTheService_data()
{
    // The first three columns describe the computer: whether it has a lid and which of the two
    // holds its desktop grants. The rest is what the user picks and then sees.
    QTest::addColumn<bool>("hasLid");
    QTest::addColumn<bool>("acceptsLid");
    QTest::addColumn<bool>("acceptsActivity");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("sentence");
    QTest::addColumn<QString>("label");

    QTest::newRow("lid open") << true << true << true << "keep-awake-lid-open"
                              << "note Your computer will stay awake until you turn this off." << "Awake";
    QTest::newRow("lid closed") << true << true << true << "keep-awake-lid-closed"
                                << "note Your computer will stay awake, lid closed too, until you turn this off."
                                << "Lid closed";
    // When the lid hold is refused, the choice falls back to the ordinary one: the sentence and
    // the label must be those of "lid open" and must not promise a closed lid.
    QTest::newRow("lid hold refused") << true << false << true << "keep-awake-lid-closed"
                                      << "note Your computer will stay awake until you turn this off." << "Awake";
    QTest::newRow("no lid: the command itself turns it on")
        << false << true << true << "keep-awake" << "note Your computer will stay awake until you turn this off."
        << "Awake";
    // Nothing holds: the tile stays off, with nothing to turn off.
    QTest::newRow("no inhibitor taken")
        << false << true << false << "keep-awake"
        << "note Your desktop didn't take the keep-awake request, so your computer may still go to sleep." << "";
}

void AppCoordinatorTest::keepAwakeCommandFollowsTheService()
{
    QFETCH(bool, hasLid);
    QFETCH(bool, acceptsLid);
    QFETCH(bool, acceptsActivity);
    QFETCH(QString, choice);
    QFETCH(QString, sentence);
    QFETCH(QString, label);

    CoordinatorFixture f({.hasLid = hasLid, .acceptsLid = acceptsLid, .acceptsActivity = acceptsActivity});
    QCOMPARE(descriptor(*f, "keep-awake").title, "Keep Computer Awake");
    const QStringList lidChoices{"keep-awake-lid-open", "keep-awake-lid-closed"};
    // Without a lid there is nothing to choose between, so the command offers no choices and turns
    // itself on when run.
    QCOMPARE(choiceIDs(*f, "keep-awake"), hasLid ? lidChoices : QStringList());

    QCOMPARE(run(*f, choice), sentence);
    // An empty label marks the row in which no hold was granted. The command must then look as it
    // did before and the service must be off, so there is nothing to turn off below.
    if (label.isEmpty()) {
        const CommandDescriptor off = descriptor(*f, "keep-awake");
        QCOMPARE(off.title, "Keep Computer Awake");
        QVERIFY(!off.isOn);
        QVERIFY(!f->keepAwake().isOn());
        return;
    }
    const CommandDescriptor on = descriptor(*f, "keep-awake");
    QCOMPARE(on.title, "Let Computer Sleep");
    QCOMPARE(on.systemImage, "cup.and.saucer.fill");
    QCOMPARE(on.label, std::optional<QString>(label));
    QVERIFY(on.isOn);
    // While it is on, the choices are gone and running the command itself is what turns it off.
    QVERIFY(choiceIDs(*f, "keep-awake").isEmpty());

    QCOMPARE(run(*f, "keep-awake"), "note Your computer can sleep again.");
    QVERIFY(!f->keepAwake().isOn());
    // Turning it off must let go of the lid as well, whichever choice had turned it on.
    QVERIFY(!f.inhibitor->lidHeld);
    // The label is "Awake" when off too, so isOn is what tells the two states apart here.
    QCOMPARE(descriptor(*f, "keep-awake").label, std::optional<QString>("Awake"));
    QCOMPARE(descriptor(*f, "keep-awake").isOn, false);
}

void AppCoordinatorTest::speedTestCommand_data()
{
    QTest::addColumn<int>("network"); // -1 not known yet, 0 offline, 1 online
    QTest::addColumn<bool>("earlierResult");
    QTest::addColumn<bool>("running");
    QTest::addColumn<QStringList>("expected"); // title, subtitle, symbol, label, glyph

    const QString measures = "Measures download, upload and latency with speedtest.net";
    QTest::newRow("never measured") << -1 << false << false
                                    << QStringList{"Test Internet Speed", measures, "speedometer", "Speed", ""};
    // A measured 87.6e6 bits per second is rounded to the 88 on the tile.
    QTest::newRow("with a result") << 1 << true << false
                                   << QStringList{"Test Internet Speed", measures, "speedometer", "Mbps", "88"};
    // An earlier result exists here as well, but the glyph must be empty while a new test runs.
    QTest::newRow("running") << 1 << true << true << QStringList{"Testing Speed…", measures, "speedometer", "Testing", ""};
    // Being offline takes over title, subtitle, symbol and label, and hides the 88 that the
    // earlier result would show.
    QTest::newRow("offline hides the result")
        << 0 << true << false
        << QStringList{"Offline", "Your computer has no network connection", "wifi.slash", "Offline", ""};
}

void AppCoordinatorTest::speedTestCommand()
{
    QFETCH(int, network);
    QFETCH(bool, earlierResult);
    QFETCH(bool, running);
    QFETCH(QStringList, expected);

    CoordinatorFixture f;
    f->network().start();
    // The earlier result is made by a real run that is finished by hand: done is the callback that
    // the fake measuring keeps until the test calls it.
    if (earlierResult) {
        f->speedTest().run();
        f.measuring->done(report(87.6e6, 9.5e6));
    }
    // Started and not finished, so the test counts as running when the tile is read.
    if (running)
        f->speedTest().run();
    if (network >= 0) {
        // The fake monitor is told first, and then the coordinator is told directly, so the
        // command is brought up to date without waiting for a change to settle.
        f.reportNetwork(network == 1);
        f->networkChanged(network == 1); // as the monitor's settled report does
    }
    const CommandDescriptor d = descriptor(*f, "speed-test");
    // A missing label becomes "-", so it cannot pass for an empty one. A missing glyph and an
    // empty glyph are treated alike.
    const QStringList shown{d.title, d.subtitle, d.systemImage, d.label.value_or("-"), d.glyph.value_or("")};
    QCOMPARE(shown, expected);
    QCOMPARE(d.isOn, running);
}

void AppCoordinatorTest::speedTestRunsAndAnnounces()
{
    CoordinatorFixture f;
    // Collects what the coordinator asks of the companion as lines of text. takeLast also removes
    // the line, so the next one read must have been added since.
    QStringList* log = recordCompanion(f->companion(), this);
    f->network().start();

    QCOMPARE(run(*f, "speed-test"), "note Testing your connection with speedtest.net. This takes about 30 seconds.");
    QCOMPARE(descriptor(*f, "speed-test").title, "Testing Speed…");
    QCOMPARE(run(*f, "speed-test"), "note A speed test is already running.");
    // No output and an error text is how a failed run looks to the coordinator.
    f.measuring->done({{}, QStringLiteral("speedtest-cli failed.")});
    QCOMPARE(log->takeLast(), "notice network speedFailed");
    QCOMPARE(descriptor(*f, "speed-test").title, "Test Internet Speed");

    // Asked directly, without the command, it must give the same sentence.
    QCOMPARE(f->startSpeedTest(), "Testing your connection with speedtest.net. This takes about 30 seconds.");
    f.measuring->done(report(95e6, 9.5e6));
    QCOMPARE(log->takeLast(), "notice network speed");

    // Offline is said first, even while a test runs.
    f->startSpeedTest();
    f.reportNetwork(false);
    QCOMPARE(f->startSpeedTest(), "You're offline, so there's nothing to test.");
    // Five requests but three runs: one was refused because a test was running and one because the
    // network was gone, and neither may reach the tool.
    QCOMPARE(f.measuring->started, 3);
}

void AppCoordinatorTest::thePaperSaysHowASpeedTestEnded_data()
{
    QTest::addColumn<bool>("measured");
    QTest::addColumn<QString>("meanwhile"); // the paper's note when the test ends; empty: as the test left it
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("details"); // one click away on the paper
    const QString offline = "There's no internet connection, so the speed test couldn't reach speedtest.net.";
    const QString said = "speedtest-cli said: Cannot retrieve speedtest configuration";
    // The note says what went wrong in plain words, and the tool's own message is kept apart as
    // the details.
    QTest::newRow("failed") << false << QString() << offline << said;
    QTest::newRow("measured") << true << QString() << "↓ 95 Mbps  ↑ 9.5 Mbps\nLatency 13 ms · speedtest.net"
                              << QString();
    // The refusal is still a note about this speed test, so the result may replace it.
    QTest::newRow("started again meanwhile") << true << "A speed test is already running."
                                             << "↓ 95 Mbps  ↑ 9.5 Mbps\nLatency 13 ms · speedtest.net" << QString();
    // This note belongs to something else. The result must not overwrite it, and no details may be
    // attached to it.
    QTest::newRow("the paper moved on") << false << "Timer cancelled." << "Timer cancelled." << QString();
}

void AppCoordinatorTest::thePaperSaysHowASpeedTestEnded()
{
    QFETCH(bool, measured);
    QFETCH(QString, meanwhile);
    QFETCH(QString, note);
    QFETCH(QString, details);
    CoordinatorFixture f;
    f->network().start();
    NotepadModel& paper = f->companion().notepad();
    // The paper, or the notch's commands tab when the notch is in use.
    NotchWorkspaceController& notch = f->companion().notchWorkspace();
    // Writes the same text to the paper and to the notch's commands tab, because the end of the
    // test has to update both.
    auto showNote = [&](const QString& text) {
        paper.setNote(text);
        notch.setToolNote(NotchWorkspaceTab::commands, text);
    };
    // The very sentence that startSpeedTest returns has to be on show, since the coordinator
    // replaces a note only when it is one of the speed test's own.
    showNote(f->startSpeedTest()); // as the command paper shows it
    QCOMPARE(paper.note(), "Testing your connection with speedtest.net. This takes about 30 seconds.");
    // This refusal is fetched by really asking a second time, so the row also holds when the
    // coordinator notes that it gave this answer.
    if (meanwhile == u"A speed test is already running.")
        showNote(f->startSpeedTest());
    else if (!meanwhile.isEmpty())
        showNote(meanwhile);
    QCOMPARE(paper.note(), meanwhile.isEmpty() ? paper.note() : std::optional<QString>(meanwhile));
    // 9.46e6 bits per second must come out as 9.5 Mbps, while 95e6 has no decimal. The failed case
    // carries the user's sentence second and the tool's words third.
    f.measuring->done(measured ? report(95e6, 9.46e6)
                               : SpeedTestToolOutput{{},
                                                     "There's no internet connection, so the speed test couldn't "
                                                     "reach speedtest.net.",
                                                     "speedtest-cli said: Cannot retrieve speedtest configuration"});
    QCOMPARE(paper.note(), std::optional<QString>(note));
    QCOMPARE(notch.toolNotes().value(NotchWorkspaceTab::commands), note);
    QCOMPARE(paper.noteDetails(), details);
    QCOMPARE(notch.commandNoteDetails(), details);
    // One click on the paper, or on the notch's note, shows the tool's own words.
    paper.showNoteDetails();
    // Without details the click must leave the note as it is and not blank it.
    QCOMPARE(paper.note(), std::optional<QString>(details.isEmpty() ? note : details));
    notch.perform(NotchWorkspaceAction::of(NotchWorkspaceAction::Kind::showCommandNoteDetails));
    QCOMPARE(notch.toolNotes().value(NotchWorkspaceTab::commands), details.isEmpty() ? note : details);
}

void AppCoordinatorTest::callbacksOfAGoneCoordinatorDoNothing()
{
    // With the guard off, launch really starts the notch, which sets the scroll callback copied
    // below.
    CoordinatorFixture f({.honourTestGuard = false});
    f->launch();
    // Copies of the callbacks, so they can still be called once the coordinator and the objects
    // that held them are gone.
    std::function<void(bool, double)> scroll = f->livingNotch().onScroll;
    std::function<std::optional<QString>(const QString&)> playScript = f->companion().notchWorkspace().playScript;
    QVERIFY(scroll && playScript);
    // Both callbacks are first shown to work while the coordinator lives; otherwise their silence
    // afterwards would prove nothing. A script of one space has no words.
    QCOMPARE(playScript(" "), std::optional<QString>("This script has no words to read yet."));
    scroll(false, 1);
    QCOMPARE(f->dialMinutes(), std::optional<int>(1));

    // Pending waits of every kind when the coordinator goes.
    f->timer().start(5);
    f->capsLockChanged(false);
    f->speedTest().run();
    // Copied after run, which is what sets the callback that the tool would call on finishing.
    std::function<void(SpeedTestToolOutput)> measured = f.measuring->done;
    // Only the coordinator goes. The fixture and its fakes stay, as a slow tool or a queued event
    // would outlast it in the real program.
    f.coordinator.reset();
    scroll(false, 1);
    QCOMPARE(playScript(" "), std::nullopt);
    // There is no result to compare: a callback that still reached for the destroyed coordinator
    // would show as a crash.
    measured(report(1e6, 1e6));
}

void AppCoordinatorTest::wiringRowsReachTheirServices()
{
    CoordinatorFixture f;
    QStringList* log = recordCompanion(f->companion(), this);
    NotchWorkspaceModel& model = f->companion().notchWorkspace().model();

    // The timer re-registers its command and shows as the live indicator.
    f->timer().start(5);
    // The timer was started on the service and not through its command, so the new title shows
    // that the coordinator listens to the service.
    QCOMPARE(descriptor(*f, "timer").title, "Cancel Timer · 5 min left");
    QVERIFY(model.liveActivity());
    QVERIFY(std::holds_alternative<NotchLiveActivity::Timer>(model.liveActivity()->value));

    // Its end rings the alarm and is announced.
    f.scheduler->advance(5min);
    // One sound for the end itself; the later ones come with the notch's buzzes, which nobody has
    // sent here.
    QCOMPARE(f.sounds, QStringList{"Glass"});
    QCOMPARE(log->takeLast(), "notice alarm 5");
    QCOMPARE(model.liveActivity(), std::nullopt);

    // The agent store's reports.
    feedWorkingAgent(f->agents().store(), "codex", "a");
    QVERIFY(std::holds_alternative<NotchLiveActivity::Agent>(model.liveActivity()->value));
    // A "Stop" for the same session ends the work that the line above began, and that is what is
    // announced. The session id has to match for the two to belong together.
    feedAgentEvent(f->agents().store(), "codex", {{"hook_event_name", "Stop"}, {"session_id", "a"}});
    QCOMPARE(log->takeLast(), "notice agentDone Codex");

    // The caps-lock monitor's report.
    f.capsLockOn = true;
    // The state is set before the monitor starts, so its first reading already finds caps lock on.
    f->capsLock().start();
    QCOMPARE(model.liveActivity(), (NotchLiveActivity{NotchLiveActivity::CapsLock{true}}));

    // Quick annotation's captures and copied text reach the companion.
    const CapturedScreenshot shot{.id = QUuid::createUuid()};
    // Called as the annotation tool would call it, to show that the coordinator has connected it.
    f->quickAnnotate().onCaptured(shot);
    QCOMPARE(f->recentCaptures().shots().size(), 1);
    f->quickAnnotate().onTextCopied("some text");
    QCOMPARE(log->takeLast(), "outcome some text");

    // Alarm buzzes from the notch are counted.
    model.onBuzz();
    QCOMPARE(f->alarmBuzzes(), 1);

    // The workspace's tour opens the onboarding on the features.
    f->companion().notchWorkspace().takeTour();
    QCOMPARE(f->onboardingWindow().model()->pages(), OnboardingModel::allFeatures());
    // Compares addresses: the notch must show the coordinator's own agent centre and not a second
    // one.
    QVERIFY(f->companion().notchWorkspace().agents() == &f->agents());
    QVERIFY(f->companion().notchWorkspace().scripts() != nullptr);
}

void AppCoordinatorTest::dialStep_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("expected");

    // Together the rows fix the scale: single minutes up to 10, fives above it, and an end value
    // kept between 0 and 180.
    QTest::newRow("9 up") << 9 << 1 << 10;
    QTest::newRow("10 up") << 10 << 1 << 15;
    QTest::newRow("15 up") << 15 << 1 << 20;
    QTest::newRow("9 up twice") << 9 << 2 << 15;
    // Off the grid, a step goes to the next multiple of five in its direction and not five minutes
    // on: 12 goes up to 15 and down to 10.
    QTest::newRow("12 up") << 12 << 1 << 15;
    QTest::newRow("180 up stays") << 180 << 1 << 180;
    QTest::newRow("12 down") << 12 << -1 << 10;
    QTest::newRow("11 down") << 11 << -1 << 10;
    QTest::newRow("10 down") << 10 << -1 << 9;
    // 20, 15, 10, then 9: the step size changes on the way, at ten.
    QTest::newRow("20 down three") << 20 << -3 << 9;
    QTest::newRow("0 down stays") << 0 << -1 << 0;
    QTest::newRow("3 down five") << 3 << -5 << 0;
    // No steps at all still brings a value from outside into range.
    QTest::newRow("200 still") << 200 << 0 << 180;
    QTest::newRow("-5 still") << -5 << 0 << 0;
    // 200 goes 195, 190, 185, 180, 175. Clamping before the steps as well would start from 180 and
    // give 155.
    QTest::newRow("only the end is clamped") << 200 << -5 << 175;
}

void AppCoordinatorTest::dialStep()
{
    QFETCH(int, start);
    QFETCH(int, steps);
    QFETCH(int, expected);
    QCOMPARE(AppCoordinator::dialStep(start, steps), expected);
}

void AppCoordinatorTest::timerDial_data()
{
    QTest::addColumn<int>("runningTimer");   // minutes, 0 for none
    QTest::addColumn<QString>("scrolls");    // w = wheel, p = precise, then the delta
    QTest::addColumn<QString>("dials");      // the dial after each scroll, "-" while not dialling
    QTest::addColumn<double>("rest");        // the carry after the last scroll
    QTest::addColumn<int>("timerAfter");     // minutes left once settled, 0 for none
    QTest::addColumn<bool>("timerRestarted");

    QTest::newRow("wheel, five notches up") << 0 << "w1 w1 w1 w1 w1" << "1 2 3 4 5" << 0.0 << 5 << true;
    // Precise deltas add up, and ten make one step: 4 and 8 do nothing, 12 gives one minute and
    // leaves 2 over. Until that first step there is no dial on show.
    QTest::newRow("trackpad, small deltas carry") << 0 << "p4 p4 p4" << "- - 1" << 2.0 << 1 << true;
    // -35 is three steps down with -5 left over, and from 20 those lead over 15 and 10 to 9.
    QTest::newRow("trackpad, three steps in one") << 20 << "p-35" << "9" << -5.0 << 9 << true;
    // The fourth notch finds the dial at 0 and leaves it there. Settling on 0 cancels the timer
    // and does not start one of no length.
    QTest::newRow("dialled to zero cancels") << 3 << "w-1 w-1 w-1 w-1" << "2 1 0 0" << 0.0 << 0 << false;
    // The dial goes to 15 and back to 10. Settling where it began must not restart the countdown,
    // which has been running all the while.
    QTest::newRow("same minutes leave the timer alone") << 10 << "w1 w-1" << "15 10" << 0.0 << 10 << false;
    QTest::newRow("up at 180 stays") << 180 << "w1" << "180" << 0.0 << 180 << false;
}

void AppCoordinatorTest::timerDial()
{
    QFETCH(int, runningTimer);
    QFETCH(QString, scrolls);
    QFETCH(QString, dials);
    QFETCH(double, rest);
    QFETCH(int, timerAfter);
    QFETCH(bool, timerRestarted);

    CoordinatorFixture f;
    if (runningTimer > 0)
        f->timer().start(runningTimer);
    // Noted before the clock moves on, so a restart is visible even for the same length: it would
    // end at a later time.
    const std::optional<QDateTime> endsBefore = f->timer().endsAt();
    f.scheduler->advance(1s);

    NotchWorkspaceModel& model = f->companion().notchWorkspace().model();
    const QStringList steps = scrolls.split(' ');
    const QStringList expectedDials = dials.split(' ');
    for (qsizetype i = 0; i < steps.size(); ++i) {
        // The first letter chooses wheel or trackpad and the rest is the amount, sign included:
        // "p-35" is a precise delta of -35.
        f->turnTimerDial(steps[i].startsWith('p'), steps[i].mid(1).toDouble());
        const std::optional<int> dial = f->dialMinutes();
        QCOMPARE(dial ? QString::number(*dial) : QStringLiteral("-"), expectedDials[i]);
        if (dial) // the dial wins over everything else at the notch
            QCOMPARE(model.liveActivity(), (NotchLiveActivity{NotchLiveActivity::Dial{*dial}}));
        f.scheduler->advance(1s); // within the settle time
    }
    // Read before the dial settles, because settling clears what was carried over.
    QCOMPARE(f->dialRest(), rest);

    // The second after the last scroll has already passed in the loop, and these 200 ms complete
    // the wait: the dial settles more than one second and at most 1.2 seconds after the last turn.
    f.scheduler->advance(200ms);
    QCOMPARE(f->dialMinutes(), std::nullopt);
    QCOMPARE(f->dialRest(), 0.0);
    QCOMPARE(f->timer().minutesLeft().value_or(0), timerAfter);
    // minutesLeft counts a started minute as a whole one, so the few seconds that went by in the
    // loop do not lower the number.
    if (timerAfter > 0) {
        QCOMPARE(f->timer().endsAt() != endsBefore, timerRestarted);
        QVERIFY(std::holds_alternative<NotchLiveActivity::Timer>(model.liveActivity()->value));
    } else {
        QCOMPARE(model.liveActivity(), std::nullopt);
    }
}

void AppCoordinatorTest::alarmRingsAtTheEndAndOnBuzzesFiveAndNine()
{
    CoordinatorFixture f;
    f->timerFinished(5);
    for (int buzz = 0; buzz < 12; ++buzz)
        f->companion().notchWorkspace().model().onBuzz();
    // One ring at the end, then one on the fifth buzz and one on the ninth. The other ten buzzes
    // are counted but silent.
    QCOMPARE(f.sounds, (QStringList{"Glass", "Glass", "Glass"}));
    QCOMPARE(f->alarmBuzzes(), 12);
    // A new end starts the count again, so its alarm gets its own fifth and ninth ring. The sounds
    // are compared before this line because it rings once more.
    f->timerFinished(5);
    QCOMPARE(f->alarmBuzzes(), 0);
}

void AppCoordinatorTest::shortcutDispatch_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("keepAwakeOn");
    QTest::addColumn<QStringList>("requests");

    // Only one row starts with keep-awake on, so that argument comes last and defaults to off.
    auto row = [](const char* name, ShortcutAction action, QStringList requests, bool keepAwakeOn = false) {
        QTest::newRow(name) << int(action) << keepAwakeOn << requests;
    };
    row("summon", ShortcutAction::summon, {"summon"});
    row("clipboard", ShortcutAction::clipboard, {"clipboardHistory"});
    row("screenshot uses the default mode", ShortcutAction::screenshot, {"capture area annotated"});
    row("command paper", ShortcutAction::commandPaper, {"commandPaper "});
    row("quick notes", ShortcutAction::quickNotes, {"paper quickNotes"});
    row("file shelf", ShortcutAction::fileShelf, {"paper fileShelf"});
    row("text capture", ShortcutAction::textCapture, {"capture text"});
    // Nothing is asked of the companion at this point, so the list is empty; what follows a picked
    // colour has a test of its own.
    row("pick colour", ShortcutAction::pickColour, {});
    row("timer", ShortcutAction::timer, {"commandPaper timer"});
    // The same shortcut does two things: when off it opens the command paper on the choices, and
    // when on it turns keep-awake off and says so.
    row("keep awake, off", ShortcutAction::keepAwake, {"commandPaper keep-awake"});
    row("keep awake, on", ShortcutAction::keepAwake, {"notice keepAwakeOff"}, true);
    row("prompter", ShortcutAction::prompter, {});
}

void AppCoordinatorTest::shortcutDispatch()
{
    QFETCH(int, action);
    QFETCH(bool, keepAwakeOn);
    QFETCH(QStringList, requests);

    CoordinatorFixture f;
    // Turned on before the recording begins, so the log holds only what the shortcut caused.
    if (keepAwakeOn)
        f->setKeepAwake(true, true);
    QStringList* log = recordCompanion(f->companion(), this);
    f->handleShortcut(static_cast<ShortcutAction>(action));
    QCOMPARE(*log, requests);
    // Holds for each row: no shortcut turns keep-awake on by itself, and the row that began with
    // it on must have let go of it and of the lid.
    QVERIFY(!f->keepAwake().isOn());
    QVERIFY(!f.inhibitor->lidHeld);
}

void AppCoordinatorTest::prompterWithoutScriptsExplainsWhere()
{
    CoordinatorFixture f;
    // The notch was never launched in this test, so the note also has to say how to turn on the
    // place where scripts are written.
    QCOMPARE(run(*f, "prompter"), "note Scripts are written in the notch's Prompter tab. Turn on “Enable Living "
                                  "Notch” in Settings to write one.");
}

void AppCoordinatorTest::networkChangesAreAnnounced()
{
    CoordinatorFixture f;
    QStringList* log = recordCompanion(f->companion(), this);
    f->network().start();
    f.reportNetwork(true); // the first report counts at once, unannounced
    // Gone for one second and then back, so the wait for a settled change is called off. The five
    // seconds below show that nothing was merely delayed.
    f.reportNetwork(false);
    f.scheduler->advance(1s);
    f.reportNetwork(true); // a flap under three seconds leaves no trace
    f.scheduler->advance(5s);
    QVERIFY(log->isEmpty());
    f.reportNetwork(false);
    // This time the loss lasts the full three seconds, which is when it is announced and the speed
    // test's tile turns to "Offline".
    f.scheduler->advance(3s);
    QCOMPARE(*log, QStringList{"notice network offline"});
    QCOMPARE(descriptor(*f, "speed-test").title, "Offline");
}

void AppCoordinatorTest::launchUnderTheTestGuardStartsNothing()
{
    InMemoryDefaults defaults;
    // The test guard is honoured unless a test says otherwise. The defaults are declared first, so
    // they outlive the fixture that is given their address.
    CoordinatorFixture f({.sharedDefaults = &defaults});
    defaults.set(KeepAwake::holdsLidKey, true);
    f->launch();
    QVERIFY(!f->hasLaunched());
    QVERIFY(!f->capsLock().isStarted());
    QCOMPARE(f.pathMonitorsMade, 0);
    QCOMPARE(f.hotKeys->registrations, 0);
    QVERIFY(!f->hasLivingNotch());
    // Not even a wait may be left with the scheduler, since it would start work later.
    QCOMPARE(f.scheduler->pendingCount(), 0);
    QVERIFY(!f->settings().hasSeenWelcome());
    // The leftover lid flag is still there, so the tidying up that a real launch does was skipped
    // as well.
    QCOMPARE(defaults.boolValue(KeepAwake::holdsLidKey), std::optional<bool>(true));
    // Looks at the whole process, so a window that an earlier test left behind would fail here
    // too.
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

void AppCoordinatorTest::launchStartsServicesAndOnboardsOnce()
{
    InMemoryDefaults defaults;
    defaults.set(KeepAwake::holdsLidKey, true); // left over from a run that crashed
    {
        // The inner block ends this coordinator before the second one starts on the same defaults,
        // as with two runs of the program.
        CoordinatorFixture f({.honourTestGuard = false, .sharedDefaults = &defaults});
        // Watching begins before launch, so a refresh that comes quickly is still counted.
        QSignalSpy refreshed(&f->agents(), &AgentCenter::refreshed);
        f->launch();
        QVERIFY(f->hasLaunched());
        // The launch finds the flag of the crashed run and removes it.
        QVERIFY(!defaults.contains(KeepAwake::holdsLidKey));
        QVERIFY(f->capsLock().isStarted());
        QCOMPARE(f.pathMonitorsMade, 1);
        QCOMPARE(f.hotKeys->registered.size(), allShortcutActions.size());
        QVERIFY(f->livingNotch().isStarted());
        // The agents' files are read off the main thread.
        QTRY_COMPARE(refreshed.count(), 1);
        QCOMPARE(defaults.boolValue("hasSeenWelcome"), std::optional<bool>(true));
        QVERIFY(f->onboardingWindow().window()->isVisible());
        QCOMPARE(f->onboardingWindow().window()->objectName(), "PindleOnboarding");
        QCOMPARE(f->onboardingWindow().model()->pages(), OnboardingModel::firstRunPages());
        // These three load in the background, so the event loop is run until all of them say they
        // are ready.
        QTRY_VERIFY(f->fileShelf().isReady() && f->quickNotes().isReady() && f->scripts().isReady());

        // The scroll over the notch turns the dial.
        f->livingNotch().onScroll(false, 1);
        QCOMPARE(f->dialMinutes(), std::optional<int>(1));
    }
    CoordinatorFixture second({.honourTestGuard = false, .sharedDefaults = &defaults});
    second->launch();
    // The first run stored that the welcome was seen, so the second does not even create the
    // window.
    QVERIFY(second->onboardingWindow().window() == nullptr);
}

void AppCoordinatorTest::settingsWindowShowsTheTabAsked()
{
    CoordinatorFixture f;
    // The controller exists from the start, but the window is not made until it is first shown.
    QVERIFY(f->settingsWindow() && !f->settingsWindow()->hasWindow());
    QSignalSpy tabs(f.coordinator.get(), &AppCoordinator::settingsTabChanged);
    // Asking for the current tab opens the window without reporting a change of tab.
    f->showSettings(SettingsTab::general); // already the tab
    QCOMPARE(tabs.count(), 0);
    QWidget* window = f->settingsWindow()->window();
    QVERIFY(window->isVisible());
    QCOMPARE(window->objectName(), "PindleSettings");

    f->showSettings(SettingsTab::updates);
    QCOMPARE(tabs.count(), 1);
    auto* view = qobject_cast<SettingsView*>(window);
    QVERIFY(view && view->tab() == SettingsTab::updates);
    auto* updates = qobject_cast<UpdateSettingsPage*>(view->page(SettingsTab::updates));
    QVERIFY(updates && updates->aboutLabel()->text().contains("package manager"));
    // Names no tab, so it must keep the one chosen last and not go back to "General".
    f->openSettings(); // the tab it last showed
    QCOMPARE(f->settingsTab(), SettingsTab::updates);
    QCOMPARE(run(*f, "settings"), "close");
}

void AppCoordinatorTest::menuSuffixesAreTheWorkingShortcuts()
{
    CoordinatorFixture f({.honourTestGuard = false});
    // The refusal has to be in place before launch, because that is when the shortcuts are
    // registered.
    f.hotKeys->refused.insert(defaultBinding(ShortcutAction::screenshot).combination);
    // Marked as seen so that the launch does not open the onboarding window, which this test has
    // no use for.
    f->settings().setHasSeenWelcome(true);
    f->launch();
    const QMap<ShortcutAction, QString> texts = f->shortcutTexts();
    QCOMPARE(texts.value(ShortcutAction::clipboard), "Super+Shift+V");
    QVERIFY(!texts.contains(ShortcutAction::screenshot)); // refused by the desktop
    // One shortcut was refused and just that one is missing, so a menu shows no key that would not
    // work.
    QCOMPARE(texts.size(), allShortcutActions.size() - 1);
}

void AppCoordinatorTest::copiesLandInTheHistory()
{
    CoordinatorFixture f({.honourTestGuard = false});
    f->settings().setHasSeenWelcome(true);
    f->launch();
    // Ready once open; recording once retention ran after that.
    QTRY_VERIFY(f->clipboardService().monitor().isRunning());
    QCOMPARE(f->clipboardService().status().kind, ClipboardService::Status::Kind::recording);

    f.pasteboard->copyText("copied in another app");
    // The poll runs on the fake clock, but the entry is stored in real time, which is why the next
    // line waits and does not compare at once.
    f.scheduler->advance(500ms); // one poll
    QTRY_COMPARE(entriesNow(f->clipboardService()).size(), 1);
    QCOMPARE(entriesNow(f->clipboardService()).first().preview, "copied in another app");

    // Pausing stops the recording at once.
    f->settings().setClipboardRecording(ClipboardRecording::paused);
    // Changing the setting alone is not enough; this call makes the service read it and stop.
    f->clipboardService().updateRecording();
    QCOMPARE(f->clipboardService().status().kind, ClipboardService::Status::Kind::paused);
    f.pasteboard->copyText("not recorded");
    // Time for four polls, none of which may record the new text: the history still has its one
    // entry.
    f.scheduler->advance(2s);
    QCOMPARE(entriesNow(f->clipboardService()).size(), 1);
}

void AppCoordinatorTest::pickedColoursAreCopiedAndShown_data()
{
    QTest::addColumn<bool>("cancelled");
    QTest::newRow("picked") << false;
    QTest::newRow("cancelled") << true;
}

void AppCoordinatorTest::pickedColoursAreCopiedAndShown()
{
    QFETCH(bool, cancelled);
    CoordinatorFixture f({.honourTestGuard = false});
    f->settings().setHasSeenWelcome(true);
    f->launch();
    QTRY_VERIFY(f->clipboardService().isReady());
    // With no colour to hand back, the fake picker behaves as if the user had backed out.
    if (cancelled)
        f.pickedColour.reset();
    QStringList* log = recordCompanion(f->companion(), this);

    // The notepad closes in both rows, because the answer comes before the user has picked
    // anything.
    QCOMPARE(run(*f, "pick-colour"), "close");
    if (cancelled) {
        // There is no event to wait for when nothing is to happen, so a little real time is given
        // in which a wrong copy could show itself.
        QTest::qWait(50);
        QVERIFY(log->isEmpty());
        QCOMPARE(f.pasteboard->writes, 0);
        return;
    }
    QTRY_COMPARE(*log, QStringList{"outcome #1E90FF"});
    const QList<ClipEntry> entries = entriesNow(f->clipboardService());
    QCOMPARE(entries.size(), 1);
    // The entry names the picker as its source, so the history can tell where the colour came
    // from.
    QCOMPARE(entries.first().source->name, std::optional<QString>("Pindle Colour Picker"));
}

void AppCoordinatorTest::droppedFilesAreCopiedAsPaths()
{
    CoordinatorFixture f({.honourTestGuard = false});
    f->settings().setHasSeenWelcome(true);
    f->launch();
    QTRY_VERIFY(f->clipboardService().isReady());
    QStringList* log = recordCompanion(f->companion(), this);

    // Two files from different folders, the second without an extension: the text must have their
    // full paths, one to a line and in the order dropped.
    f->livingNotch().onCopyPaths({QUrl::fromLocalFile("/a/one.txt"), QUrl::fromLocalFile("/b/two")});
    QTRY_COMPARE(*log, QStringList{"outcome /a/one.txt\n/b/two"});
    // The clipboard may be given other formats as well, so the plain-text one is looked for among
    // them.
    QVERIFY(f.pasteboard->lastWrite.contains(PasteboardItem{"text/plain;charset=utf-8", "/a/one.txt\n/b/two"}));
    const QList<ClipEntry> entries = entriesNow(f->clipboardService());
    // Both paths make up one copy, so the history gets one entry and not one for each file.
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first().source->name, std::optional<QString>("Pindle"));
}

void AppCoordinatorTest::unreadableSettingsPauseRecordingAndSaySo_data()
{
    // A null array means that no file is written; an empty but non-null one would write an empty
    // file, which is a different case.
    QTest::addColumn<QByteArray>("file"); // none when null
    QTest::addColumn<bool>("lost");
    QTest::addColumn<ClipboardRecording>("recording");
    QTest::addColumn<bool>("welcome");
    // Settings that could not be read are no first run: the problem is said,
    // and the first-run welcome does not open beside it (the menu keeps it).
    QTest::newRow("not JSON") << QByteArray("{\"clipboardRecording\": \"paused\",") << true
                              << ClipboardRecording::paused << false;
    // Valid JSON is not enough: settings must be an object, so a list is treated as unreadable
    // too.
    QTest::newRow("a JSON list") << QByteArray("[1, 2]") << true << ClipboardRecording::paused << false;
    QTest::newRow("good") << QByteArray("{\"hasSeenWelcome\": true, \"clipboardRecording\": \"recording\"}")
                          << false << ClipboardRecording::recording << false;
    // With no file there is nothing to lose, so recording is on and the welcome opens. That is the
    // difference from a file that could not be read.
    QTest::newRow("first run") << QByteArray() << false << ClipboardRecording::recording << true;
}

void AppCoordinatorTest::unreadableSettingsPauseRecordingAndSaySo()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, lost);
    QFETCH(ClipboardRecording, recording);
    QFETCH(bool, welcome);
    QTemporaryDir folder;
    const QString path = folder.filePath("settings.json");
    if (!file.isNull()) {
        QFile written(path);
        QVERIFY(written.open(QIODevice::WriteOnly));
        written.write(file);
        // Closed so that the text is on disk before the coordinator's settings read it.
        written.close();
    }

    CoordinatorFixture::Options options;
    options.honourTestGuard = false;
    // Captures by value, so the function does not depend on this test's variables whenever the
    // fixture calls it.
    options.makeDefaults = [path, lost]() -> std::unique_ptr<UserDefaults> {
        // Set up before the file is read, because reading it gives the warning. It also checks for
        // it: Qt Test fails a test whose expected message never comes.
        if (lost)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^The settings file .+ was not valid JSON"));
        return std::make_unique<JsonFileDefaults>(path);
    };
    CoordinatorFixture f(options);
    // The pause has to hold as soon as the coordinator exists, before launch could start any
    // recording.
    QCOMPARE(f->settings().clipboardRecording(), recording);
    f->launch();
    QCOMPARE(f->onboardingWindow().window() != nullptr, welcome);
    // Not at the next start either.
    QCOMPARE(JsonFileDefaults(path).boolValue("hasSeenWelcome"), std::optional<bool>(true));
    // Settings that were read, or never existed, are no problem, so neither the startup message
    // nor the clipboard's notice may appear.
    if (!lost) {
        QVERIFY(f->startupProblem().isEmpty());
        QVERIFY(!f->clipboardService().notice());
        return;
    }
    QVERIFY(f->startupProblem().contains("was not valid JSON"));
    // The message has to end with what it means for the user: recording is off and stays off until
    // they turn it on.
    QVERIFY(f->startupProblem().endsWith("Clipboard recording is paused until you turn it on again."));
    // Shown once where the user looks for the history, and the pause is kept.
    QCOMPARE(f->clipboardService().notice(), std::optional<QString>(f->startupProblem()));
    // Stored in the file as well, so the next start does not record again merely because the
    // settings can then be read.
    QCOMPARE(JsonFileDefaults(path).stringValue("clipboardRecording"), std::optional<QString>("paused"));
}

QTEST_MAIN(AppCoordinatorTest)
#include "tst_app_coordinator.moc"
