// The Codex log follower over fixture logs in a throw-away home: where a log
// is read from, complete lines only, the first-line check, shrinking and
// deleted logs, permission questions, and the records it turns into events.

#include "agents/agent_codex_follower.h"
#include "agents/agent_codex_follower_task.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace pindle;
using Json = nlohmann::json;

namespace {

// The line comes without its line feed, which callers add themselves or through lines(), so that
// tests can also write part of it. The originator decides the host that parseSessionMeta reports.
QByteArray meta(const char* id = "s-1", const char* originator = "codex_cli_rs")
{
    return QByteArray::fromStdString(
        Json{{"type", "session_meta"},
             {"payload", {{"id", id}, {"source", "cli"}, {"cwd", "/work/app"}, {"originator", originator}}}}
            .dump());
}

// dump() escapes line feeds inside strings, so a record is always a single line. The fixed
// timestamp reappears in just one kind of event, the one for an aborted turn.
QByteArray record(const char* type, Json payload, const char* timestamp = "2026-03-02T09:00:00.000Z")
{
    return QByteArray::fromStdString(Json{{"timestamp", timestamp}, {"type", type}, {"payload", std::move(payload)}}.dump());
}

// Opens a turn; taskComplete() closes it. Where an older log is taken up depends on which of the
// two comes last.
QByteArray taskStarted() { return record("event_msg", {{"type", "task_started"}}); }
QByteArray userMessage(const char* text) { return record("event_msg", {{"type", "user_message"}, {"message", text}}); }
QByteArray taskComplete() { return record("event_msg", {{"type", "task_complete"}, {"last_agent_message", "All done"}}); }
QByteArray call(const char* id, const char* name, Json arguments = Json::object())
{
    // The arguments are dumped to a string first, so the payload holds JSON within JSON and the
    // follower has to parse twice.
    return record("response_item",
                  {{"type", "function_call"}, {"call_id", id}, {"name", name}, {"arguments", arguments.dump()}});
}
// An output carries the call id but no tool name, so the follower must remember the name from the
// matching call, even across polls.
QByteArray output(const char* id) { return record("response_item", {{"type", "function_call_output"}, {"call_id", id}}); }

QByteArray lines(const QList<QByteArray>& records)
{
    QByteArray bytes;
    // The last record gets its line feed too; without one it would count as unfinished and not be
    // read.
    for (const QByteArray& line : records)
        bytes += line + '\n';
    return bytes;
}

// "name" or "name:tool" of each message's event, for short comparisons.
QStringList names(const QList<QByteArray>& messages)
{
    QStringList result;
    for (const QByteArray& message : messages) {
        // parse() and at() throw on a malformed message, so a broken one fails the test instead of
        // being left out of the list.
        const Json json = Json::parse(message.toStdString());
        const Json& event = json.at("event");
        QString name = QString::fromStdString(event.at("hook_event_name").get<std::string>());
        if (event.contains("tool_name"))
            name += u':' + QString::fromStdString(event.at("tool_name").get<std::string>());
        result.append(name);
    }
    return result;
}

} // namespace

class AgentCodexFollowerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void newLogIsReadFromTheStart();
    void olderLogsStartWhereTheirTurnIsOpen_data();
    void olderLogsStartWhereTheirTurnIsOpen();
    void onlyCompleteLinesAreRead();
    void firstLineCheck();
    void shrinkingAndDeletedLogs();
    void permissionQuestions();
    void hugeAppendsAreReadInShares();
    void hugeOlderLogAndManyDayFolders();
    void recordsToEvents_data();
    void recordsToEvents();
    void sessionMeta();
    void taskDeliversOnTheMainThreadAndStopsAtOnce();
    void taskLooksOnlyWhenCodexWrites_data();
    void taskLooksOnlyWhenCodexWrites();

private:
    QString logPath(const QString& day = QStringLiteral("2026/03/02"), const QString& name = QStringLiteral("rollout-1.jsonl"));
    QString sessionsFolder() const { return home_->path() + QStringLiteral("/.codex/sessions"); }
    void write(const QString& path, const QByteArray& bytes, bool append = false);
    std::unique_ptr<AgentCodexFollower> follower();

    std::unique_ptr<QTemporaryDir> home_;
    // The follower's clock. It stands still during a test, so ages counted from it are exact.
    QDateTime now_;
    // The creation time reported for every log, whatever the file. Later than the follower's start
    // means a new log, earlier or empty an older one.
    std::optional<QDateTime> birth_;
};

void AgentCodexFollowerTest::init()
{
    home_ = std::make_unique<QTemporaryDir>();
    QVERIFY(home_->isValid());
    now_ = QDateTime::currentDateTimeUtc();
    birth_.reset();
}

QString AgentCodexFollowerTest::logPath(const QString& day, const QString& name)
{
    const QString folder = home_->path() + QStringLiteral("/.codex/sessions/") + day;
    // The day folder is made as a side effect, but not the log, which appears when write() is
    // first called.
    QDir().mkpath(folder);
    return folder + u'/' + name;
}

void AgentCodexFollowerTest::write(const QString& path, const QByteArray& bytes, bool append)
{
    QFile file(path);
    // Without append the old content is cut away, which is how a test shortens a log. A failed
    // check here returns from this helper alone; the test goes on, marked as failed.
    QVERIFY(file.open(append ? QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

std::unique_ptr<AgentCodexFollower> AgentCodexFollowerTest::follower()
{
    // Both closures read the members when they are called, so a test can change birth_ after the
    // follower was made and before the next poll.
    return std::make_unique<AgentCodexFollower>(
        home_->path(), [this] { return now_; }, [this](const QFileInfo&) { return birth_; });
}

void AgentCodexFollowerTest::newLogIsReadFromTheStart()
{
    auto codex = follower();
    // The sessions folder does not exist yet. A poll with nothing to look at gives an empty list
    // and no error.
    QVERIFY(codex->poll().isEmpty());
    birth_ = now_.addSecs(1); // created after the follower began
    const QString path = logPath();
    write(path, lines({meta(), taskStarted(), userMessage("  fix the build "), call("c1", "shell", {{"cmd", "make"}}),
                       output("c1"), taskComplete()}));
    const QList<QByteArray> messages = codex->poll();
    // Six lines make five messages: the meta line gives none, while the start of the task and the
    // user's text each give a UserPromptSubmit.
    QCOMPARE(names(messages), QStringList({"UserPromptSubmit", "UserPromptSubmit", "PreToolUse:shell",
                                           "PostToolUse:shell", "Stop"}));
    const Json first = Json::parse(messages.at(2).toStdString());
    QCOMPARE(first.at("agent"), "codex");
    QCOMPARE(first.at("source"), "file");
    QCOMPARE(first.at("host"), Json::object());
    QCOMPARE(first.at("event").at("session_id"), "s-1");
    QCOMPARE(first.at("event").at("cwd"), "/work/app");
    // The call was written with "cmd" alone. The event offers the same text as "command" too and
    // keeps the field it came from.
    QCOMPARE(first.at("event").at("tool_input").at("command"), "make");
    QCOMPARE(first.at("event").at("tool_input").at("cmd"), "make");
    // A message stays on one line, so a reader that splits at line feeds gets it whole.
    QVERIFY(!messages.at(0).contains('\n'));
    // Nothing new: nothing sent again.
    QVERIFY(codex->poll().isEmpty());
    write(path, lines({userMessage("again")}), true);
    QCOMPARE(names(codex->poll()), QStringList({"UserPromptSubmit"}));
}

void AgentCodexFollowerTest::olderLogsStartWhereTheirTurnIsOpen_data()
{
    QTest::addColumn<int>("minutesAgo");
    QTest::addColumn<bool>("turnOpen");
    QTest::addColumn<bool>("hasBirthTime");
    QTest::addColumn<QStringList>("expected");
    // The part of the log that belongs to its second, open turn: its start, the message "current"
    // and the call. The first turn is closed and is left out.
    const QStringList replay{"UserPromptSubmit", "UserPromptSubmit", "PreToolUse:shell"};
    // The turn is open here as well, but an hour without a write is too long ago for the log to be
    // replayed.
    QTest::newRow("an hour ago") << 60 << true << true << QStringList();
    QTest::newRow("5 minutes ago, turn open") << 5 << true << true << replay;
    QTest::newRow("5 minutes ago, turn over") << 5 << false << true << QStringList();
    QTest::newRow("no birth time counts as older") << 5 << true << false << replay;
}

void AgentCodexFollowerTest::olderLogsStartWhereTheirTurnIsOpen()
{
    QFETCH(int, minutesAgo);
    QFETCH(bool, turnOpen);
    QFETCH(bool, hasBirthTime);
    QFETCH(QStringList, expected);
    const QString path = logPath();
    QList<QByteArray> records{meta(), taskStarted(), userMessage("old"), taskComplete(), taskStarted(),
                              userMessage("current"), call("c2", "shell")};
    if (!turnOpen)
        records.append(taskComplete());
    write(path, lines(records));
    {
        // Set after the log was written, since writing would put the time back to now.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(now_.addSecs(-60 * minutesAgo), QFileDevice::FileModificationTime));
    }
    if (hasBirthTime)
        birth_ = now_.addSecs(-7200);
    auto codex = follower();
    QCOMPARE(names(codex->poll()), expected);
    // Whatever was skipped, what comes next is read.
    write(path, lines({userMessage("next")}), true);
    QCOMPARE(names(codex->poll()), QStringList({"UserPromptSubmit"}));
}

void AgentCodexFollowerTest::onlyCompleteLinesAreRead()
{
    auto codex = follower();
    birth_ = now_.addSecs(1);
    const QString path = logPath();
    const QByteArray started = taskStarted();
    // The record is cut after 20 bytes, then completed, then ended, with a poll after each step.
    // One event at the end shows that the half line was neither lost nor sent early or twice.
    write(path, meta() + '\n' + started.left(20));
    QVERIFY(codex->poll().isEmpty());
    write(path, started.mid(20), true);
    QVERIFY(codex->poll().isEmpty()); // still no line feed
    write(path, "\n", true);
    QCOMPARE(names(codex->poll()), QStringList({"UserPromptSubmit"}));
}

void AgentCodexFollowerTest::firstLineCheck()
{
    auto codex = follower();
    birth_ = now_.addSecs(1);
    // A first line still being written is looked at again.
    const QString growing = logPath(QStringLiteral("2026/03/02"), QStringLiteral("a.jsonl"));
    write(growing, meta().left(30));
    // Half a first line is not yet a verdict. The log is judged again once the rest is there,
    // which is how the next poll gets its event.
    QVERIFY(codex->poll().isEmpty());
    write(growing, meta().mid(30) + '\n' + taskStarted() + '\n', true);
    QCOMPARE(names(codex->poll()), QStringList({"UserPromptSubmit"}));

    // A first line of 300 KiB without a line feed is no session log, for good.
    const QString huge = logPath(QStringLiteral("2026/03/02"), QStringLiteral("b.jsonl"));
    write(huge, QByteArray(300 * 1024, 'x'));
    QVERIFY(codex->poll().isEmpty());
    // The line feed comes too late: the log was given up at the last poll, so even a proper record
    // after it gives nothing.
    write(huge, "\n" + taskStarted() + '\n', true);
    QVERIFY(codex->poll().isEmpty());

    // Garbage for a first line: not a session log either.
    const QString garbage = logPath(QStringLiteral("2026/03/02"), QStringLiteral("c.jsonl"));
    // Well-formed JSON of the right type, refused because the session id is empty; events without
    // an id could not be matched to a session.
    write(garbage, "{\"type\":\"session_meta\",\"payload\":{\"id\":\"\",\"source\":\"cli\"}}\n" + taskStarted() + '\n');
    QVERIFY(codex->poll().isEmpty());
}

void AgentCodexFollowerTest::shrinkingAndDeletedLogs()
{
    auto codex = follower();
    birth_ = now_.addSecs(1);
    const QString path = logPath();
    write(path, lines({meta(), taskStarted(), userMessage("one"), userMessage("two")}));
    // Three, not four, as the meta line makes no message.
    QCOMPARE(codex->poll().size(), 3);
    // Cut back to its first two lines: goes on from the new end.
    write(path, lines({meta(), taskStarted()}));
    QVERIFY(codex->poll().isEmpty());
    write(path, lines({userMessage("three")}), true);
    QCOMPARE(names(codex->poll()), QStringList({"UserPromptSubmit"}));
    // Deleted: forgotten; a new log of that name is a new file, read whole.
    QVERIFY(QFile::remove(path));
    // This poll is what lets the follower see the log gone. Without it the new file below could
    // pass for the old one and be read from the wrong place.
    QVERIFY(codex->poll().isEmpty());
    write(path, lines({meta("s-2"), userMessage("fresh")}));
    const QList<QByteArray> messages = codex->poll();
    QCOMPARE(names(messages), QStringList({"UserPromptSubmit"}));
    // The id comes from the new file's own first line, so nothing remembered about the deleted log
    // is reused.
    QCOMPARE(Json::parse(messages.first().toStdString()).at("event").at("session_id"), "s-2");
}

void AgentCodexFollowerTest::permissionQuestions()
{
    auto codex = follower();
    birth_ = now_.addSecs(1);
    const QString path = logPath();
    // Answered in the same batch: no question shown.
    write(path, lines({meta(), call("p1", "request_permissions", {{"reason", "needs the network"}}), output("p1")}));
    QCOMPARE(names(codex->poll()), QStringList({"PreToolUse:request_permissions", "PostToolUse:request_permissions"}));
    // Answered later: the question waits for the user meanwhile.
    write(path, lines({call("p2", "request_permissions")}), true);
    const QList<QByteArray> asked = codex->poll();
    // The call is still open at the end of the poll, which adds the Notification after the
    // PreToolUse. It repeats the tool's name and the session id so it can be matched on its own.
    QCOMPARE(names(asked), QStringList({"PreToolUse:request_permissions", "Notification:request_permissions"}));
    const Json pre = Json::parse(asked.first().toStdString()).at("event");
    // The call gave no reason, so a standard text stands in for one.
    QCOMPARE(pre.at("tool_input").at("description"), "Asks for a permission");
    const Json notification = Json::parse(asked.last().toStdString()).at("event");
    QCOMPARE(notification.at("notification_type"), "permission_prompt");
    QCOMPARE(notification.at("session_id"), "s-1");
    write(path, lines({output("p2")}), true);
    // The output record has no name. It is known from the call of an earlier poll, which means the
    // memory of open calls outlives a single poll.
    QCOMPARE(names(codex->poll()), QStringList({"PostToolUse:request_permissions"}));
}

void AgentCodexFollowerTest::hugeAppendsAreReadInShares()
{
    auto codex = follower();
    birth_ = now_.addSecs(1);
    const QString path = logPath();
    // A 5 MiB line that can never be read whole, then ordinary lines, then
    // 9 MiB of lines that give no events, then one that does.
    QByteArray bytes = meta() + '\n' + QByteArray(5 * 1024 * 1024, 'y') + '\n' + userMessage("after the long line") + '\n';
    // Reasoning records are valid but give no event, so they cost reading without adding to the
    // messages counted below.
    const QByteArray filler = record("response_item", {{"type", "reasoning"}, {"text", std::string(1000, 'z')}}) + '\n';
    while (bytes.size() < 14 * 1024 * 1024)
        bytes += filler;
    bytes += userMessage("the end") + '\n';
    write(path, bytes);
    QStringList seen;
    int polls = 0;
    // Stops at the second event; the limit of ten polls keeps a follower that makes no progress
    // from looping for ever.
    while (seen.size() < 2 && polls < 10) {
        seen += names(codex->poll());
        ++polls;
    }
    QCOMPARE(seen, QStringList({"UserPromptSubmit", "UserPromptSubmit"}));
    // At most 4 MiB a poll: the first share ends at the meta line, the long
    // line is stepped over, then the rest.
    QCOMPARE(polls, 5);
}

void AgentCodexFollowerTest::hugeOlderLogAndManyDayFolders()
{
    // Thousands of day folders, and a 2 GiB log (sparse) written to a minute
    // ago whose open turn lies beyond its last 2 MiB: skipped to its end
    // without reading it whole, then followed.
    for (int year = 2000; year < 2010; ++year) {
        // Ten years of 300 folders each make 3000, padded to three digits such as "007" so that
        // their names sort in order.
        for (int day = 1; day <= 300; ++day)
            QDir().mkpath(home_->path() + QStringLiteral("/.codex/sessions/%1/01/%2").arg(year).arg(day, 3, 10, QLatin1Char('0')));
    }
    const QString path = logPath(QStringLiteral("2026/03/02"));
    write(path, lines({meta(), taskStarted()}));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Growing the file this way fills the gap with zero bytes, which take no disk space on
        // file systems with sparse files.
        QVERIFY(file.resize(2LL * 1024 * 1024 * 1024));
    }
    // The line feed in front ends the run of zeros, so the call after it is a complete line of its
    // own.
    write(path, "\n" + lines({call("c1", "shell")}), true);
    birth_ = now_.addSecs(-3600);
    auto codex = follower();
    // The call at the end is readable, but the start of its turn is out of reach, so it is skipped
    // and not sent as a turn without a beginning.
    QVERIFY(codex->poll().isEmpty());
    write(path, lines({userMessage("later")}), true);
    QCOMPARE(names(codex->poll()), QStringList({"UserPromptSubmit"}));
}

// Each row is a single log line and the event it should become. The expected text lists its keys
// in alphabetical order because nlohmann's Json sorts them when it is dumped, and the comparison
// is made on text.
void AgentCodexFollowerTest::recordsToEvents_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("expected"); // the event as JSON, or empty for none
    // Id and name are the same in all these rows, so any difference in tool name or input comes
    // from the free-form text alone.
    const auto custom = [](const char* input) {
        return record("response_item", {{"type", "custom_tool_call"}, {"call_id", "k"}, {"name", "apply_patch"}, {"input", input}});
    };
    QTest::newRow("task started") << taskStarted() << QByteArray(R"({"hook_event_name":"UserPromptSubmit"})");
    // Texts are joined with a line feed and the part without a text is passed over, which gives
    // "a\nb".
    QTest::newRow("user message item")
        << record("event_msg", {{"type", "item_completed"},
                                {"item", Json{{"type", "UserMessage"},
                                              {"content", Json::array({Json{{"text", "a"}}, Json{{"x", 1}}, Json{{"text", "b"}}})}}}})
        << QByteArray(R"({"hook_event_name":"UserPromptSubmit","prompt":"a\nb"})");
    QTest::newRow("other item") << record("event_msg", {{"type", "item_completed"}, {"item", {{"type", "AgentMessage"}}}})
                                << QByteArray();
    // A message that is a number still marks a prompt, so the event is made with an empty text.
    QTest::newRow("user message without text")
        << record("event_msg", {{"type", "user_message"}, {"message", 3}})
        << QByteArray(R"({"hook_event_name":"UserPromptSubmit","prompt":""})");
    QTest::newRow("task complete") << taskComplete()
                                   << QByteArray(R"({"hook_event_name":"Stop","last_assistant_message":"All done"})");
    // The one event here that carries the record's time. It becomes a Stop marked as interrupted,
    // with no last message.
    QTest::newRow("turn aborted")
        << record("event_msg", {{"type", "turn_aborted"}}, "2026-03-02T10:00:00.123Z")
        << QByteArray(R"({"at":"2026-03-02T10:00:00.123Z","hook_event_name":"Stop","interrupted":true})");
    QTest::newRow("cmd becomes command")
        << call("c", "exec_command", {{"cmd", "ls -l"}})
        << QByteArray(R"({"hook_event_name":"PreToolUse","tool_input":{"cmd":"ls -l","command":"ls -l"},"tool_name":"exec_command","tool_use_id":"c"})");
    // Arguments that cannot be parsed give an empty input; the call itself is still reported, so
    // its later output has something to match.
    QTest::newRow("arguments not JSON")
        << record("response_item", {{"type", "function_call"}, {"call_id", "c"}, {"name", "shell"}, {"arguments", "{oops"}})
        << QByteArray(R"({"hook_event_name":"PreToolUse","tool_input":{},"tool_name":"shell","tool_use_id":"c"})");
    // 300 nested arrays are treated like broken JSON. The nesting is bounded, so a hostile or odd
    // line cannot drive the parser arbitrarily deep.
    QTest::newRow("arguments nested too deep")
        << record("response_item", {{"type", "function_call"}, {"call_id", "c"}, {"name", "shell"},
                                    {"arguments", std::string(300, '[') + std::string(300, ']')}})
        << QByteArray(R"({"hook_event_name":"PreToolUse","tool_input":{},"tool_name":"shell","tool_use_id":"c"})");
    // A patch that adds a file is reported under the name write_file, with the spaces around the
    // path removed; one that updates a file, in the next row, keeps the name apply_patch.
    QTest::newRow("patch adding a file")
        << custom("*** Begin Patch\n*** Add File:  src/new.cpp  \n+int x;\n")
        << QByteArray(R"({"hook_event_name":"PreToolUse","tool_input":{"file_path":"src/new.cpp"},"tool_name":"write_file","tool_use_id":"k"})");
    QTest::newRow("patch updating a file")
        << custom("*** Begin Patch\n*** Update File: a.txt\n@@\n")
        << QByteArray(R"({"hook_event_name":"PreToolUse","tool_input":{"file_path":"a.txt"},"tool_name":"apply_patch","tool_use_id":"k"})");
    // The command is taken out of the surrounding text and its escapes are undone, so the event
    // holds echo "hi" with plain quotes.
    QTest::newRow("command as a JSON string")
        << custom(R"(run {"cmd": "echo \"hi\""})")
        << QByteArray(R"({"hook_event_name":"PreToolUse","tool_input":{"command":"echo \"hi\""},"tool_name":"apply_patch","tool_use_id":"k"})");
    QTest::newRow("command in backticks")
        << custom("cmd: `make test`")
        << QByteArray(R"({"hook_event_name":"PreToolUse","tool_input":{"command":"make test"},"tool_name":"apply_patch","tool_use_id":"k"})");
    // The name changes to request_permissions, so the question is handled like a direct call of
    // that tool. The key reason has no quotes, so this argument is not JSON and the text has to be
    // found another way.
    QTest::newRow("tools call asking for permission")
        << custom(R"(tools.request_permissions({reason: "write outside the project"}))")
        << QByteArray(R"({"hook_event_name":"PreToolUse","tool_input":{"description":"write outside the project"},"tool_name":"request_permissions","tool_use_id":"k"})");
    QTest::newRow("tools call without a reason")
        << custom("tools.request_permissions({})")
        << QByteArray(R"({"hook_event_name":"PreToolUse","tool_input":{"description":"Asks for a permission"},"tool_name":"request_permissions","tool_use_id":"k"})");
    QTest::newRow("free text")
        << custom("just words")
        << QByteArray(R"({"hook_event_name":"PreToolUse","tool_input":{"command":"just words"},"tool_name":"apply_patch","tool_use_id":"k"})");
    // No call with this id came before, so the tool name is empty; the event is made all the same.
    QTest::newRow("output of an unseen call")
        << output("never") << QByteArray(R"({"hook_event_name":"PostToolUse","tool_name":"","tool_use_id":"never"})");
    QTest::newRow("call without a name")
        << record("response_item", {{"type", "function_call"}, {"call_id", "c"}}) << QByteArray();
    QTest::newRow("no marker") << QByteArray(R"({"type":"event_msg","payload":{"type":"token_count"}})") << QByteArray();
    // The text of a known record type is there, but the line is not JSON. The result is no event,
    // and no exception reaches the caller.
    QTest::newRow("marker but not JSON") << QByteArray(R"(garbage "task_started" garbage)") << QByteArray();
    QTest::newRow("payload not an object")
        << QByteArray(R"({"type":"event_msg","payload":"task_started","x":"_call"})") << QByteArray();
}

void AgentCodexFollowerTest::recordsToEvents()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, expected);
    // Remembers which tool belongs to which call id. It starts empty for every row, so no row can
    // lean on a call from another.
    std::map<std::string, std::string> tools;
    const std::optional<Json> event = AgentCodexFollower::event(line, tools);
    if (expected.isEmpty()) {
        QVERIFY(!event);
        return;
    }
    QVERIFY(event);
    QCOMPARE(QByteArray::fromStdString(event->dump()), expected);
}

void AgentCodexFollowerTest::sessionMeta()
{
    const auto desktop = AgentCodexFollower::parseSessionMeta(meta("d-1", "Codex Desktop"));
    QVERIFY(desktop);
    // The desktop application is recognised by its originator and gets a host that can be brought
    // forward. The command line tool below gets an empty one, since the log does not tell which
    // terminal it runs in.
    QCOMPARE(desktop->host, Json({{"appBundleID", "com.openai.codex"}, {"appName", "ChatGPT"}}));
    const auto cli = AgentCodexFollower::parseSessionMeta(meta("c-1", "codex_cli_rs"));
    QVERIFY(cli);
    QCOMPARE(cli->id, "c-1");
    QCOMPARE(cli->cwd, "/work/app");
    QCOMPARE(cli->host, Json::object());
    // An id alone is not enough: without a source the line is refused, as is a line of another
    // type that has both.
    QVERIFY(!AgentCodexFollower::parseSessionMeta(R"({"type":"session_meta","payload":{"id":"x"}})"));
    QVERIFY(!AgentCodexFollower::parseSessionMeta(R"({"type":"other","payload":{"id":"x","source":"cli"}})"));
}

void AgentCodexFollowerTest::taskDeliversOnTheMainThreadAndStopsAtOnce()
{
    birth_ = now_.addSecs(-1); // the log is there before; it is new to a follower made later
    const QString path = logPath();
    write(path, lines({meta(), taskStarted()}));
    QObject context;
    QList<QList<QByteArray>> batches;
    QThread* deliveredOn = nullptr;
    auto codex = follower();
    // Has to come before the task exists, because the task polls as soon as it starts. From then
    // on the log counts as created after the follower, so it is read from its first line.
    birth_ = now_.addSecs(1);
    {
        // The follower is handed over to the task. The closure refers to locals declared outside
        // the block, so they outlive the task that calls it.
        AgentCodexFollowerTask task(std::move(codex), sessionsFolder(), &context, [&](const QList<QByteArray>& messages) {
            deliveredOn = QThread::currentThread();
            batches.append(messages);
        }, 60'000);
        // Delivery arrives through the event loop of the context object's thread, so the test has
        // to keep that loop running while it waits.
        QTRY_COMPARE(batches.size(), 1);
        // The task is destroyed here, in the middle of a minute's wait: this
        // test would time out if that waited.
    }
    // deliveredOn starts as null, so this also fails if nothing was delivered at all.
    QCOMPARE(deliveredOn, QThread::currentThread());
    QCOMPARE(names(batches.first()), QStringList({"UserPromptSubmit"}));
}

// The task polls once at the start, then only when Codex writes: with an
// interval of a millisecond, a task that polled on a timer would have polled
// many times over by the time the write is seen.
void AgentCodexFollowerTest::taskLooksOnlyWhenCodexWrites_data()
{
    QTest::addColumn<QString>("writtenDay"); // where the new turn is written
    QTest::addColumn<bool>("newLog");

    QTest::newRow("the newest log goes on") << "2026/03/02" << false;
    QTest::newRow("a new log in a new day folder") << "2026/03/03" << true;
    QTest::newRow("an older day's log goes on") << "2026/03/01" << false;
}

void AgentCodexFollowerTest::taskLooksOnlyWhenCodexWrites()
{
    QFETCH(QString, writtenDay);
    QFETCH(bool, newLog);

    birth_ = now_.addSecs(-1); // the logs are older than the follower
    // Both logs end with a closed turn, so the first poll has nothing to replay and whatever is
    // delivered later must come from the write under test.
    write(logPath("2026/03/01"), lines({meta("s-old"), taskStarted(), taskComplete()}));
    write(logPath("2026/03/02"), lines({meta("s-new"), taskStarted(), taskComplete()}));
    auto codex = follower();
    QObject context;
    QList<QByteArray> delivered;
    AgentCodexFollowerTask task(std::move(codex), sessionsFolder(), &context,
                                [&](const QList<QByteArray>& messages) { delivered += messages; }, 1);
    // Waits for the poll at the start, which also fixes the reading positions. Writing before it
    // would make the new records part of what an older log skips.
    QTRY_COMPARE(task.polls(), 1);
    QVERIFY(delivered.isEmpty());

    // Matters for the row with a new log, which must look younger than the follower to be read
    // from its start.
    birth_ = now_.addSecs(1);
    if (newLog)
        write(logPath(writtenDay), lines({meta("s-3"), taskStarted()}));
    else
        write(logPath(writtenDay), lines({taskStarted()}), true);
    QTRY_COMPARE(names(delivered), QStringList({"UserPromptSubmit"}));
    // One poll at the start, plus up to two for the write, as a new folder and its log can be
    // noticed in separate steps. Polling every millisecond would go far beyond three.
    QVERIFY2(task.polls() <= 3, qPrintable(QString::number(task.polls())));
}

// Runs with a QCoreApplication, so the test needs no display but still has the event loop that the
// task's deliveries depend on.
QTEST_GUILESS_MAIN(AgentCodexFollowerTest)
#include "tst_agent_codex_follower.moc"
