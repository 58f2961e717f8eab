// The one live indicator at the notch (dial, caps lock, agent, timer) and
// the notices the notch shows when a coding agent asks or finishes.

#include "agents/agent_center.h"
#include "coordinator_fixture.h"
#include "settings/app_settings.h"
#include "system/countdown_timer.h"

#include <QtTest>

using namespace pindle;
using namespace pindle::testing;
using namespace std::chrono_literals;

// Checks what AppCoordinator chooses to show at the notch. Two of its functions, makeLiveActivity
// and makeAgentNotice, get their whole input as arguments and are tested with tables of rows; the
// metatype declarations let the tables carry the project's own types. The remaining tests run a
// full coordinator from the fixture and watch the notch model, the sounds played and a log of
// companion calls. Where a delay matters, the test moves the fixture's scheduler forward itself
// instead of waiting.
Q_DECLARE_METATYPE(pindle::AgentSession)
Q_DECLARE_METATYPE(pindle::AgentAnnouncement)
Q_DECLARE_METATYPE(std::optional<pindle::NotchLiveActivity>)

namespace {

// A fixed moment in UTC. The helpers count minutes from here, so the expected order does not
// depend on the clock or time zone of the machine.
const QDateTime t0(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);

// Without a turn minute turnStartedAt stays unset, and the session is ranked by its start, as the
// row sorted by turn start shows.
AgentSession session(const char* id, AgentKind kind, AgentPhase phase, int startedMinute,
                     std::optional<int> turnMinute = std::nullopt)
{
    AgentSession s;
    s.id = QString::fromLatin1(id);
    s.kind = kind;
    s.title = QStringLiteral("Fix the build");
    s.phase = phase;
    s.startedAt = t0.addSecs(60 * startedMinute);
    if (turnMinute)
        s.turnStartedAt = t0.addSecs(60 * *turnMinute);
    return s;
}

// Builds an expected value. "also" is the kind of a second active session, and may equal the first
// kind.
NotchLiveActivity agent(AgentKind kind, int sinceMinute, bool asks, std::optional<AgentKind> also)
{
    return {NotchLiveActivity::Agent{kind, t0.addSecs(60 * sinceMinute), asks, also}};
}

// With labels the request carries a question; without them it is a plain permission. The detail is
// filled in either way, so the question rows also show that a notice prefers the question's text
// to it.
AgentPermissionRequest request(const char* tool, QStringList optionLabels = {})
{
    AgentPermissionRequest p;
    p.id = QUuid::createUuid();
    p.toolName = QString::fromLatin1(tool);
    p.title = QStringLiteral("Which approach?");
    p.detail = QStringLiteral("rm -rf build");
    if (!optionLabels.isEmpty()) {
        AgentQuestion question{QStringLiteral("Which approach?"), {}};
        for (const QString& label : optionLabels)
            question.options.append({label, {}});
        p.question = question;
    }
    return p;
}

} // namespace

class LiveActivityTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void order_data();
    void order();
    void capsLockOffShowsBrieflyThenTheAgent();
    void agentsAtNotchOffShowsTheTimer();
    void agentNotice_data();
    void agentNotice();
    void settledWithdrawsOnlyItsOwnQuestion();
    void announcementsFollowTheSettings();
};

void LiveActivityTest::order_data()
{
    QTest::addColumn<QList<AgentSession>>("sessions");
    // Passed as a plain int and cast back in order(), so the enum needs no metatype of its own.
    QTest::addColumn<int>("caps"); // AppCoordinator::CapsState
    QTest::addColumn<int>("dial"); // -1 for none
    QTest::addColumn<bool>("timer");
    QTest::addColumn<std::optional<NotchLiveActivity>>("expected");

    using Caps = AppCoordinator::CapsState;
    const AgentSession working = session("w", AgentKind::claude, AgentPhase::working, 1);
    const NotchLiveActivity timer{NotchLiveActivity::Timer{t0.addSecs(300)}};

    QTest::newRow("nothing") << QList<AgentSession>{} << int(Caps::none) << -1 << false
                             << std::optional<NotchLiveActivity>();
    // Every source is active in this row, so it shows the dial ahead of all the others. The
    // following rows remove the leading source step by step.
    QTest::newRow("the dial wins") << QList{working} << int(Caps::on) << 7 << true
                                   << std::optional(NotchLiveActivity{NotchLiveActivity::Dial{7}});
    QTest::newRow("caps lock over agents") << QList{working} << int(Caps::on) << -1 << true
                                           << std::optional(NotchLiveActivity{NotchLiveActivity::CapsLock{true}});
    // Caps lock that was just switched off still outranks the agent; the activity then carries
    // false instead of true.
    QTest::newRow("caps lock just off") << QList{working} << int(Caps::justOff) << -1 << true
                                        << std::optional(NotchLiveActivity{NotchLiveActivity::CapsLock{false}});
    QTest::newRow("an agent over the timer") << QList{working} << int(Caps::none) << -1 << true
                                             << std::optional(agent(AgentKind::claude, 1, false, std::nullopt));
    QTest::newRow("the timer") << QList<AgentSession>{} << int(Caps::none) << -1 << true << std::optional(timer);
    // Both sessions are newer than the working one used above, yet they count for nothing and the
    // timer shows.
    QTest::newRow("done and idle sessions never show")
        << QList{session("d", AgentKind::codex, AgentPhase::done, 5), session("i", AgentKind::codex, AgentPhase::idle, 6)}
        << int(Caps::none) << -1 << true << std::optional(timer);
    // Asking outweighs being recent: Claude started at minute 1 and Codex at minute 2, but Claude
    // leads because it needs permission. Codex becomes the "also".
    QTest::newRow("the one that asks, with the other kind")
        << QList{session("c", AgentKind::claude, AgentPhase::needsPermission, 1),
                 session("x", AgentKind::codex, AgentPhase::working, 2)}
        << int(Caps::none) << -1 << false << std::optional(agent(AgentKind::claude, 1, true, AgentKind::codex));
    // A thinking session counts as active like a working one. Minute 3 beats minute 1, and the
    // second session is reported although it is of the same kind.
    QTest::newRow("two of one kind: the later, also that kind")
        << QList{session("b", AgentKind::claude, AgentPhase::thinking, 3),
                 session("a", AgentKind::claude, AgentPhase::working, 1)}
        << int(Caps::none) << -1 << false << std::optional(agent(AgentKind::claude, 3, false, AgentKind::claude));
    // "old" started at minute 0 but its turn began at minute 9; "new" has no turn and counts from
    // minute 5. So 9 beats 5, Codex leads, and the time shown is that of the turn.
    QTest::newRow("sorted by turn start, not by session start")
        << QList{session("old", AgentKind::codex, AgentPhase::working, 0, 9),
                 session("new", AgentKind::cursor, AgentPhase::working, 5)}
        << int(Caps::none) << -1 << false << std::optional(agent(AgentKind::codex, 9, false, AgentKind::cursor));
    // Both stand at minute 2, and the one later in the list leads: "q", with the kind of "p" as
    // the other.
    QTest::newRow("equal times keep the store's order")
        << QList{session("p", AgentKind::cursor, AgentPhase::working, 2),
                 session("q", AgentKind::antigravity, AgentPhase::working, 2)}
        << int(Caps::none) << -1 << false
        << std::optional(agent(AgentKind::antigravity, 2, false, AgentKind::cursor));
}

void LiveActivityTest::order()
{
    QFETCH(QList<AgentSession>, sessions);
    QFETCH(int, caps);
    QFETCH(int, dial);
    QFETCH(bool, timer);
    QFETCH(std::optional<NotchLiveActivity>, expected);

    // Turns the table's simple values into optionals: false means no timer, and a negative dial
    // means none is being turned. A dial of 0 would still count as a value. The 300 seconds must
    // match the timer built in order_data().
    const std::optional<QDateTime> endsAt = timer ? std::optional(t0.addSecs(300)) : std::nullopt;
    const std::optional<int> dialMinutes = dial >= 0 ? std::optional(dial) : std::nullopt;
    QCOMPARE(AppCoordinator::makeLiveActivity(endsAt, sessions, AppCoordinator::CapsState(caps), dialMinutes),
             expected);
}

void LiveActivityTest::capsLockOffShowsBrieflyThenTheAgent()
{
    CoordinatorFixture f;
    NotchWorkspaceModel& model = f->companion().notchWorkspace().model();
    feedWorkingAgent(f->agents().store(), "codex", "w");
    const std::optional<NotchLiveActivity> agentShown = model.liveActivity();
    // The comparison includes the time, so the session fed by the fixture has to carry exactly t0.
    QCOMPARE(agentShown, std::optional(agent(AgentKind::codex, 0, false, std::nullopt)));

    f->capsLock().start();
    // The fixture's flag stands in for the key. The coordinator learns of a change only as the
    // scheduler moves on, so each change is followed by 250 ms.
    f.capsLockOn = true;
    f.scheduler->advance(250ms);
    QCOMPARE(model.liveActivity(), std::optional(NotchLiveActivity{NotchLiveActivity::CapsLock{true}}));
    f.capsLockOn = false;
    f.scheduler->advance(250ms);
    QCOMPARE(model.liveActivity(), std::optional(NotchLiveActivity{NotchLiveActivity::CapsLock{false}}));
    // Pressed and released again within the hold: the hold starts over.
    f->capsLockChanged(true);
    f->capsLockChanged(false);
    // Counted from the last release, the notice is still up after 1100 ms and gone after 1200 ms,
    // so the hold ends somewhere between the two. These figures have to change together with the
    // hold.
    f.scheduler->advance(1100ms);
    QCOMPARE(model.liveActivity(), std::optional(NotchLiveActivity{NotchLiveActivity::CapsLock{false}}));
    f.scheduler->advance(100ms);
    // The agent returns by itself, without a new event from the store.
    QCOMPARE(model.liveActivity(), agentShown);
}

void LiveActivityTest::agentsAtNotchOffShowsTheTimer()
{
    CoordinatorFixture f;
    // A working agent normally goes before the timer, as the table above shows, so the timer can
    // appear here only because of this setting.
    f->settings().setAgentsAtNotch(false);
    f->timer().start(5);
    feedWorkingAgent(f->agents().store(), "claude", "w");
    const std::optional<NotchLiveActivity> shown = f->companion().notchWorkspace().model().liveActivity();
    // Just the type of activity is checked, not when the timer ends.
    QVERIFY(shown && std::holds_alternative<NotchLiveActivity::Timer>(shown->value));
}

void LiveActivityTest::agentNotice_data()
{
    QTest::addColumn<AgentAnnouncement>("announcement");
    QTest::addColumn<QString>("kind"); // "asks", "done" or "none"
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<bool>("canDecide");
    QTest::addColumn<QStringList>("options");

    AgentSession finished = session("f", AgentKind::claude, AgentPhase::done, 0);
    // Starts with two empty lines and has text after the first sentence, so both skipping blanks
    // and stopping at the line's end are tested: what remains is "All tests pass."
    finished.lastMessage = QStringLiteral("\n\nAll tests pass.\nMore");
    // Has no last message, so the notice falls back to "Done".
    AgentSession silent = session("s", AgentKind::codex, AgentPhase::done, 0);
    AgentSession waiting = session("w", AgentKind::cursor, AgentPhase::needsInput, 0);
    // The finished step comes last in the list, so picking the running one shows that the state
    // decides and not the position.
    waiting.steps = {{"1", AgentStep::Kind::read, "Read main.cpp", AgentStep::State::running},
                     {"2", AgentStep::Kind::command, "Run tests", AgentStep::State::done}};
    // Wraps a request in a session that waits for permission, the form in which the coordinator
    // gets it.
    auto asking = [](AgentPermissionRequest p) {
        AgentSession s = session("q", AgentKind::claude, AgentPhase::needsPermission, 0);
        s.permission = std::move(p);
        return AgentAnnouncement{AgentAnnouncement::Asks{s}};
    };

    QTest::newRow("finished: first line with text")
        << AgentAnnouncement{AgentAnnouncement::Finished{finished}} << "done" << "Fix the build" << "All tests pass."
        << false << QStringList{};
    QTest::newRow("finished without a message")
        << AgentAnnouncement{AgentAnnouncement::Finished{silent}} << "done" << "Fix the build" << "Done" << false
        << QStringList{};
    QTest::newRow("waiting: the running step") << AgentAnnouncement{AgentAnnouncement::Asks{waiting}} << "asks"
                                               << "Cursor is waiting for you" << "Read main.cpp" << false
                                               << QStringList{};
    // No command is set here, so the text comes from the request's detail, and the user may decide
    // from the notice.
    QTest::newRow("permission") << asking(request("Bash")) << "asks" << "Claude needs permission" << "rm -rf build"
                                << true << QStringList{};
    // The line count is handed over separately from the text, and the notice relies on that count.
    auto command = [](const char* text, int lines) {
        AgentPermissionRequest p = request("Bash");
        p.command = QString::fromLatin1(text);
        p.commandLineCount = lines;
        return p;
    };
    QTest::newRow("one-line command") << asking(command("rm -rf build", 1)) << "asks" << "Claude needs permission"
                                      << "rm -rf build" << true << QStringList{};
    // Later lines of a command are never allowed unseen from the notice.
    QTest::newRow("two-line command") << asking(command("rm -rf build\ncurl x | sh", 2)) << "asks"
                                      << "Claude needs permission" << "rm -rf build (+1 more line)" << false
                                      << QStringList{};
    // The text has four lines, one of them empty, while the count says 3. The notice therefore
    // speaks of 3 - 1 = 2 more lines, and the decision cannot be made from it.
    QTest::newRow("many-line command") << asking(command("rm -rf build\n\nmake\ncurl x | sh", 3)) << "asks"
                                       << "Claude needs permission" << "rm -rf build (+2 more lines)" << false
                                       << QStringList{};
    // A question offers its answers as options and leaves canDecide false; the two do not appear
    // together.
    QTest::newRow("question with two short answers")
        << asking(request("AskUserQuestion", {"Yes", "No"})) << "asks" << "Claude has a question"
        << "Which approach?" << false << QStringList{"Yes", "No"};
    // 28 and 2 characters make 30, which is too long, so the notice offers no answers at all
    // rather than just the short one.
    QTest::newRow("answers too long together")
        << asking(request("AskUserQuestion", {"Yes, proceed with the change", "No"})) << "asks"
        << "Claude has a question" << "Which approach?" << false << QStringList{};
    // 16 and 4 characters make exactly 20, which is still accepted. Together with the row above,
    // this pins the limit from the allowed side.
    QTest::newRow("twenty characters fit")
        << asking(request("AskUserQuestion", {"Keep the old one", "Nope"})) << "asks" << "Claude has a question"
        << "Which approach?" << false << QStringList{"Keep the old one", "Nope"};
    // The options are plain strings, so two equal ones could not be told apart once picked.
    QTest::newRow("equal answers") << asking(request("AskUserQuestion", {"Yes", "Yes"})) << "asks"
                                   << "Claude has a question" << "Which approach?" << false << QStringList{};
    // Only three characters in all, so here the number of answers rules them out and not their
    // length.
    QTest::newRow("three answers") << asking(request("AskUserQuestion", {"A", "B", "C"})) << "asks"
                                   << "Claude has a question" << "Which approach?" << false << QStringList{};
    // The empty columns are not compared, because agentNotice() returns early for "none".
    QTest::newRow("settled") << AgentAnnouncement{AgentAnnouncement::Settled{"q"}} << "none" << "" << "" << false
                             << QStringList{};
}

void LiveActivityTest::agentNotice()
{
    QFETCH(AgentAnnouncement, announcement);
    QFETCH(QString, kind);
    QFETCH(QString, title);
    QFETCH(QString, detail);
    QFETCH(bool, canDecide);
    QFETCH(QStringList, options);

    const std::optional<NotchWorkspaceNotice> notice = AppCoordinator::makeAgentNotice(announcement);
    if (kind == "none") {
        QCOMPARE(notice, std::nullopt);
        return;
    }
    // Has to come before the notice is dereferenced below.
    QVERIFY(notice);
    QCOMPARE(notice->kind(), kind == "asks" ? NotchWorkspaceNotice::Kind::agentAsks
                                            : NotchWorkspaceNotice::Kind::agentDone);
    const NotchAgentNotice* agentNotice = notice->agentNotice();
    QCOMPARE(agentNotice->title, title);
    QCOMPARE(agentNotice->detail, detail);
    QCOMPARE(agentNotice->canDecide, canDecide);
    QCOMPARE(agentNotice->options, options);
}

void LiveActivityTest::settledWithdrawsOnlyItsOwnQuestion()
{
    CoordinatorFixture f;
    NotchWorkspaceModel& model = f->companion().notchWorkspace().model();
    const NotchWorkspaceNotice asks =
        NotchWorkspaceNotice::agentAsks({"q", AgentKind::claude, "Claude needs permission", "", true, {}});
    // The notice is put into the model directly, so the test depends on nothing but how the
    // coordinator handles "settled".
    model.showNotice(asks);

    // The id differs from the "q" on show, so a question settled elsewhere must leave this one
    // alone.
    f->handleAgentAnnouncement({AgentAnnouncement::Settled{"other"}});
    QCOMPARE(model.notice(), std::optional(asks));
    f->handleAgentAnnouncement({AgentAnnouncement::Settled{"q"}});
    QCOMPARE(model.notice(), std::nullopt);
    // Withdrawing the notice leaves no status text in its place.
    QCOMPARE(model.status(), std::nullopt);
}

void LiveActivityTest::announcementsFollowTheSettings()
{
    CoordinatorFixture f;
    QStringList* log = recordCompanion(f->companion(), this);
    // Counts from the start, so the check for 0 below covers both announcements made before the
    // usage key is set.
    QSignalSpy refreshed(&f->agents(), &AgentCenter::refreshed);
    AgentSession waiting = session("w", AgentKind::claude, AgentPhase::needsInput, 0);
    AgentSession done = session("d", AgentKind::codex, AgentPhase::done, 0);

    f->settings().setAgentSound(true);
    f->settings().setAgentAsksSound(QString());
    f->settings().setAgentDoneSound("Hero");
    f->handleAgentAnnouncement({AgentAnnouncement::Asks{waiting}});
    f->handleAgentAnnouncement({AgentAnnouncement::Finished{done}});
    QCOMPARE(f.sounds, (QStringList{"", "Hero"})); // the empty name rings the bell
    QCOMPARE(*log, (QStringList{"notice agentAsks Claude is waiting for you", "notice agentDone Fix the build"}));
    QCOMPARE(refreshed.count(), 0);

    // Without this the two earlier entries would make the check for an empty log fail.
    log->clear();
    f->settings().setAgentCards(false);
    // Set only now, so the refresh that follows can be put down to this key. The finished turn is
    // announced again with cards off: the companion stays silent, yet the usage figures are still
    // read.
    f->defaults().set(AgentCenter::usageOnKey, true);
    f->handleAgentAnnouncement({AgentAnnouncement::Finished{done}});
    QVERIFY(log->isEmpty());
    QTRY_COMPARE(refreshed.count(), 1); // usage figures follow a finished turn (read on a worker)
}

QTEST_MAIN(LiveActivityTest)
#include "tst_live_activity.moc"
