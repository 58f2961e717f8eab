// The agent centre's usage bookkeeping: the switch and the status line,
// usage lines, the refresh step with its Codex reading and found providers,
// remote asks at most every 300 s and their notes, and a first run with
// usage on in settings.json asking a local Antigravity server.

#include "agents/agent_center.h"
#include "agents/agent_usage_fetcher.h"
#include "platform/user_defaults.h"
#include "support/fake_scheduler.h"
#include "support/local_http_server.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <nlohmann/json.hpp>

#include <unistd.h>

using namespace pindle;
using namespace pindle::testing;
using namespace std::chrono_literals;
using Json = nlohmann::json;

namespace {

// The default answer of the fake remote. The "chat" key is what later shows up as the window title
// "Chat".
const QByteArray copilotAnswer = R"({"quota_snapshots":{"chat":{"percent_remaining":40}}})";

} // namespace

// The centre is not built in init() but on the first call of center(), so a test can lay out its
// home folder first. Work the centre does on its worker is awaited with QTRY macros, which run the
// event loop until the value appears.
class AgentCenterUsageTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void switchingWithoutClaude();
    void switchingWithClaudeWritesTheStatusLine();
    void usageLines();
    void refreshStep();
    void remoteAsksAtMostEvery300Seconds();
    void noteKeepsTheEarlierReading();
    void firstRunAsksTheLocalServer();
    void followerStartsAndStops();

private:
    AgentCenter& center();

    // A throw-away home in which tests write the files the centre looks for; the folder is deleted
    // with the object, so it must outlive center_, which is declared after it.
    std::unique_ptr<QTemporaryDir> home_;
    std::unique_ptr<InMemoryDefaults> defaults_;
    std::unique_ptr<FakeScheduler> scheduler_;
    std::unique_ptr<AgentCenter> center_;
    QList<AgentUsageRequest> fetched_;
    // What the next fetch answers. A test changes it before the ask it is meant for.
    std::optional<AgentUsageResponse> answer_;
    QList<bool> statusLines_;
    // Counts the refreshed signals, which the tests wait for before they look at results from the
    // worker.
    int refreshes_ = 0;
};

void AgentCenterUsageTest::init()
{
    home_ = std::make_unique<QTemporaryDir>();
    defaults_ = std::make_unique<InMemoryDefaults>();
    scheduler_ = std::make_unique<FakeScheduler>();
    fetched_.clear();
    statusLines_.clear();
    refreshes_ = 0;
    answer_ = AgentUsageResponse{200, copilotAnswer};
}

void AgentCenterUsageTest::cleanup()
{
    // Ends the centre while its home, defaults and scheduler still exist; init() replaces those
    // three without touching center_.
    center_.reset();
}

// Builds the centre on first use and returns the same one after that. Whatever the centre reads
// while it is being built must be on disk before a test's first call.
AgentCenter& AgentCenterUsageTest::center()
{
    if (!center_) {
        center_ = std::make_unique<AgentCenter>(nullptr, home_->path(), QString(), QString(), *defaults_, *scheduler_);
        center_->fetch = [this](const AgentUsageRequest& request, std::function<void(std::optional<AgentUsageResponse>)> done) {
            fetched_.append(request);
            // The answer is delivered inside the fetch call itself, with answer_ as it is at that
            // moment; no network and no delay is involved.
            done(answer_);
        };
        center_->writeStatusLine = [this](bool on) {
            statusLines_.append(on);
            // A default Outcome stands for success; a test that needs a failure puts its own
            // closure in place.
            return AgentHookInstaller::Outcome();
        };
        // Answers that the status line is ours, so the note about another status line stays away
        // unless a test says otherwise.
        center_->claudeHasOurStatusLine = [] { return true; };
        // With this as the context object, the count is raised on the test's own thread even if
        // the signal comes from another.
        connect(center_.get(), &AgentCenter::refreshed, this, [this] { ++refreshes_; });
    }
    return *center_;
}

void AgentCenterUsageTest::switchingWithoutClaude()
{
    center().setUsageOn(true);
    QVERIFY(center().usageOn());
    QCOMPARE(defaults_->boolValue(AgentCenter::usageOnKey), true);
    QTRY_COMPARE(refreshes_, 1);
    // The home has no .claude folder, so the refresh runs but no status line is written. Read
    // after the refresh, since the write would have come before it.
    QVERIFY(statusLines_.isEmpty());
}

void AgentCenterUsageTest::switchingWithClaudeWritesTheStatusLine()
{
    // The bare folder is enough for Claude to count as present.
    QDir().mkpath(home_->path() + "/.claude");
    center().setUsageOn(true);
    // Written on the worker, before the refresh that follows.
    QTRY_COMPARE(refreshes_, 1);
    QCOMPARE(statusLines_, QList<bool>{true});
    // The replacement still records the call, then reports a settings file that cannot be parsed.
    // The list shows that the removal was tried and the note tells the user why it had no effect.
    center().writeStatusLine = [this](bool on) {
        statusLines_.append(on);
        return AgentHookInstaller::Outcome(AgentHookInstaller::Error{AgentHookInstaller::Failure::invalidFile, {}});
    };
    center().setUsageOn(false);
    QTRY_COMPARE(refreshes_, 2);
    QCOMPARE(statusLines_, (QList<bool>{true, false}));
    QCOMPARE(center().note(), "settings.json isn't valid JSON, so Pindle left it untouched.");
}

void AgentCenterUsageTest::usageLines()
{
    const Json limits{{"five_hour", {{"used_percentage", 30}}}};
    center().applyUsageLine(AgentKind::claude, limits);
    QVERIFY(center().usage().isEmpty()); // usage is off
    center().setUsageOn(true);
    // Limits that arrive under the Codex kind are not taken as usage lines, even with usage on;
    // the refresh test shows its figures coming from the log.
    center().applyUsageLine(AgentKind::codex, limits);
    QVERIFY(center().usage().isEmpty());
    center().applyUsageLine(AgentKind::claude, limits);
    QCOMPARE(center().usage().value(AgentUsageProvider::claude).windows.first().usedPercent, 30.0);
    // A window that is no object gives no reading, and the earlier one of 30 percent is kept
    // rather than wiped by a bad line.
    center().applyUsageLine(AgentKind::claude, Json{{"five_hour", "?"}});
    QCOMPARE(center().usage().value(AgentUsageProvider::claude).windows.size(), 1);
    // Switching off empties the readings as well, so old figures cannot show up when it is turned
    // on again.
    center().setUsageOn(false);
    QVERIFY(center().usage().isEmpty());
}

// refreshUsage is called with two flags, and the results show their meaning: the first says
// whether Claude was found, the second whether Codex was. Antigravity is found through its folder
// in the home.
void AgentCenterUsageTest::refreshStep()
{
    const QString log = home_->path() + "/.codex/sessions/2026/03/02/rollout.jsonl";
    writeFile(log, R"({"payload":{"rate_limits":{"primary":{"used_percent":20,"window_minutes":300}}}})" "\n");
    QDir().mkpath(home_->path() + "/.claude");
    QDir().mkpath(home_->path() + "/.gemini/antigravity/daemon");
    center().setUsageOn(true);
    // Replaced after switching on, so the refresh below finds a foreign status line and leaves the
    // note.
    center().claudeHasOurStatusLine = [] { return false; };
    center().refreshUsage(true, true);
    QCOMPARE(center().usage().value(AgentUsageProvider::codex).windows.first().usedPercent, 20.0);
    QCOMPARE(center().usageNotes().value(AgentUsageProvider::claude), "Another status line took ours: turn usage off and on");
    QCOMPARE(center().usageFound(), (QSet<AgentUsageProvider>{AgentUsageProvider::claude, AgentUsageProvider::codex,
                                                              AgentUsageProvider::antigravity}));
    // The log loses its limits: the earlier reading stays. Codex not found:
    // not read at all.
    writeFile(log, "{}\n");
    center().refreshUsage(false, true);
    QCOMPARE(center().usage().value(AgentUsageProvider::codex).windows.first().usedPercent, 20.0);
    // With the first flag false the note goes away too, though the closure still answers false.
    QVERIFY(!center().usageNotes().contains(AgentUsageProvider::claude));
    // Written so that a wrong read would show: if the log were read despite the false flag, 70
    // would replace 20.
    writeFile(log, R"({"payload":{"rate_limits":{"primary":{"used_percent":70,"window_minutes":300}}}})" "\n");
    center().refreshUsage(false, false);
    QCOMPARE(center().usage().value(AgentUsageProvider::codex).windows.first().usedPercent, 20.0);
}

void AgentCenterUsageTest::remoteAsksAtMostEvery300Seconds()
{
    writeFile(home_->path() + "/.config/github-copilot/apps.json", R"({"github.com:app":{"oauth_token":"gho_1"}})");
    center().setUsageOn(true);
    center().refreshUsage(false, false);
    QTRY_COMPARE(fetched_.size(), 1);
    QCOMPARE(fetched_.first().headers.first().second, "token gho_1");
    QTRY_COMPARE(center().usage().value(AgentUsageProvider::copilot).windows.first().title(), "Chat");
    // The limit is tried on both sides: 10 s and then 290 s make exactly 300 s after the first
    // ask, which is still too early, and one second more, 301 s, lets the next ask through.
    scheduler_->advance(10s);
    center().refreshUsage(false, false);
    scheduler_->advance(290s);
    center().refreshUsage(false, false);
    // Gives a wrong request time to arrive. A QTRY_COMPARE for 1 would pass at once and prove
    // nothing.
    QTest::qWait(50);
    QCOMPARE(fetched_.size(), 1);
    scheduler_->advance(1s);
    center().refreshUsage(false, false);
    QTRY_COMPARE(fetched_.size(), 2);
    // Off and on again: asked at the next refresh.
    center().setUsageOn(false);
    center().setUsageOn(true);
    center().refreshUsage(false, false);
    QTRY_COMPARE(fetched_.size(), 3);
}

void AgentCenterUsageTest::noteKeepsTheEarlierReading()
{
    writeFile(home_->path() + "/.config/github-copilot/hosts.json", R"({"github.com":{"oauth_token":"gho_1"}})");
    center().setUsageOn(true); // its refresh asks the remote providers
    QTRY_VERIFY(center().usage().contains(AgentUsageProvider::copilot));
    answer_ = AgentUsageResponse{401, {}};
    // Called directly, an ask is not held back by the 300 s: the scheduler has not advanced since
    // the one made on switching on.
    center().askRemoteUsage();
    QTRY_COMPARE(center().usageNotes().value(AgentUsageProvider::copilot), "Copilot's sign-in has expired");
    // The note stands beside the reading from the first answer instead of replacing it.
    QVERIFY(center().usage().contains(AgentUsageProvider::copilot));
    // Without a usable token: the sign-in note, and no request.
    writeFile(home_->path() + "/.config/github-copilot/hosts.json", R"({"github.com":{"oauth_token":"has space"}})");
    center().askRemoteUsage();
    QTRY_COMPARE(center().usageNotes().value(AgentUsageProvider::copilot), "Sign in to Copilot to see its usage");
    // The first ask and the one answered with 401. The token with a space in it was turned down
    // before a request was made.
    QCOMPARE(fetched_.size(), 2);
}

void AgentCenterUsageTest::firstRunAsksTheLocalServer()
{
    // A new user: usage reading on in settings.json, Antigravity's daemon file
    // naming a local server that answers with a redirect to another host.
    LocalServer elsewhere(false, [](const Received&) { return response(200, "{}"); });
    LocalServer server(false, [&](const Received&) {
        // A 307 keeps the method and the body, so a client that followed it would repeat its POST,
        // token header and all, at the second server.
        return response(307, {}, "Location: http://localhost:" + QByteArray::number(elsewhere.port()) + "/\r\n");
    });
    writeFile(home_->path() + "/.gemini/antigravity/daemon/hub_1.json",
              QByteArray::fromStdString(Json{{"pid", ::getpid()}, {"httpPort", server.port()}, {"csrfToken", "tok-1"}}.dump()));
    const QString settings = home_->path() + "/.config/Pindle/settings.json";
    writeFile(settings, R"({"agentUsageOn": true})");
    JsonFileDefaults defaults(settings);
    // A local centre, with real file defaults and none of the closures replaced, so a real request
    // goes out. The member center_ is never built in this test.
    AgentCenter center(nullptr, home_->path(), QString(), QString(), defaults, *scheduler_);
    QVERIFY(center.usageOn());
    center.refreshUsage(false, false);
    // The redirect counts as no answer. Once this note is there the exchange is over, so the
    // checks on both servers below are final.
    QTRY_COMPARE(center.usageNotes().value(AgentUsageProvider::antigravity), "Antigravity didn't answer");
    QCOMPARE(server.received.size(), 1);
    const Received& post = server.received.first();
    QCOMPARE(post.method, "POST");
    QCOMPARE(post.path, "/exa.language_server_pb.LanguageServerService/RetrieveUserQuotaSummary");
    QCOMPARE(post.headers.value("x-codeium-csrf-token"), "tok-1");
    QCOMPARE(post.body, "{}");
    QVERIFY(elsewhere.received.isEmpty());
}

void AgentCenterUsageTest::followerStartsAndStops()
{
    QList<QByteArray> delivered;
    // The closure refers to a local list, so the follower has to be stopped before the function
    // returns; center_ itself lives on until cleanup().
    center().deliverCodexMessage = [&](const QByteArray& message) { delivered.append(message); };
    center().refreshFollower(true);
    QVERIFY(center().isFollowingCodex());
    // A log that appears after the follower began is read from its start.
    QTest::qWait(20);
    writeFile(home_->path() + "/.codex/sessions/2026/03/02/rollout.jsonl",
              R"({"type":"session_meta","payload":{"id":"s","source":"cli"}})" "\n"
              R"({"type":"event_msg","payload":{"type":"task_started"}})" "\n");
    // Two lines give one message: the session_meta line describes the session and makes no event
    // of its own.
    QTRY_COMPARE_WITH_TIMEOUT(delivered.size(), 1, 5000);
    center().refreshFollower(false);
    QVERIFY(!center().isFollowingCodex());
}

QTEST_GUILESS_MAIN(AgentCenterUsageTest)
#include "tst_agent_center_usage.moc"
