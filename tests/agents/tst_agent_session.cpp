// The agent value types: kinds from raw values, step kinds from tool names,
// and when a session takes a typed reply.

#include "agents/agent_session.h"

#include <QtTest>

using namespace pindle;

// Checks three mappings without any store or display: text to an agent kind, a tool name to a step
// kind, and a session's phase, question and permission request to whether it takes a typed reply.
// The table tests come in pairs: the _data method fills the rows and the method of the same name
// runs once per row. Declaring the step kind as a metatype lets it be a column there.
Q_DECLARE_METATYPE(pindle::AgentStep::Kind)

class AgentSessionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void kindFromRawValue();
    void stepKindFromToolName_data();
    void stepKindFromToolName();
    void acceptsReply_data();
    void acceptsReply();
};

void AgentSessionTest::kindFromRawValue()
{
    // Raw values match by exact case: "codex" gives a kind, while "Claude" with a capital gives
    // none, and so does empty text.
    QCOMPARE(agentKindFromRawValue("codex"), std::optional(AgentKind::codex));
    QCOMPARE(agentKindFromRawValue("Claude"), std::nullopt);
    QCOMPARE(agentKindFromRawValue(""), std::nullopt);
    QCOMPARE(displayName(AgentKind::claude), "Claude Code");
    // A kind hashes as its raw text does, so a changed raw value changes the hash too.
    QCOMPARE(qHash(AgentKind::cursor), qHash(QStringLiteral("cursor")));
}

void AgentSessionTest::stepKindFromToolName_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<AgentStep::Kind>("kind");
    QTest::newRow("bash in any case") << "BaSh" << AgentStep::Kind::command;
    QTest::newRow("Read") << "Read" << AgentStep::Kind::read;
    QTest::newRow("websearch is a fetch") << "websearch" << AgentStep::Kind::fetch;
    QTest::newRow("web_search") << "web_search" << AgentStep::Kind::fetch;
    // This name holds both "search" and "web", and the web part wins: it is a fetch, while
    // "search" and "grep_search" stay searches.
    QTest::newRow("search_web") << "search_web" << AgentStep::Kind::fetch;
    QTest::newRow("search alone") << "search" << AgentStep::Kind::search;
    QTest::newRow("grep_search") << "grep_search" << AgentStep::Kind::search;
    QTest::newRow("Agent") << "Agent" << AgentStep::Kind::task;
    QTest::newRow("AskUserQuestion") << "AskUserQuestion" << AgentStep::Kind::question;
    QTest::newRow("an outside tool") << "mcp__todo__add" << AgentStep::Kind::other;
    QTest::newRow("empty") << "" << AgentStep::Kind::other;
}

void AgentSessionTest::stepKindFromToolName()
{
    QFETCH(QString, tool);
    QFETCH(AgentStep::Kind, kind);
    QCOMPARE(AgentStep::kindFromToolName(tool), kind);
}

void AgentSessionTest::acceptsReply_data()
{
    // The phase travels as an int and is cast back by the test that reads the row.
    QTest::addColumn<int>("phase");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("permission");
    QTest::addColumn<bool>("accepts");
    QTest::newRow("working") << int(AgentPhase::working) << false << false << false;
    QTest::newRow("done") << int(AgentPhase::done) << false << false << true;
    // Needing input is not enough: with no recorded question the reply is refused, and the next
    // row differs only in having one.
    QTest::newRow("needs input, no question") << int(AgentPhase::needsInput) << false << false << false;
    QTest::newRow("needs input, asked") << int(AgentPhase::needsInput) << true << false << true;
    QTest::newRow("idle with a pending request") << int(AgentPhase::idle) << false << true << false;
}

void AgentSessionTest::acceptsReply()
{
    QFETCH(int, phase);
    QFETCH(bool, asked);
    QFETCH(bool, permission);
    QFETCH(bool, accepts);
    AgentSession session;
    session.phase = AgentPhase(phase);
    if (asked)
        session.asked = AgentQuestion{"Which one?", {{"A", {}}}};
    if (permission)
        session.permission = AgentPermissionRequest{.id = QUuid::createUuid(), .toolName = "Bash", .title = "Run command?", .detail = "ls"};
    QCOMPARE(session.acceptsReply(), accepts);
}

QTEST_MAIN(AgentSessionTest)
#include "tst_agent_session.moc"
