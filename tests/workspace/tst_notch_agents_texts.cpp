/*
 * Checks the wording and the choice of content for the agents tab by handing plain data to the
 * functions of NotchAgentsTexts and comparing what comes back with literal text. No widget or
 * timer takes part: sessions, connections and usage readings go in, and the current time is passed
 * as an argument. The helpers build small sessions, steps, requests and usage windows, which the
 * data tables then vary. Results made of several parts, such as the rows of an open session or the
 * tiles of the setup page, are first flattened to one string, so that a table cell can hold the
 * whole expectation.
 */
#include "workspace/notch_agents_texts.h"

#include <QtTest>

#include <cmath>
#include <limits>

using namespace pindle;
namespace Texts = NotchAgentsTexts;
using Connection = AgentCenter::Connection;
using Control = Texts::Control;
using Content = Texts::Content;

namespace {

// The "now" that the tests hand to elapsed, chips and usageNote. The sessions' times are offsets
// from it, so the results do not depend on when the tests run.
const QDateTime noon = QDateTime(QDate(2026, 5, 4), QTime(12, 0, 0), Qt::LocalTime);

// Leaves turnStartedAt unset, so a session has no elapsed time until a test gives it one. The last
// update, 60 s before noon, matters for finished sessions, whose elapsed time ends there instead
// of at noon.
AgentSession session(const QString& id, AgentPhase phase = AgentPhase::working)
{
    AgentSession s;
    s.id = id;
    s.title = QStringLiteral("Fix ") + id;
    s.phase = phase;
    s.startedAt = noon.addSecs(-600);
    s.updatedAt = noon.addSecs(-60);
    return s;
}

// The ids run from s0 and match the positions in the list, so a table row can open "s2" and expect
// index 2.
QList<AgentSession> sessions(int count)
{
    QList<AgentSession> list;
    for (int i = 0; i < count; ++i)
        list << session(QStringLiteral("s%1").arg(i));
    return list;
}

// The title fills the first member as well as the third, so steps in one list need different
// titles to be told apart.
AgentStep step(const QString& title, AgentStep::State state)
{
    return AgentStep{title, AgentStep::Kind::other, title, state};
}

// The rows as one line a table can hold.
QString describe(const QList<Texts::BodyRow>& rows)
{
    // Each row becomes one part and the parts are joined with " | ". A row's kind shows as a
    // leading word or symbol, so a row of the wrong kind fails the comparison even when its text
    // is right.
    QStringList parts;
    for (const Texts::BodyRow& row : rows) {
        switch (row.kind) {
        case Texts::BodyRow::Kind::line: {
            // Indexed by the number of the ink, so the names must stand in the order in which Ink
            // declares its values, and a new ink needs an entry here.
            static const char* inks[] = {"paper", "faint", "red"};
            parts << QStringLiteral("%1 %2 (%3%4)")
                         .arg(row.line.symbol, row.line.text, QLatin1String(inks[int(row.line.ink)]),
                              row.line.marked ? QStringLiteral(", marked") : QString());
            break;
        }
        case Texts::BodyRow::Kind::options: {
            QStringList labels;
            for (const AgentQuestion::Option& option : row.options)
                labels << option.label;
            // Options that settle a permission request read "decide [...]", those that only fill
            // in an answer read "reply [...]". The labels look the same on both, so the prefix is
            // what tells them apart in the tables.
            parts << (row.optionsDecide ? QStringLiteral("decide [") : QStringLiteral("reply [")) + labels.join(',')
                         + ']';
            break;
        }
        case Texts::BodyRow::Kind::answerInButton: parts << "button " + row.text; break;
        case Texts::BodyRow::Kind::orAnswerIn: parts << "quiet " + row.text; break;
        case Texts::BodyRow::Kind::permissionDetail: parts << "detail " + row.text; break;
        case Texts::BodyRow::Kind::decisions:
            parts << (row.canAlwaysAllow ? QStringLiteral("Deny Always Allow") : QStringLiteral("Deny Allow"));
            break;
        case Texts::BodyRow::Kind::reply: parts << QStringLiteral("reply field"); break;
        }
    }
    return parts.join(QStringLiteral(" | "));
}

// Labels count from 1: question(6) offers o1 to o6, of which the rows are expected to show o1 to
// o4.
AgentQuestion question(int options)
{
    AgentQuestion q{QStringLiteral("Which one?"), {}};
    for (int i = 1; i <= options; ++i)
        q.options << AgentQuestion::Option{QStringLiteral("o%1").arg(i), QString()};
    return q;
}

// Every call makes a new random id, so two requests with the same words are still different
// requests. The command is not filled in here; tests that need one set it themselves.
AgentPermissionRequest permission(const QString& tool, const QString& detail = QStringLiteral("npm test"))
{
    AgentPermissionRequest request;
    request.id = QUuid::createUuid();
    request.toolName = tool;
    request.title = QStringLiteral("Run command?");
    request.detail = detail;
    return request;
}

// Without a reset time the tooltip line ends after the share that is left; with one in the future
// it goes on with "resets" and the time.
AgentUsageWindow window(int minutes, double used, std::optional<QDateTime> resets = std::nullopt)
{
    return AgentUsageWindow{minutes, used, resets, std::nullopt};
}

} // namespace

// The data tables store their cells by metatype, so the types used as columns are declared here.
// The macro has to stand at global scope, outside the namespace above.
Q_DECLARE_METATYPE(AgentSession)
Q_DECLARE_METATYPE(QList<AgentSession>)
Q_DECLARE_METATYPE(Texts::ViewState)
Q_DECLARE_METATYPE(QList<Control>)
Q_DECLARE_METATYPE(Content)
Q_DECLARE_METATYPE(AgentUsageWindow)

class NotchAgentsTextsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls the slot ending in _data first and then runs its partner once per row, so the
    // two names must keep matching.
    void elapsedTimes_data();
    void elapsedTimes();
    void tabTable_data();
    void tabTable();
    void bodyTable_data();
    void bodyTable();
    void detailShowsWhatWouldRun_data();
    void detailShowsWhatWouldRun();
    void commandTooltipCountsLines();
    void replies_data();
    void replies();
    void cards();
    void setupPage_data();
    void setupPage();
    void usageShares_data();
    void usageShares();
    void usageTextsAndResets();
};

void NotchAgentsTextsTest::elapsedTimes_data()
{
    QTest::addColumn<AgentPhase>("phase");
    QTest::addColumn<qint64>("msecsSinceStart");
    QTest::addColumn<QString>("text");
    // Part seconds are cut, not rounded: 59900 ms reads 59s, and the form with minutes starts at
    // exactly 60000 ms.
    QTest::newRow("59.9 s") << AgentPhase::working << qint64(59900) << "59s";
    QTest::newRow("60 s") << AgentPhase::working << qint64(60000) << "1m 0s";
    // A start that lies after "now", as when the clock is set back, reads 0s and never a negative
    // time.
    QTest::newRow("-3 s") << AgentPhase::working << qint64(-3000) << "0s";
    // Minutes do not roll over into hours: 75 × 60000 ms stays 75m 0s.
    QTest::newRow("75 min") << AgentPhase::thinking << qint64(75 * 60000) << "75m 0s";
    // Turn started 125 s before noon, last update 60 s before noon.
    QTest::newRow("done keeps its last update") << AgentPhase::done << qint64(125000) << "1m 5s";
}

void NotchAgentsTextsTest::elapsedTimes()
{
    QFETCH(AgentPhase, phase);
    QFETCH(qint64, msecsSinceStart);
    QFETCH(QString, text);
    AgentSession s = session(QStringLiteral("a"), phase);
    // With no turn start there is nothing to measure, which must come back as no value and not as
    // "0s".
    QCOMPARE(Texts::elapsed(s, noon), std::nullopt);
    s.turnStartedAt = noon.addMSecs(-msecsSinceStart);
    QCOMPARE(Texts::elapsed(s, noon), std::optional(text));
    // NaN compares false with every number and has no defined conversion to an integer, so it
    // needs its own way to 0s.
    QCOMPARE(Texts::elapsedText(std::numeric_limits<double>::quiet_NaN()), QStringLiteral("0s"));
}

// A row holds the input (sessions, view state, usage, connection) and the whole tab expected from
// it. The last column lists the indices of the cards, a slash, and the indices of the chips.
void NotchAgentsTextsTest::tabTable_data()
{
    QTest::addColumn<QList<AgentSession>>("agents");
    QTest::addColumn<Texts::ViewState>("state");
    QTest::addColumn<bool>("usageOn");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QList<Control>>("controls");
    QTest::addColumn<Content>("content");
    QTest::addColumn<int>("focused"); // -1: none
    QTest::addColumn<QString>("cardsAndChips");

    using S = Texts::ViewState;
    // S is filled by position: the id of the open session, then managing, then usage asked for.
    QTest::newRow("no sessions, none connected")
        << sessions(0) << S{} << false << false << "Agents" << "" << QList<Control>{Control::usage}
        << Content::setup << -1 << "/";
    // A single session is opened although the view state names none. The switcher is left out, as
    // there is nothing to switch to.
    QTest::newRow("one session opens at once")
        << sessions(1) << S{} << false << true << "Agents" << "" << QList<Control>{Control::usage, Control::connect}
        << Content::focus << 0 << "0/0";
    QTest::newRow("two sessions, none chosen")
        << sessions(2) << S{} << false << true << "Agents" << "2 sessions"
        << QList<Control>{Control::switcher, Control::usage, Control::connect} << Content::cards << -1 << "0,1/0,1";
    // Of seven sessions the cards keep the last three (4 to 6) and the chips the last four (3 to
    // 6), while the detail still counts all seven. With usage on, the meter row takes the place of
    // the usage button.
    QTest::newRow("seven sessions")
        << sessions(7) << S{} << true << true << "Agents" << "7 sessions"
        << QList<Control>{Control::switcher, Control::meterRow, Control::connect} << Content::cards << -1
        << "4,5,6/3,4,5,6";
    // The open session is looked up in the full list: index 2 is opened although neither the cards
    // nor the chips include it. The count in the detail gives way while a session is open.
    QTest::newRow("seven, one open")
        << sessions(7) << S{QStringLiteral("s2")} << false << true << "Agents" << ""
        << QList<Control>{Control::switcher, Control::usage, Control::connect} << Content::focus << 2
        << "4,5,6/3,4,5,6";
    // An id that matches no session is treated like no choice at all, so the cards and the count
    // come back.
    QTest::newRow("the open session ended")
        << sessions(3) << S{QStringLiteral("gone")} << false << true << "Agents" << "3 sessions"
        << QList<Control>{Control::switcher, Control::usage, Control::connect} << Content::cards << -1
        << "0,1,2/0,1,2";
    // Managing goes before the sessions: the setup page shows although two are running, and the
    // switcher and the connect button go. Turn Off Usage is offered only while usage is on, as the
    // next row shows.
    QTest::newRow("managing with usage on")
        << sessions(2) << S{std::nullopt, true} << true << true << "Agents" << ""
        << QList<Control>{Control::turnOffUsage, Control::doneManaging} << Content::setup << -1 << "0,1/0,1";
    QTest::newRow("managing after Turn Off Usage")
        << sessions(2) << S{std::nullopt, true} << false << true << "Agents" << ""
        << QList<Control>{Control::doneManaging} << Content::setup << -1 << "0,1/0,1";
    // With usage on and no session, the usage note fills the tab by itself. No usage control is
    // needed, because what it would open is already there.
    QTest::newRow("usage note at rest")
        << sessions(0) << S{} << true << true << "Agents" << "" << QList<Control>{Control::connect}
        << Content::usageNote << -1 << "/";
    // Asking for usage while it is off leads to an offer under the title "Usage". Once it is on,
    // as in the next row, the same view state shows the note and the title is "Agents" again.
    QTest::newRow("usage asked for, usage off")
        << sessions(2) << S{std::nullopt, false, true} << false << true << "Usage" << ""
        << QList<Control>{Control::doneUsage} << Content::usageOffer << -1 << "0,1/0,1";
    QTest::newRow("usage asked for, usage on")
        << sessions(2) << S{std::nullopt, false, true} << true << true << "Agents" << ""
        << QList<Control>{Control::meterRow, Control::doneUsage} << Content::usageNote << -1 << "0,1/0,1";
    // The list becomes s0, s1, s0. The search by id has to stop at index 0 and must not open the
    // last match.
    AgentSession twin = session(QStringLiteral("s0"));
    QTest::newRow("repeated ids open the first")
        << (sessions(2) << twin) << S{QStringLiteral("s0")} << false << true << "Agents" << ""
        << QList<Control>{Control::switcher, Control::usage, Control::connect} << Content::focus << 0
        << "0,1,2/0,1,2";
}

void NotchAgentsTextsTest::tabTable()
{
    QFETCH(QList<AgentSession>, agents);
    QFETCH(Texts::ViewState, state);
    QFETCH(bool, usageOn);
    QFETCH(bool, connected);
    QFETCH(QString, title);
    QFETCH(QString, detail);
    QFETCH(QList<Control>, controls);
    QFETCH(Content, content);
    QFETCH(int, focused);
    QFETCH(QString, cardsAndChips);

    NotchWorkspaceData data;
    data.agents = agents;
    data.agentUsageOn = usageOn;
    // Only one kind gets an entry; the others are absent from the map. One connected agent is
    // enough for the rows that expect the connect control.
    data.agentConnections.insert(AgentKind::claude, connected ? Connection::connected : Connection::disconnected);
    const Texts::Tab tab = Texts::tab(data, state);
    QCOMPARE(tab.title, title);
    QCOMPARE(tab.detail, detail);
    QCOMPARE(tab.controls, controls);
    QCOMPARE(tab.content, content);
    // The table writes "none" as -1, while the tab holds an empty optional, so the column is
    // translated before comparing.
    QCOMPARE(tab.focusedIndex, focused < 0 ? std::nullopt : std::optional<qsizetype>(focused));
    const auto join = [](const QList<qsizetype>& list) {
        QStringList parts;
        for (const qsizetype i : list)
            parts << QString::number(i);
        return parts.join(',');
    };
    QCOMPARE(join(tab.cards) + '/' + join(tab.chips), cardsAndChips);
}

// The expected rows are written in the notation of describe. The sessions are changed between
// rows, and the table copies them at <<, so the order of the statements decides what a row tests.
void NotchAgentsTextsTest::bodyTable_data()
{
    QTest::addColumn<AgentSession>("session");
    QTest::addColumn<std::optional<QString>>("note");
    QTest::addColumn<QString>("rows");
    const std::optional<QString> none;

    AgentSession working = session(QStringLiteral("w"));
    working.prompt = QStringLiteral("make it fast");
    QTest::newRow("working without steps") << working << none
                                           << "text.bubble make it fast (faint) | ellipsis Thinking… (paper, marked)";
    // A running step takes over completely: the prompt row and the "Thinking…" row both go, and
    // the step is the marked line.
    working.steps = {step("read", AgentStep::State::running)};
    QTest::newRow("one running step") << working << none << "play.fill read (paper, marked)";
    // Nothing runs after the last finished step, so "Thinking…" takes one of the three places and
    // only the newest two steps, d and e, stay.
    working.steps = {step("a", AgentStep::State::done), step("b", AgentStep::State::done),
                     step("c", AgentStep::State::failed), step("d", AgentStep::State::done),
                     step("e", AgentStep::State::done)};
    QTest::newRow("five steps, last done")
        << working << none << "checkmark d (faint) | checkmark e (faint) | ellipsis Thinking… (paper, marked)";
    // Now the last step is itself the running line, which leaves room for three steps: the failed
    // c comes back, in red.
    working.steps.last().state = AgentStep::State::running;
    QTest::newRow("five steps, last running")
        << working << none << "xmark c (red) | checkmark d (faint) | play.fill e (paper, marked)";

    // Six options are cut to four. With no app known for the session there is nothing a button
    // could open, so the last row is only a faint line naming the agent.
    AgentSession asking = session(QStringLiteral("q"), AgentPhase::needsInput);
    asking.asked = question(6);
    QTest::newRow("question with six options, no app")
        << asking << none
        << "hand.raised.fill Which one? (paper, marked) | reply [o1,o2,o3,o4] | arrow.up.forward.app or answer in "
           "Claude (faint)";
    // The note takes the place of the "answer in" row, so the app's name does not appear here
    // although it is known.
    asking.host.appPid = 42;
    asking.host.appName = QStringLiteral("Code Helper (Renderer)");
    QTest::newRow("question, reply copied")
        << asking << std::optional<QString>(QStringLiteral("Copied your reply"))
        << "hand.raised.fill Which one? (paper, marked) | reply [o1,o2,o3,o4] | doc.on.clipboard Copied your reply "
           "(red)";
    AgentSession waiting = session(QStringLiteral("n"), AgentPhase::needsInput);
    // Without a question the line falls back to a general wording, and without an app it stands
    // alone.
    QTest::newRow("waiting, no app") << waiting << none << "hand.raised.fill Waiting for you (paper, marked)";
    // An application id is enough for the button. As no app name comes with it, the label names
    // the agent instead.
    waiting.host.appBundleID = QStringLiteral("org.gnome.Terminal.desktop");
    QTest::newRow("waiting, app without a name")
        << waiting << none << "hand.raised.fill Waiting for you (paper, marked) | button Answer in Claude";

    // With agentPid set the reply field closes the rows; the bare idle session further down has no
    // agentPid and gets none.
    AgentSession done = session(QStringLiteral("d"), AgentPhase::done);
    done.prompt = QStringLiteral("tidy");
    done.lastMessage = QStringLiteral("All tidy.");
    done.host.agentPid = 7;
    QTest::newRow("done with reply")
        << done << none << "text.bubble tidy (faint) | checkmark All tidy. (paper) | reply field";
    // The note replaces the last message, not the prompt, and the reply field stays.
    QTest::newRow("done with a note")
        << done << std::optional<QString>(QStringLiteral("Session ended"))
        << "text.bubble tidy (faint) | exclamationmark.circle.fill Session ended (red) | reply field";
    AgentSession idle = session(QStringLiteral("i"), AgentPhase::idle);
    QTest::newRow("idle bare") << idle << none << "ellipsis Ready for a prompt (paper)";

    // A request has a fixed order: title, detail, decisions. Other tests rely on the detail being
    // row 1.
    AgentSession asked = session(QStringLiteral("p"), AgentPhase::needsPermission);
    asked.permission = permission(QStringLiteral("Bash"));
    QTest::newRow("permission") << asked << none
                                << "hand.raised.fill Run command? (paper, marked) | detail npm test | Deny Allow";
    asked.permission->canAlwaysAllow = true;
    QTest::newRow("permission, always") << asked << none
                                        << "hand.raised.fill Run command? (paper, marked) | detail npm test | Deny "
                                           "Always Allow";
    // Without a tool name no decision is offered, even though canAlwaysAllow is still true from
    // the row before. With no app either, only the title and the detail remain.
    asked.permission->toolName.clear();
    QTest::newRow("permission without a tool, no app")
        << asked << none << "hand.raised.fill Run command? (paper, marked) | detail npm test";
    asked.host.appPid = 9;
    asked.host.appName = QStringLiteral("Konsole");
    QTest::newRow("permission without a tool")
        << asked << none << "hand.raised.fill Run command? (paper, marked) | detail npm test | button Answer in Konsole";
    // When the request carries a question, its options are the decision: Deny and Allow are
    // replaced, the detail row goes, and answering in the app is only a quiet second way.
    asked.permission = permission(QStringLiteral("AskUserQuestion"), QString());
    asked.permission->title = QStringLiteral("Pick");
    asked.permission->question = question(2);
    QTest::newRow("permission question")
        << asked << none << "hand.raised.fill Pick (paper, marked) | decide [o1,o2] | quiet or answer in Konsole";
    // The same tool without its question offers neither options nor Allow, only the way to the
    // app. The empty detail keeps its row, hence the two spaces in the expected text.
    asked.permission->question.reset();
    QTest::newRow("question tool without a question")
        << asked << none << "hand.raised.fill Pick (paper, marked) | detail  | button Answer in Konsole";
}

void NotchAgentsTextsTest::bodyTable()
{
    QFETCH(AgentSession, session);
    QFETCH(std::optional<QString>, note);
    QFETCH(QString, rows);
    const QList<Texts::BodyRow> body = Texts::focusRows(session, note);
    QCOMPARE(describe(body), rows);
    // Holds for every row of the table: whatever the state, the open session has at most three
    // rows.
    QVERIFY(body.size() <= 3);
}

void NotchAgentsTextsTest::detailShowsWhatWouldRun_data()
{
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("shown");
    // U+202E makes the text after it display from right to left, so "fdp.exe" would read as
    // "exe.pdf". Naming the character keeps the real order readable, and ⏎ keeps the second
    // command in view on the same row.
    QTest::newRow("override and newline")
        << QStringLiteral("cat invoice\u202Efdp.exe\nrm -rf ~") << QStringLiteral("cat invoice‹RLO›fdp.exe⏎rm -rf ~");
    // In a terminal, ESC [2K erases the line and a carriage return goes back to its start, so
    // either could hide what came before. Both appear as visible symbols.
    QTest::newRow("escape and carriage return")
        << QStringLiteral("echo \x1b[2Kok\rrm x") << QStringLiteral("echo ␛[2Kok␍rm x");
    QTest::newRow("isolates, zero width, tab")
        << QStringLiteral("a\u2067b\u2069\u200Bc\td") << QStringLiteral("a‹RLI›b‹PDI›‹ZWSP›c⇥d");
    // U+2028 breaks a line just as a newline does and gets the same ⏎. A control character with no
    // short name falls back to its code point.
    QTest::newRow("line separator and C1") << QStringLiteral("x\u2028y\u009Bz") << QStringLiteral("x⏎y‹U+009B›z");
    QTest::newRow("plain text stays") << QStringLiteral("git status — ünïcode ✓")
                                      << QStringLiteral("git status — ünïcode ✓");
}

void NotchAgentsTextsTest::detailShowsWhatWouldRun()
{
    QFETCH(QString, detail);
    QFETCH(QString, shown);
    QCOMPARE(Texts::visibleDetail(detail), shown);
    AgentSession s = session(QStringLiteral("p"), AgentPhase::needsPermission);
    s.permission = permission(QStringLiteral("Bash"), detail);
    // Row 0 is the title and row 1 the detail, so this proves that the note itself goes through
    // the same replacement.
    QCOMPARE(Texts::focusRows(s, std::nullopt).at(1).text, shown);
}

void NotchAgentsTextsTest::commandTooltipCountsLines()
{
    AgentPermissionRequest request = permission(QStringLiteral("Bash"), QStringLiteral("ls …"));
    // The detail is the shortened form for the row; the command holds all the text. The tooltip
    // has to be built from the command.
    request.command = QStringLiteral("ls\ncurl x | sh\u202E\necho done");
    request.commandLineCount = 3;
    QCOMPARE(Texts::commandLines(request), 3);
    // Line breaks stay real in the tooltip, unlike the ⏎ of the one-line detail, but the direction
    // override is still spelled out.
    QCOMPARE(Texts::commandTooltip(request), QStringLiteral("3 lines:\nls\ncurl x | sh‹RLO›\necho done"));

    // Without a command the detail is the whole of it.
    request.command.clear();
    // A count of 0 with no command still has to read "1 line", since the detail is one line.
    request.commandLineCount = 0;
    request.detail = QStringLiteral("edit a.txt");
    QCOMPARE(Texts::commandTooltip(request), QStringLiteral("1 line:\nedit a.txt"));

    // A long command is cut in the tooltip and says so.
    QStringList many;
    for (int i = 0; i < 100; ++i)
        many << QStringLiteral("echo %1").arg(i);
    request.command = many.join('\n');
    request.commandLineCount = 100;
    const QString tooltip = Texts::commandTooltip(request);
    // Where the cut falls is left open: the heading must give the full count, the text must start
    // at the first line, and the last line, "echo 99", must be gone.
    QVERIFY(tooltip.startsWith(QStringLiteral("100 lines · click to read all of it\necho 0\n")));
    QVERIFY(!tooltip.contains(QStringLiteral("echo 99")));
    // Only the tooltip is shortened. The text for reading the whole command keeps all 100 lines.
    QCOMPARE(Texts::commandText(request), request.command);
}

// Spaces and tabs alone count as blank and send nothing. Anything else is sent exactly as typed,
// with the spaces around it.
void NotchAgentsTextsTest::replies_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<std::optional<QString>>("sent");
    QTest::newRow("spaces only") << "   " << std::optional<QString>();
    QTest::newRow("tabs and spaces") << " \t " << std::optional<QString>();
    QTest::newRow("empty") << "" << std::optional<QString>();
    QTest::newRow("spaces around a word") << "  yes " << std::optional<QString>("  yes ");
    QTest::newRow("a newline is not blank") << "\n" << std::optional<QString>("\n");
}

void NotchAgentsTextsTest::replies()
{
    QFETCH(QString, typed);
    QFETCH(std::optional<QString>, sent);
    QCOMPARE(Texts::replyToSend(typed), sent);
}

void NotchAgentsTextsTest::cards()
{
    QCOMPARE(Texts::cardTilt(QString()), -1.0);
    // U+00FF is the two bytes C3 BF in UTF-8: 195 + 191 = 386, and 386 % 200 = 186. Summing the
    // QString's own code unit would give 55, so this fixes which bytes are counted.
    QCOMPARE(Texts::cardTiltSeed(0, QStringLiteral("\xff")), (0xC3 + 0xBF) % 200);
    // The tilt must follow from the id alone, or a card would turn each time it is drawn.
    QCOMPARE(Texts::cardTilt(QStringLiteral("abc")), Texts::cardTilt(QStringLiteral("abc")));

    // The status groups thinking under "Working", while the activity line names it. With no steps
    // the progress is empty, not "0 steps".
    AgentSession thinking = session(QStringLiteral("t"), AgentPhase::thinking);
    Texts::Card card = Texts::card(thinking);
    QCOMPARE(card.status, QStringLiteral("Working"));
    QCOMPARE(card.activity, (Texts::NoteLine{"play.fill", "Thinking…", Texts::NoteLine::Ink::paper, true}));
    QCOMPARE(card.accessibleName, QStringLiteral("Claude, Fix t, Thinking…"));
    QCOMPARE(card.progress, QString());

    // The red goes to the status; the activity line stays in paper and is marked instead. The
    // activity is the title of the request.
    AgentSession asking = session(QStringLiteral("p"), AgentPhase::needsPermission);
    asking.kind = AgentKind::codex;
    asking.permission = permission(QStringLiteral("Bash"));
    card = Texts::card(asking);
    QCOMPARE(card.status, QStringLiteral("Needs approval"));
    QCOMPARE(card.statusInk, Texts::NoteLine::Ink::red);
    QCOMPARE(card.activity, (Texts::NoteLine{"hand.raised.fill", "Run command?", Texts::NoteLine::Ink::paper, true}));

    AgentSession done = session(QStringLiteral("d"), AgentPhase::done);
    done.steps = {step("a", AgentStep::State::done), step("b", AgentStep::State::done),
                  step("c", AgentStep::State::done)};
    // The progress text holds no time; elapsed gives that separately. The turn began 90 s before
    // noon and the last update came 60 s before it, which makes 30s.
    done.turnStartedAt = noon.addSecs(-90);
    card = Texts::card(done);
    QCOMPARE(card.status, QStringLiteral("Done"));
    QVERIFY(card.statusDone);
    QCOMPARE(card.progress, QStringLiteral("3 steps ·"));
    QCOMPARE(Texts::elapsed(done, noon), std::optional<QString>(QStringLiteral("30s")));
    QCOMPARE(card.activity.marked, false);
}

// The tiles column spells each tile as name, status and button. The position in the connections
// list is the number of the AgentKind: Claude Code, Codex, Cursor, Antigravity.
void NotchAgentsTextsTest::setupPage_data()
{
    QTest::addColumn<QList<int>>("connections"); // per kind: -1 missing, else the Connection
    QTest::addColumn<bool>("isEmpty");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("tiles");
    QTest::addColumn<QList<int>>("changing"); // kinds being connected or disconnected
    QTest::addColumn<bool>("checking");       // the agents' files not read yet
    const int notFound = int(Connection::notFound);
    const int off = int(Connection::disconnected);
    const int on = int(Connection::connected);
    // When no agent is found, all four tiles stay to say so, without a button.
    QTest::newRow("nothing installed")
        << QList<int>{notFound, notFound, notFound, notFound} << true << "Follow your coding agents from the notch"
        << "Claude Code: Not found on this computer / Codex: Not found on this computer / Cursor: Not found on this "
           "computer / Antigravity: Not found on this computer"
        << QList<int>{} << false;
    // As soon as one agent is found, those that are not are dropped: Antigravity has no tile. One
    // connected agent also changes the title.
    QTest::newRow("three installed")
        << QList<int>{off, on, off, notFound} << true << "No agent is running"
        << "Claude Code: Connect (Adds Pindle's hooks to ~/.claude/settings.json) / Codex: Connected · trust its "
           "hooks, Disconnect Codex / Cursor: Connect (Adds Pindle's hooks to ~/.cursor/hooks.json)"
        << QList<int>{} << false;
    // With sessions present the buttons take the short "+" form, and the tooltip carries the name
    // of the agent. A missing entry is not the same as notFound: Antigravity can still be
    // connected.
    QTest::newRow("four, one missing entry")
        << QList<int>{on, off, off, -1} << false << "Follow your coding agents from the notch"
        << "Claude Code: Connected, Disconnect Claude Code / Codex: + Connect Codex (Connect Codex: adds Pindle's "
           "hooks to ~/.codex/hooks.json) / Cursor: + Connect Cursor (Connect Cursor: adds Pindle's hooks to "
           "~/.cursor/hooks.json) / Antigravity: + Connect Antigravity (Connect Antigravity: adds Pindle's hooks to "
           "~/.gemini/config/hooks.json)"
        << QList<int>{} << false;
    // While its file is edited, an agent offers no button to press again.
    QTest::newRow("connecting and disconnecting")
        << QList<int>{off, on, off, notFound} << true << "No agent is running"
        << "Claude Code: Connecting… / Codex: Disconnecting… / Cursor: Connect (Adds Pindle's hooks to "
           "~/.cursor/hooks.json)"
        << QList<int>{int(AgentKind::claude), int(AgentKind::codex)} << false;
    // Before the first reading nothing is offered: no agent is known yet.
    QTest::newRow("checking")
        << QList<int>{-1, -1, -1, -1} << true << "Follow your coding agents from the notch"
        << "Claude Code: Checking… / Codex: Checking… / Cursor: Checking… / Antigravity: Checking…"
        << QList<int>{} << true;
}

void NotchAgentsTextsTest::setupPage()
{
    QFETCH(QList<int>, connections);
    QFETCH(bool, isEmpty);
    QFETCH(QString, title);
    QFETCH(QString, tiles);
    QFETCH(QList<int>, changing);
    QFETCH(bool, checking);
    NotchWorkspaceData data;
    data.agentsChecking = checking;
    for (int kind = 0; kind < connections.size(); ++kind) {
        // -1 must leave the kind out of the map altogether, as converting it would insert a
        // Connection that does not exist.
        if (connections.at(kind) >= 0)
            data.agentConnections.insert(AgentKind(kind), Connection(connections.at(kind)));
    }
    for (const int kind : changing)
        data.agentsChanging.append(AgentKind(kind));
    const Texts::Setup setup = Texts::setup(data, isEmpty);
    QCOMPARE(setup.title, title);
    QStringList described;
    for (const Texts::Tile& tile : setup.tiles) {
        QString text = tile.name + QStringLiteral(": ");
        if (!tile.status.isEmpty())
            text += tile.status;
        switch (tile.button) {
        case Texts::Tile::Button::none: break;
        case Texts::Tile::Button::connect: text += tile.buttonTitle + " (" + tile.buttonTooltip + ')'; break;
        case Texts::Tile::Button::plus: text += "+ " + tile.buttonTitle + " (" + tile.buttonTooltip + ')'; break;
        case Texts::Tile::Button::disconnect: text += ", " + tile.buttonTitle; break;
        }
        described << text;
    }
    QCOMPARE(described.join(QStringLiteral(" / ")), tiles);

    // The subtitle speaks of a connected agent exactly when the row has one, whatever the title or
    // isEmpty.
    const bool anyConnected = connections.contains(int(Connection::connected));
    QCOMPARE(setup.subtitle.startsWith(QStringLiteral("Start a connected agent.")), anyConnected);
    // A note outranks the usual subtitle in every row, and the flag lets the caller tell the two
    // apart.
    data.agentNote = QStringLiteral("Left ~/.claude/settings.json alone: it isn't JSON.");
    QCOMPARE(Texts::setup(data, isEmpty).subtitle, *data.agentNote);
    QVERIFY(Texts::setup(data, isEmpty).subtitleIsNote);
}

void NotchAgentsTextsTest::usageShares_data()
{
    QTest::addColumn<AgentUsageWindow>("window");
    QTest::addColumn<QString>("chip");
    QTest::addColumn<bool>("low");
    QTest::addColumn<QString>("tooltipLine");
    const QDateTime later = noon.addSecs(3600);
    // 80.5 used leaves 19.5, which rounds to 20% but is low, because the limit is applied before
    // rounding. Exactly 20 left, in the next row, reads the same and is not low.
    QTest::newRow("19.5 % left") << window(300, 80.5) << "20%" << true << "5 h: 20% left";
    QTest::newRow("20 % left") << window(300, 80) << "20%" << false << "5 h: 20% left";
    // What is left is kept within 0 to 100: 130 used would give -30 and reads 0%, and -20 used
    // would give 120 and reads 100%.
    QTest::newRow("over 100 % used") << window(300, 130) << "0%" << true << "5 h: 0% left";
    QTest::newRow("negative use") << window(300, -20) << "100%" << false << "5 h: 100% left";
    // Once the reset time has passed, even by a second, the old figure of 99 no longer counts: the
    // window is full again and names no reset.
    QTest::newRow("reset passed") << window(10080, 99, noon.addSecs(-1)) << "100%" << false << "Week: 100% left";
    QTest::newRow("resets later today")
        << window(300, 50, later) << "50%" << false
        << "5 h: 50% left · resets " + QLocale().toString(later.time(), QLocale().timeFormat(QLocale::ShortFormat).remove(QRegularExpression("[:.]ss?")));
    // The expected time comes from resetText itself, so this row checks that a date so far away is
    // passed through, not how it is worded.
    QTest::newRow("resets in 9999")
        << window(10080, 10, QDateTime(QDate(9999, 1, 1), QTime(9, 0))) << "90%" << false
        << "Week: 90% left · resets " + Texts::resetText(QDateTime(QDate(9999, 1, 1), QTime(9, 0)), noon);
    // A share that is not a number shows a dash and raises no warning. The empty last column means
    // that the tooltip is not compared.
    QTest::newRow("not a number") << window(300, std::nan("")) << "–" << false << "";
}

void NotchAgentsTextsTest::usageShares()
{
    QFETCH(AgentUsageWindow, window);
    QFETCH(QString, chip);
    QFETCH(bool, low);
    QFETCH(QString, tooltipLine);
    NotchWorkspaceData data;
    data.agentUsage.insert(AgentUsageProvider::claude, AgentUsageReading{{window}});
    const Texts::Chip first = Texts::chips(data, noon).at(0);
    QCOMPARE(first.value, chip);
    QCOMPARE(first.low, low);
    if (!tooltipLine.isEmpty())
        QCOMPARE(first.tooltip, QStringLiteral("Claude\n") + tooltipLine);
    const Texts::UsageNote note = Texts::usageNote(data, noon);
    // The chip and the usage note must agree on what is low, since both show the same window.
    QCOMPARE(note.rows.at(0).entries.at(0).low, low);
}

void NotchAgentsTextsTest::usageTextsAndResets()
{
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QDateTime monday = QDateTime(QDate(2026, 5, 4), QTime(9, 0), Qt::LocalTime);
    // 9:00 plus 5 h 41 min is 14:41 on the same day, so the time alone is enough.
    QCOMPARE(Texts::resetText(monday.addSecs(3600 * 5 + 60 * 41), monday, us), QStringLiteral("2:41 PM"));
    // One day and 12 hours later is Tuesday 21:00. Another day adds its name, and the full hour
    // drops its minutes.
    QCOMPARE(Texts::resetText(monday.addDays(1).addSecs(3600 * 12), monday, us), QStringLiteral("Tue 9 PM"));
    const QLocale de(QLocale::German, QLocale::Germany);
    // 9:00 plus 12 h 5 min is 21:05, still the same Monday, in the 24-hour form of the locale.
    QCOMPARE(Texts::resetText(monday.addSecs(3600 * 12 + 60 * 5), monday, de), QStringLiteral("21:05"));

    NotchWorkspaceData data;
    // Without any data there are still two chips, Claude and Codex, each with a dash and a tooltip
    // saying when numbers will come.
    QList<Texts::Chip> chips = Texts::chips(data, noon);
    QCOMPARE(chips.size(), 2);
    QCOMPARE(chips.at(0).value, QStringLiteral("–"));
    QCOMPARE(chips.at(0).tooltip,
             QStringLiteral("Claude\nShows after Claude Code's next reply (Pro, Max and Ultra plans only)"));
    QCOMPARE(chips.at(1).tooltip, QStringLiteral("Codex\nShows after Codex's next turn"));
    QVERIFY(Texts::usageNote(data, noon).heading);

    data.agentConnections.insert(AgentKind::codex, Connection::notFound);
    // Not being found outranks the provider's note, so this text must not appear. Claude's note,
    // set next, does replace its waiting text.
    data.agentUsageNotes.insert(AgentUsageProvider::codex, QStringLiteral("ignored"));
    data.agentUsageNotes.insert(AgentUsageProvider::claude, QStringLiteral("Turn on the status line"));
    // Found in the order Copilot, Cursor but shown as Cursor, Copilot: the chips keep an order of
    // their own.
    data.agentUsageFound = {AgentUsageProvider::copilot, AgentUsageProvider::cursor};
    chips = Texts::chips(data, noon);
    QCOMPARE(chips.size(), 4);
    QCOMPARE(chips.at(0).accessibleName, QStringLiteral("Claude usage, Turn on the status line"));
    QCOMPARE(chips.at(1).tooltip, QStringLiteral("Codex\nNot found on this computer"));
    QCOMPARE(chips.at(2).tooltip, QStringLiteral("Cursor\nAsking Cursor…"));
    QCOMPARE(chips.at(3).provider, AgentUsageProvider::copilot);
    QVERIFY(!Texts::usageNote(data, noon).heading);

    // Three windows: all in the tooltip, two on the note.
    data.agentUsage.insert(AgentUsageProvider::codex,
                           AgentUsageReading{{window(300, 10), window(10080, 20), window(43200, 30)}});
    // The name and three windows make four lines, hence three line breaks. The reading also wins
    // over the notFound set for Codex above.
    QCOMPARE(Texts::chips(data, noon).at(1).tooltip.count('\n'), 3);
    QCOMPARE(Texts::usageNote(data, noon).rows.at(1).entries.size(), 2);
}

// Only texts are computed, so the tests run on QCoreApplication and need no display.
QTEST_GUILESS_MAIN(NotchAgentsTextsTest)
#include "tst_notch_agents_texts.moc"
