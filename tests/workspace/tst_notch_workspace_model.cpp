/*
 * Drives the workspace model through notices, clicks, pointer moves and time, and checks the
 * state, notice, tab and animation frame that follow. The fixture joins a model to a clock ticked
 * by hand, so seconds of holding and retracting pass without waiting and land on the same frames
 * in every run. Tables name notices by short words; one helper turns a word into a notice and
 * another turns what the model shows back into a word. Reduced motion is shared by the whole
 * process, so it is pinned off before the first test and put back by the test that changes it.
 */
#include "character/frame_clock.h"
#include "platform/reduce_motion.h"
#include "workspace/notch_workspace_model.h"

#include <QSignalSpy>
#include <QtTest>

using namespace pindle;

namespace {

using Kind = NotchWorkspaceNotice::Kind;
using State = NotchWorkspaceState;
using Tab = NotchWorkspaceTab;

// Only the session differs between two questions, so a test that tells them apart shows that the
// session was replaced, not just the text.
NotchAgentNotice question(const QString& session)
{
    return {session, AgentKind::claude, QStringLiteral("Claude needs permission"), QStringLiteral("rm -rf build"),
            true, {}};
}

// Notices by a short name: "alarm", "alarm3" (three minutes), "asks",
// "asks2" (another session), "copied", …
NotchWorkspaceNotice named(const QString& name)
{
    if (name == QLatin1String("alarm"))
        return NotchWorkspaceNotice::alarm(5);
    if (name == QLatin1String("alarm3"))
        return NotchWorkspaceNotice::alarm(3);
    if (name == QLatin1String("asks"))
        return NotchWorkspaceNotice::agentAsks(question(QStringLiteral("one")));
    if (name == QLatin1String("asks2"))
        return NotchWorkspaceNotice::agentAsks(question(QStringLiteral("two")));
    if (name == QLatin1String("done"))
        return NotchWorkspaceNotice::agentDone(question(QStringLiteral("one")));
    if (name == QLatin1String("copied"))
        return NotchWorkspaceNotice::copied(ClipKind::text, QStringLiteral("hello"));
    if (name == QLatin1String("network"))
        return NotchWorkspaceNotice::network(NetworkNotice::offline());
    if (name == QLatin1String("welcome"))
        return NotchWorkspaceNotice::welcome({NotchWelcomeStep::Page::hello, std::nullopt});
    // Other words must be case names of Kind, because the lookup is dereferenced unchecked. They
    // give a notice without details of its own.
    return NotchWorkspaceNotice::plain(*caseNamed<Kind>(name));
}

// The way back from named(), for comparing with table words. The special cases come before the
// general ones: a three-minute alarm and the second session have to be picked out first, or a
// replaced notice of the same kind would look unchanged. No notice gives "-", so one text column
// can also say that nothing is shown.
QString nameOf(const std::optional<NotchWorkspaceNotice>& notice)
{
    if (!notice)
        return QStringLiteral("-");
    if (notice->kind() == Kind::alarm && notice->alarmMinutes() == 3)
        return QStringLiteral("alarm3");
    if (notice->kind() == Kind::agentAsks && notice->agentNotice()->session == QLatin1String("two"))
        return QStringLiteral("asks2");
    if (notice->kind() == Kind::agentAsks)
        return QStringLiteral("asks");
    if (notice->kind() == Kind::agentDone)
        return QStringLiteral("done");
    return caseName(notice->kind());
}

// A model at rest with its own clock. The clock is declared before the model because the model is
// built with it and has to be destroyed first. The callbacks capture this, so a fixture must stay
// where it was made.
struct Fixture
{
    ManualFrameClock clock;
    NotchWorkspaceModel model{NotchWorkspaceLayout{}, clock};
    double now = 0;
    int buzzes = 0;
    QStringList calls;

    Fixture()
    {
        // Animations run at full length, which the times in the tables count on.
        model.setReduceMotion(false);
        model.onBuzz = [this] { ++buzzes; };
        model.onTabChange = [this](Tab tab) { calls << QStringLiteral("tab ") + caseName(tab); };
        model.onStateChange = [this](State state) { calls << QStringLiteral("state ") + caseName(state); };
    }
    // Display frames at 60 Hz for that long.
    void advance(double seconds)
    {
        // Adding 1/60 sixty times can end a hair below 1, and without the tolerance that would run
        // a 61st frame. The time carries on from call to call, and part of a frame counts as a
        // whole one: 0.25 s is 15 frames, 0.01 s is one.
        for (double end = now + seconds; now < end - 1e-9;) {
            now += 1.0 / 60;
            clock.tick(now);
        }
    }
    // Twenty seconds also outlasts the timed notices, so this ends their holds as well as running
    // animations.
    void settle() { advance(20); }
};

} // namespace

class NotchWorkspaceModelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the other slots. The models follow this shared setting, so without the
    // override the desktop could shorten the animations under test.
    void initTestCase() { ReduceMotion::shared().setOverride(false); }
    void noticesWhileCompact_data();
    void noticesWhileCompact();
    void holdsAndRetracts_data();
    void holdsAndRetracts();
    void noticesWhileExpanded_data();
    void noticesWhileExpanded();
    void clicks_data();
    void clicks();
    void pointer_data();
    void pointer();
    void refitAtRest();
    void tabsSelectionsAndChoosers();
    void reduceMotionFollowsTheDesktop();
};

void NotchWorkspaceModelTest::noticesWhileCompact_data()
{
    QTest::addColumn<QStringList>("notices");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("burst");
    QTest::addColumn<int>("buzzes");

    // An alarm buzzes once it has grown (0.54 s) and then every 1.35 s.
    QTest::newRow("an alarm ignores a capture") << QStringList{"alarm", "captured"} << "alarm" << 0 << 2;
    QTest::newRow("an alarm ignores the network") << QStringList{"alarm", "network"} << "alarm" << 0 << 2;
    QTest::newRow("an alarm ignores a question") << QStringList{"alarm", "asks"} << "alarm" << 0 << 2;
    QTest::newRow("another alarm replaces it and shakes again")
        << QStringList{"alarm", "alarm3"} << "alarm3" << 0 << 2;
    QTest::newRow("a question ignores a copy") << QStringList{"asks", "copied"} << "asks" << 0 << 0;
    // The alarm comes at 1 s and buzzes at 1.54; its next would be at 2.89, after the test's end.
    QTest::newRow("an alarm replaces a question") << QStringList{"asks", "alarm"} << "alarm" << 0 << 1;
    QTest::newRow("a question replaces a question") << QStringList{"asks", "asks2"} << "asks2" << 0 << 0;
    QTest::newRow("the welcome ignores a capture") << QStringList{"welcome", "captured"} << "welcome" << 0 << 0;
    QTest::newRow("the welcome gives way to a question") << QStringList{"welcome", "asks"} << "asks" << 0 << 0;
    // The burst counts captures that follow each other while on show; another notice that takes
    // over sets it to 0.
    QTest::newRow("one capture") << QStringList{"captured"} << "captured" << 1 << 0;
    QTest::newRow("a burst of captures") << QStringList{"captured", "captured"} << "captured" << 2 << 0;
    QTest::newRow("a copy ends the burst") << QStringList{"captured", "copied"} << "copied" << 0 << 0;
    QTest::newRow("another notice replaces a copy")
        << QStringList{"copied", "keepAwakeOff"} << "keepAwakeOff" << 0 << 0;
}

void NotchWorkspaceModelTest::noticesWhileCompact()
{
    QFETCH(QStringList, notices);
    QFETCH(QString, shown);
    QFETCH(int, burst);
    QFETCH(int, buzzes);

    Fixture f;
    for (const QString& notice : notices) {
        f.model.showNotice(named(notice));
        // One second is past the growth of 0.54 s but well before a copy or capture retracts, so
        // the next notice meets the earlier one still on show.
        f.advance(1);
    }
    QCOMPARE(f.model.state(), State::compact);
    QCOMPARE(nameOf(f.model.notice()), shown);
    QCOMPARE(f.model.burst(), burst);
    QCOMPARE(f.buzzes, buzzes);
    // Each capture of a burst replays the notice's entrance.
    if (notices.last() == QLatin1String("captured") && shown == QLatin1String("captured")) {
        f.model.showNotice(named("captured"));
        // No frame has run since the notice was shown, so an arrival near 0 means the entrance was
        // set back to its start.
        QVERIFY(f.model.animator().frame().arrival < 0.01);
        QCOMPARE(f.model.burst(), burst + 1);
    }
}

void NotchWorkspaceModelTest::holdsAndRetracts_data()
{
    QTest::addColumn<QString>("notice");
    QTest::addColumn<double>("stillShownAfter"); // seconds
    QTest::addColumn<double>("goneAfter");       // seconds; 0: it stays

    // The two times bracket the moment of retracting, counted from when the notice was shown. A
    // copy grows for 0.54 s and holds for 2.6 s, so it retracts at 3.14, between 2.5 and 3.3.
    QTest::newRow("a copy") << "copied" << 2.5 << 3.3;
    QTest::newRow("a capture, after its entrance") << "captured" << 3.6 << 3.8;
    QTest::newRow("a failed capture") << "captureFailed" << 2.1 << 2.9;
    QTest::newRow("a cancelled capture") << "captureCancelled" << 1.1 << 1.9;
    QTest::newRow("offline") << "network" << 2.1 << 2.9;
    QTest::newRow("an alarm stays") << "alarm" << 30.0 << 0.0;
    QTest::newRow("a question stays") << "asks" << 30.0 << 0.0;
}

void NotchWorkspaceModelTest::holdsAndRetracts()
{
    QFETCH(QString, notice);
    QFETCH(double, stillShownAfter);
    QFETCH(double, goneAfter);

    Fixture f;
    f.model.showNotice(named(notice));
    f.advance(stillShownAfter);
    QCOMPARE(f.model.state(), State::compact);
    QCOMPARE(nameOf(f.model.notice()), notice);
    if (goneAfter == 0)
        return;
    // Only the difference is added, because the clock already stands at the first time: for a copy
    // 2.5 + 0.8 = 3.3.
    f.advance(goneAfter - stillShownAfter);
    // Resting from the retract's cue on, which ends a burst; the notice
    // goes once it settled.
    QCOMPARE(f.model.state(), State::resting);
    QCOMPARE(f.model.burst(), 0);
    f.settle();
    QCOMPARE(f.model.notice(), std::nullopt);
    QCOMPARE(f.model.animator().frame(), f.model.restingFrame());
    // A settled model must let its clock stop, or it would go on asking for frames with nothing to
    // draw.
    QVERIFY(!f.clock.isRunning());
}

void NotchWorkspaceModelTest::noticesWhileExpanded_data()
{
    QTest::addColumn<Tab>("tab");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<bool>("withItem");
    QTest::addColumn<bool>("arrives");    // the item arrives in the open tab
    QTest::addColumn<QString>("unseen");  // a badged tab, or "-"
    QTest::addColumn<QString>("status");  // the status line's notice, or "-"

    // An item arrives only when it comes along and its own tab is open. Elsewhere the notice
    // badges its tab instead.
    QTest::newRow("a capture on the captures tab") << Tab::captures << "captured" << true << true << "-" << "-";
    QTest::newRow("a capture on the clipboard tab") << Tab::clipboard << "captured" << true << false << "captures"
                                                   << "-";
    QTest::newRow("a copy without item, even on the clipboard")
        << Tab::clipboard << "copied" << false << false << "-" << "copied";
    QTest::newRow("an agent done on the agents tab") << Tab::agents << "done" << false << false << "-" << "-";
    QTest::newRow("an agent done elsewhere") << Tab::commands << "done" << false << false << "agents" << "-";
    // A question does both: it badges the agents tab and takes the status line. A finished agent
    // only badges.
    QTest::newRow("a question elsewhere") << Tab::shelf << "asks" << false << false << "agents" << "asks";
    QTest::newRow("the welcome is ignored") << Tab::commands << "welcome" << false << false << "-" << "-";
    QTest::newRow("an alarm goes to the status line") << Tab::notes << "alarm" << false << false << "-" << "alarm";
}

void NotchWorkspaceModelTest::noticesWhileExpanded()
{
    QFETCH(Tab, tab);
    QFETCH(QString, notice);
    QFETCH(bool, withItem);
    QFETCH(bool, arrives);
    QFETCH(QString, unseen);
    QFETCH(QString, status);

    Fixture f;
    f.model.expandToTab(tab);
    // The opening has to be over first. Its own arrival would otherwise still be near 0 and could
    // pass for that of the item.
    f.settle();
    const QUuid item = QUuid::createUuid();
    f.model.showNotice(named(notice), withItem ? std::optional(item) : std::nullopt);
    QCOMPARE(f.model.state(), State::expanded);
    // An open workspace keeps the compact notice empty; what has to be said goes to the status
    // line.
    QCOMPARE(f.model.notice(), std::nullopt);
    QCOMPARE(f.model.arrivingItem(), arrives ? std::optional(item) : std::nullopt);
    // A tab without a selection gives a null id, which is what the rows without an arrival expect.
    QCOMPARE(f.model.selection().value(tab), arrives ? item : QUuid());
    QCOMPARE(f.model.animator().frame().arrival < 0.01, arrives); // the arrival plays again
    // The whole set is compared, so a badge on some other tab fails too.
    QCOMPARE(f.model.unseen(), unseen == "-" ? QSet<Tab>() : QSet<Tab>{*caseNamed<Tab>(unseen)});
    QCOMPARE(nameOf(f.model.status()), status);
}

void NotchWorkspaceModelTest::clicks_data()
{
    QTest::addColumn<QString>("notice");   // on show first, or "-"
    QTest::addColumn<QString>("activity"); // "agent", "timer" or "-"
    QTest::addColumn<QString>("click");    // "notch" or "notice"
    QTest::addColumn<State>("state");
    QTest::addColumn<Tab>("tab");
    QTest::addColumn<bool>("selectsItem");

    QTest::newRow("the notch with an agent at work") << "-" << "agent" << "notch" << State::expanded << Tab::agents
                                                    << false;
    QTest::newRow("the notch with a timer") << "-" << "timer" << "notch" << State::expanded << Tab::shelf << false;
    // The notice on show decides before the activity does: the copy leads to the clipboard
    // although an agent is at work.
    QTest::newRow("the notch on a copy") << "copied" << "agent" << "notch" << State::expanded << Tab::clipboard
                                         << true;
    // A click on an alarm dismisses it and goes back to rest; it opens no tab.
    QTest::newRow("the notch on an alarm") << "alarm" << "-" << "notch" << State::resting << Tab::shelf << false;
    QTest::newRow("an alarm notice") << "alarm" << "-" << "notice" << State::resting << Tab::shelf << false;
    // A network notice has no tab of its own, so the workspace opens on the one it had, and the
    // agent at work does not change that.
    QTest::newRow("a network notice") << "network" << "agent" << "notice" << State::expanded << Tab::shelf
                                      << false;
    QTest::newRow("a capture notice") << "captured" << "-" << "notice" << State::expanded << Tab::captures << true;
}

void NotchWorkspaceModelTest::clicks()
{
    QFETCH(QString, notice);
    QFETCH(QString, activity);
    QFETCH(QString, click);
    QFETCH(State, state);
    QFETCH(Tab, tab);
    QFETCH(bool, selectsItem);

    Fixture f;
    // The start is the shelf, so that a move to the agents, clipboard or captures tab can be seen.
    f.model.setTab(Tab::shelf);
    if (activity == "agent")
        f.model.setLiveActivity(NotchLiveActivity{NotchLiveActivity::Agent{AgentKind::codex, {}, false, {}}});
    else if (activity == "timer")
        f.model.setLiveActivity(NotchLiveActivity{NotchLiveActivity::Timer{QDateTime::currentDateTimeUtc()}});
    // Every notice gets the item, also those that must not select it: the alarm and network rows
    // expect no selection.
    const QUuid item = QUuid::createUuid();
    if (notice != "-")
        f.model.showNotice(named(notice), item);
    // Half a second is short of the 0.54 s of growth, so the click comes while the notice is still
    // growing and must work all the same.
    f.advance(0.5);
    if (click == "notch")
        f.model.toggleOpen();
    else
        f.model.openNotice();
    QCOMPARE(f.model.state(), state);
    QCOMPARE(f.model.tab(), tab);
    // A click clears the notice at once, whereas a timed retract keeps it until the animation has
    // settled.
    QCOMPARE(f.model.notice(), std::nullopt);
    QCOMPARE(f.model.selection().contains(tab), selectsItem);
    // A second click on the notch closes what the first opened.
    f.settle();
    f.model.toggleOpen();
    // Rows that ended at rest, such as a dismissed alarm, open with this click instead.
    QCOMPARE(f.model.state(), state == State::expanded ? State::resting : State::expanded);
}

void NotchWorkspaceModelTest::pointer_data()
{
    QTest::addColumn<bool>("awake");
    QTest::addColumn<QString>("notice"); // on show before the pointer comes, or "-"
    // Pointer positions and what follows each: "x,y state notice peeking"
    QTest::addColumn<QStringList>("path");

    // The positions 200,90 and 0,300 lie outside the peek zone, one to the side and one below, and
    // either ends the peek.
    QTest::newRow("asleep: the mascot peeks")
        << false << "-"
        << QStringList{"0,20 resting - peeking", "200,90 resting - still", "0,20 resting - peeking",
                       "0,300 resting - still"};
    // The point 130,70 is off the notch but inside the zone (x up to 150, y up to 100), so a peek
    // under way goes on there.
    QTest::newRow("the peek zone keeps the pointer in while peeking")
        << false << "-" << QStringList{"0,20 resting - peeking", "130,70 resting - peeking", "300,70 resting - still"};
    // Leaving rests the state in the same call, but the bump stays as the notice while it shrinks,
    // and is gone a second later.
    QTest::newRow("awake: the hover bump, gone at once")
        << true << "-"
        << QStringList{"0,20 compact hover still", "wait 1 compact hover still", "0,300 resting hover still",
                       "wait 1 resting - still"};
    // Five seconds is longer than a capture holds by itself, so it is the pointer that keeps it.
    // After leaving it is still compact at 0.9 s and resting at 1.4 s, with the notice still
    // shrinking away.
    QTest::newRow("a capture under the pointer stays, then goes a second after it left")
        << true << "captured"
        << QStringList{"0,20 compact captured still", "wait 5 compact captured still", "0,300 compact captured still",
                       "wait 0.9 compact captured still", "wait 0.5 resting captured still"};
    QTest::newRow("a question stays when the pointer leaves")
        << true << "asks" << QStringList{"0,20 compact asks still", "0,300 compact asks still", "wait 10 compact asks still"};
}

void NotchWorkspaceModelTest::pointer()
{
    QFETCH(bool, awake);
    QFETCH(QString, notice);
    QFETCH(QStringList, path);

    Fixture f;
    f.model.setPindleAwake(awake);
    // The zone is wider and deeper than the resting notch, which is what lets the pointer wander
    // off the notch without ending a peek.
    f.model.setPeekZone(QRectF(-150, 0, 300, 100));
    if (notice != "-")
        f.model.showNotice(named(notice));
    f.advance(0.5);
    for (const QString& step : path) {
        const QStringList parts = step.split(' ');
        if (parts[0] == "wait") {
            f.advance(parts[1].toDouble());
        } else {
            const QStringList xy = parts[0].split(',');
            // No frame runs after a move, so the checks below see what the model answers at once.
            f.model.trackPointer(xy[0].toDouble(), xy[1].toDouble());
        }
        // A wait has its seconds as an extra word, so its expectations start one word later: "wait
        // 1 compact hover still" has the state at 2, "0,20 resting - peeking" at 1.
        const int rest = parts[0] == "wait" ? 2 : 1;
        QCOMPARE(caseName(f.model.state()), parts[rest]);
        QCOMPARE(nameOf(f.model.notice()), parts[rest + 1]);
        QCOMPARE(f.model.isPeeking(), parts[rest + 2] == "peeking");
    }
}

void NotchWorkspaceModelTest::refitAtRest()
{
    Fixture f;
    f.model.showNotice(named("copied"));
    // Growth and hold end at 3.14 s, so the retract has been running for about 0.06 s.
    f.advance(3.2); // grown in 0.54 s, held 2.6 s, now retracting
    QCOMPARE(f.model.state(), State::resting);
    QVERIFY(f.model.animator().isPlaying());
    const NotchWorkspaceFrame underWay = f.model.animator().frame();
    f.model.refit();
    QCOMPARE(f.model.animator().frame(), underWay); // the running retract already ends at rest
    f.settle();

    // At rest a wider rest is taken at once, without an animation.
    f.model.setRestsOpen(true);
    // Applies the changed rest to the frame, which grows from 185 to 185 + 112 = 297 wide.
    f.model.restsOpenDidChange(false);
    QVERIFY(!f.model.animator().isPlaying());
    QCOMPARE(f.model.animator().frame().size, QSizeF(297, 32));

    // A compact workspace without a notice holds no retract: it stays.
    f.model.transition(State::compact);
    // Thirty seconds is longer than the notices in the hold table stay, so a retract left over
    // from one would show.
    f.advance(30);
    QCOMPARE(f.model.state(), State::compact);
}

void NotchWorkspaceModelTest::tabsSelectionsAndChoosers()
{
    Fixture f;
    // The same tab again still becomes the previous tab, unannounced.
    f.model.setTab(Tab::notes);
    f.model.setTab(Tab::shelf);
    // Forgets the two real changes, so the check below sees only the repeated tab.
    f.calls.clear();
    f.model.setTab(Tab::shelf);
    QCOMPARE(f.model.previousTab(), Tab::shelf);
    QVERIFY(f.calls.isEmpty());

    // Tab stepping wraps both ways.
    f.model.setTab(Tab::commands);
    // Commands is the first tab and agents the last, so a step back from the one lands on the
    // other.
    f.model.stepTab(-1);
    QCOMPARE(f.model.tab(), Tab::agents);
    f.model.stepTab(1);
    QCOMPARE(f.model.tab(), Tab::commands);

    // A stored selection no longer listed gives way to the first item.
    const QUuid a = QUuid::createUuid();
    const QUuid b = QUuid::createUuid();
    // This id is in neither list below, as a removed clip's would be.
    f.model.selectItem(Tab::clipboard, QUuid::createUuid());
    QCOMPARE(f.model.selectedItem(Tab::clipboard, {a, b}), std::optional(a));
    f.model.selectItem(Tab::clipboard, b);
    QCOMPARE(f.model.selectedItem(Tab::clipboard, {a, b}), std::optional(b));
    // With nothing listed there is nothing to select, even though an id is still stored.
    QCOMPARE(f.model.selectedItem(Tab::clipboard, {}), std::nullopt);

    // The command highlight wraps; a new search starts on the first row.
    f.model.stepCommandIndex(-1, 5);
    QCOMPARE(f.model.commandIndex(), 4);
    f.model.stepCommandIndex(1, 0);
    QCOMPARE(f.model.commandIndex(), 4);
    f.model.setCommandQuery("ti");
    QCOMPARE(f.model.commandIndex(), 0);
    f.model.setCommandIndex(2);
    // The same text is no new search, so the highlight stays on 2.
    f.model.setCommandQuery("ti");
    QCOMPARE(f.model.commandIndex(), 2);

    // The choosers replace each other.
    f.model.openCaptureModeChooser(CaptureMode::display);
    QCOMPARE(f.model.commandIndex(), 2);
    QVERIFY(f.model.choosingCaptureMode());
    f.model.openCommandChoices(CommandID("timer"));
    QVERIFY(!f.model.choosingCaptureMode());
    QCOMPARE(f.model.choosing(), std::optional(CommandID("timer")));
    QCOMPARE(f.model.commandIndex(), 0);
    // The caller says which row to highlight on closing; the model takes the 3 as given.
    f.model.closeChooser(3);
    QCOMPARE(f.model.choosing(), std::nullopt);
    QCOMPARE(f.model.commandIndex(), 3);
}

void NotchWorkspaceModelTest::reduceMotionFollowsTheDesktop()
{
    Fixture f;
    // The spy has to listen before the override changes, because the signal comes during that
    // call.
    QSignalSpy changed(&f.model, &NotchWorkspaceModel::reduceMotionChanged);
    ReduceMotion::shared().setOverride(true);
    QVERIFY(f.model.reduceMotion());
    QCOMPARE(changed.count(), 1);
    // With reduced motion nothing springs: opening is over in 0.2 s.
    f.model.expandToTab(Tab::agents);
    // Fifteen frames, just past the 0.2 s.
    f.advance(0.25);
    QVERIFY(!f.model.animator().isPlaying());
    // The override outlives this fixture, so it goes back to the value the other tests start from.
    ReduceMotion::shared().setOverride(false);
    QVERIFY(!f.model.reduceMotion());
}

// The moc include has to follow because the Q_OBJECT class is declared in this source file, not in
// a header.
QTEST_MAIN(NotchWorkspaceModelTest)
#include "tst_notch_workspace_model.moc"
