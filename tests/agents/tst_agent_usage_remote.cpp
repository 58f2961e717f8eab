// The remote and local usage readers without a network: sign-in tokens,
// Copilot's two answer shapes, Antigravity's daemon files and groups, dates,
// the answers' notes, the redirect rule and the loopback listener's owner.

#include "agents/agent_usage_remote.h"
#include "platform/loopback_listener.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <nlohmann/json.hpp>

#include <unistd.h>

using namespace pindle;
using pindle::testing::writeFile;
using Json = nlohmann::json;

namespace {

// Builds a sign-in file: one key that names the host, with the token under "oauth_token" inside
// it. Rows vary only these two, so a refusal comes from the key or from the token.
QByteArray signIn(const char* key, const char* token)
{
    // dump() escapes control characters, so the token with a line break still makes valid JSON and
    // the break reaches the reader inside the parsed string.
    return QByteArray::fromStdString(Json{{key, {{"oauth_token", token}, {"user", "me"}}}}.dump());
}

// A pid that no process has: one above the kernel's highest.
constexpr qint64 deadPid = 4194304 + 1;

} // namespace

// Qt Test calls X_data() before X() and then runs X() once per row. QFETCH finds a column by its
// name, so a renamed column has to change in both slots.
class AgentUsageRemoteTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tokens_data();
    void tokens();
    void copilotRequestHeaders();
    void copilotShapes_data();
    void copilotShapes();
    void antigravityGroups();
    void dates_data();
    void dates();
    void daemonFiles();
    void answers_data();
    void answers();
    void redirects_data();
    void redirects();
    void loopbackListenerOwner();
};

// A null QByteArray() means that the file doesn't exist, not that it is empty; tokens() tells the
// two apart with isNull().
void AgentUsageRemoteTest::tokens_data()
{
    QTest::addColumn<QByteArray>("apps");
    QTest::addColumn<QByteArray>("hosts");
    QTest::addColumn<QString>("token"); // empty: none
    QTest::newRow("apps.json with an app id") << signIn("github.com:Iv1.b507", "gho_abc-1.2") << QByteArray() << "gho_abc-1.2";
    QTest::newRow("bare host in hosts.json") << QByteArray() << signIn("github.com", "ghu_x") << "ghu_x";
    // A token refused in apps.json doesn't end the search: hosts.json is read next.
    QTest::newRow("space in the token: hosts.json tried")
        << signIn("github.com:app", "gho bad") << signIn("github.com", "ghu_good") << "ghu_good";
    QTest::newRow("line break in the token") << signIn("github.com", "gho\nbad") << QByteArray() << "";
    // Both keys start with the characters "github.com", the second because "github.company" does
    // too. A plain prefix test would take the token of another server.
    QTest::newRow("another host that begins like it")
        << signIn("github.com.example.net", "gho_enterprise") << signIn("github.company.example:app", "gho_e2") << "";
    QTest::newRow("not JSON, then an array") << QByteArray("{oops") << QByteArray("[1,2]") << "";
    QTest::newRow("token of the wrong type")
        << QByteArray(R"({"github.com":{"oauth_token":42}})") << QByteArray() << "";
}

void AgentUsageRemoteTest::tokens()
{
    QFETCH(QByteArray, apps);
    QFETCH(QByteArray, hosts);
    QFETCH(QString, token);
    QTemporaryDir home;
    if (!apps.isNull())
        writeFile(home.path() + QStringLiteral("/.config/github-copilot/apps.json"), apps);
    if (!hosts.isNull())
        writeFile(home.path() + QStringLiteral("/.config/github-copilot/hosts.json"), hosts);
    QCOMPARE(AgentUsage::copilotToken(home.path()).value_or(QString()), token);
}

void AgentUsageRemoteTest::copilotRequestHeaders()
{
    const AgentUsageRequest request = AgentUsage::copilotRequest(QStringLiteral("gho_1"));
    QCOMPARE(request.method, "GET");
    QCOMPARE(request.url, QUrl(QStringLiteral("https://api.github.com/copilot_internal/user")));
    // The extra parentheses keep the macro from splitting the braced list at its commas. Lists
    // compare in order, so a header added, dropped or moved fails here.
    QCOMPARE(request.headers, (QList<QPair<QByteArray, QByteArray>>{{"Authorization", "token gho_1"},
                                                                     {"Accept", "application/json"},
                                                                     {"X-GitHub-Api-Version", "2025-04-01"}}));
}

// One form of answer gives the percentage left directly; the other gives a count left, to be
// divided by the same key in monthly_quotas. The expected numbers are the share used.
void AgentUsageRemoteTest::copilotShapes_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("titles"); // "label used%"; empty: no reading
    // Used is 100 minus what remains: 100 - 90.5 = 9.5 and 100 - 25 = 75. Completions are
    // unlimited and give no window although their percentage is 0. Premium is expected first,
    // unlike in the JSON.
    QTest::newRow("snapshots")
        << QByteArray(R"({"quota_reset_date_utc":"2026-04-01T00:00:00.000Z","quota_snapshots":{
             "chat":{"percent_remaining":25,"unlimited":false},"completions":{"unlimited":true,"percent_remaining":0},
             "premium_interactions":{"percent_remaining":90.5}}})")
        << QStringList{"Premium 9.5", "Chat 75"};
    QTest::newRow("all unlimited") << QByteArray(R"({"quota_snapshots":{"chat":{"unlimited":true}}})") << QStringList{};
    // The quota_snapshots key decides the form even when it is empty. Falling back to the limited
    // quotas would give Chat 50, from 5 left of 10.
    QTest::newRow("snapshots win over limited quotas")
        << QByteArray(R"({"quota_snapshots":{},"limited_user_quotas":{"chat":5},"monthly_quotas":{"chat":10}})")
        << QStringList{};
    // Completions have 500 of 2000 left, which is 25 %, so 75 % is used. Chat's monthly quota is
    // 0, which nothing can be divided by, and it is left out.
    QTest::newRow("limited quotas")
        << QByteArray(R"({"limited_user_reset_date":"2026-04-01","limited_user_quotas":{"chat":0,"completions":500},
             "monthly_quotas":{"chat":0,"completions":2000}})")
        << QStringList{"Code 75"};
    QTest::newRow("not JSON") << QByteArray("<html>") << QStringList{};
    QTest::newRow("huge") << QByteArray(2 * 1024 * 1024, ' ') << QStringList{};
}

void AgentUsageRemoteTest::copilotShapes()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, titles);
    const auto reading = AgentUsage::copilotReading(body);
    if (titles.isEmpty()) {
        QVERIFY(!reading);
        return;
    }
    QVERIFY(reading);
    QStringList got;
    for (const AgentUsageWindow& window : reading->windows) {
        // A month is counted as 30 days in both forms: 30 × 24 × 60 = 43200 minutes.
        QCOMPARE(window.minutes, 43200);
        // QVERIFY leaves the slot when it fails, so the next line never dereferences an empty
        // resetsAt.
        QVERIFY(window.resetsAt);
        QCOMPARE(window.resetsAt->date(), QDate(2026, 4, 1));
        got.append(window.title() + u' ' + QString::number(window.usedPercent));
    }
    QCOMPARE(got, titles);
}

void AgentUsageRemoteTest::antigravityGroups()
{
    const QByteArray two = R"({"response":{"groups":[
        {"displayName":"Gemini","buckets":[{"window":"weekly","remainingFraction":0.25,"resetTime":1772442000000},
                                           {"window":"daily","remainingFraction":1}]},
        {"displayName":"Claude","buckets":[{"window":"yearly","remainingFraction":0.5},{"window":"hourly","remainingFraction":0.5}]}]}})";
    auto reading = AgentUsage::antigravityReading(two);
    QVERIFY(reading);
    QStringList got;
    for (const AgentUsageWindow& window : reading->windows)
        got.append(QStringLiteral("%1 %2 %3").arg(window.title()).arg(window.minutes).arg(window.usedPercent));
    // The shortest window comes first: 60, 1440 (24 × 60) and 10080 (7 × 1440) minutes, although
    // the answer starts with Gemini's week. The yearly bucket is dropped without taking its hourly
    // neighbour along.
    QCOMPARE(got, QStringList({"Claude 60 50", "Gemini 1440 0", "Gemini 10080 75"}));
    QCOMPARE(reading->windows[2].resetsAt, QDateTime::fromMSecsSinceEpoch(1772442000000, Qt::UTC));

    // A single group is titled by the length of its window, not by its name as above.
    const QByteArray one = R"({"response":{"groups":[{"displayName":"Gemini","buckets":[{"window":"monthly","remainingFraction":0.9}]}]}})";
    reading = AgentUsage::antigravityReading(one);
    QVERIFY(reading);
    QCOMPARE(reading->windows[0].title(), "Month");
    // Values of the wrong type have to end as no reading; the JSON library throws when a number is
    // looked into like an object.
    QVERIFY(!AgentUsage::antigravityReading(R"({"response":{"groups":[1]}})"));
    QVERIFY(!AgentUsage::antigravityReading(R"({"response":{"groups":[{"buckets":"x"}]}})"));
}

void AgentUsageRemoteTest::dates_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QDateTime>("date");
    const QDateTime midnight(QDate(2026, 4, 1), QTime(0, 0), Qt::UTC);
    QTest::newRow("fractional seconds") << QByteArray(R"("2026-04-01T10:20:30.250Z")")
                                        << QDateTime(QDate(2026, 4, 1), QTime(10, 20, 30, 250), Qt::UTC);
    QTest::newRow("whole seconds, offset") << QByteArray(R"("2026-04-01T12:00:00+02:00")")
                                           << QDateTime(QDate(2026, 4, 1), QTime(10, 0), Qt::UTC);
    // An offset behind UTC is added: 23:30 + 1:30 = 25:00, which is 01:00 on the next day, and
    // half a second is 500 milliseconds.
    QTest::newRow("offset behind") << QByteArray(R"("2026-03-31T23:30:00.5-01:30")")
                                   << QDateTime(QDate(2026, 4, 1), QTime(1, 0, 0, 500), Qt::UTC);
    QTest::newRow("bare date") << QByteArray(R"("2026-04-01")") << midnight;
    // A time without a zone is no internet date: only its day is taken.
    QTest::newRow("no zone") << QByteArray(R"("2026-04-01T10:20:30")") << midnight;
    // Rounded as a time this would land on 2 April; taken as a day it stays 1 April.
    QTest::newRow("no zone, fractional seconds") << QByteArray(R"("2026-04-01T23:59:59.999")") << midnight;
    QTest::newRow("no seconds") << QByteArray(R"("2026-04-01T10:20Z")") << midnight;
    QTest::newRow("date with junk after") << QByteArray(R"("2026-04-01 sometime")") << midnight;
    // A bare number counts milliseconds since 1970: 1775001600 seconds is 1 April 2026, 00:00 UTC.
    QTest::newRow("milliseconds") << QByteArray("1775001600000") << midnight;
    QTest::newRow("not a date") << QByteArray(R"("soon")") << QDateTime();
    QTest::newRow("object") << QByteArray("{}") << QDateTime();
}

void AgentUsageRemoteTest::dates()
{
    QFETCH(QByteArray, json);
    QFETCH(QDateTime, date);
    const Json value = Json::parse(json.toStdString());
    QCOMPARE(AgentUsage::parseDate(&value).value_or(QDateTime()), date);
}

// Goes through three states of one home folder, in this order: no daemon folder gives no plan, an
// empty one gives a note at once, and a usable file gives a request.
void AgentUsageRemoteTest::daemonFiles()
{
    QTemporaryDir home;
    const QString folder = home.path() + QStringLiteral("/.gemini/antigravity/daemon/");
    AgentUsageHosts hosts;
    // The test opens none of the ports below, so the owner check would refuse even the good file.
    hosts.checkListenerOwner = false;
    const auto daemon = [](qint64 pid, qint64 port, const char* token) {
        return QByteArray::fromStdString(Json{{"pid", pid}, {"httpPort", port}, {"csrfToken", token}}.dump());
    };
    // The test's own process is alive for as long as the test runs, so files with this pid can't
    // be refused for a dead daemon.
    const qint64 self = ::getpid();
    QCOMPARE(AgentUsage::planRemoteReading(AgentUsageProvider::antigravity, home.path(), hosts), std::nullopt);
    QDir().mkpath(folder);
    auto plan = AgentUsage::planRemoteReading(AgentUsageProvider::antigravity, home.path(), hosts);
    QVERIFY(plan && std::holds_alternative<AgentUsageAnswer>(*plan));
    QCOMPARE(std::get<AgentUsageAnswer>(*plan).note, "Open the Antigravity app to see its usage");

    // The one good file. Those after it are each wrong in one respect, and port 4100 in the URL
    // below shows that this one was picked.
    writeFile(folder + "hub_1.json", daemon(self, 4100, "older-token"));
    writeFile(folder + "hub_2.json", daemon(deadPid, 4200, "dead"));
    writeFile(folder + "hub_3.json", daemon(self, 0, "port0"));
    // A port has to fit 1 to 65535. Cut to 16 bits, 70000 would turn into 4464 and look valid.
    writeFile(folder + "hub_4.json", daemon(self, 70000, "port70000"));
    writeFile(folder + "hub_5.json", daemon(self, 4500, "has space"));
    writeFile(folder + "hub_6.json", "not json");
    // The contents are good here and in the .txt file below; both are passed over for their names,
    // which lack the hub_ start or the .json end.
    writeFile(folder + "other_9.json", daemon(self, 4900, "other"));
    writeFile(folder + "hub_7.txt", daemon(self, 4700, "txt"));
    const auto request = AgentUsage::antigravityRequest(home.path(), hosts);
    QVERIFY(request);
    QCOMPARE(request->method, "POST");
    QCOMPARE(request->url,
             QUrl(QStringLiteral("http://127.0.0.1:4100/exa.language_server_pb.LanguageServerService/RetrieveUserQuotaSummary")));
    QCOMPARE(request->headers, (QList<QPair<QByteArray, QByteArray>>{{"Content-Type", "application/json"},
                                                                     {"x-codeium-csrf-token", "older-token"}}));
    QCOMPARE(request->body, "{}");
    // With the owner check on, a port nobody of ours listens on is refused.
    QVERIFY(!AgentUsage::antigravityRequest(home.path(), AgentUsageHosts{}));
}

// The status is judged before the body: the 401 row and Antigravity's 500 row carry bodies that
// would give a reading, and still end in a note.
void AgentUsageRemoteTest::answers_data()
{
    QTest::addColumn<AgentUsageProvider>("provider");
    QTest::addColumn<int>("status"); // -1: no response
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("note"); // empty: a reading
    const QByteArray copilotBody = R"({"quota_snapshots":{"chat":{"percent_remaining":50}}})";
    const QByteArray antigravityBody = R"({"response":{"groups":[{"buckets":[{"window":"daily","remainingFraction":0.5}]}]}})";
    QTest::newRow("copilot unreachable") << AgentUsageProvider::copilot << -1 << QByteArray() << "Couldn't reach Copilot";
    QTest::newRow("copilot reading") << AgentUsageProvider::copilot << 200 << copilotBody << "";
    QTest::newRow("copilot not understood") << AgentUsageProvider::copilot << 200 << QByteArray("[]") << "Copilot's answer wasn't understood";
    QTest::newRow("copilot 401") << AgentUsageProvider::copilot << 401 << copilotBody << "Copilot's sign-in has expired";
    QTest::newRow("copilot 403") << AgentUsageProvider::copilot << 403 << QByteArray() << "Copilot's sign-in has expired";
    QTest::newRow("copilot 500") << AgentUsageProvider::copilot << 500 << QByteArray() << "Copilot answered 500";
    QTest::newRow("copilot redirect refused") << AgentUsageProvider::copilot << 307 << QByteArray() << "Copilot answered 307";
    QTest::newRow("antigravity silent") << AgentUsageProvider::antigravity << -1 << QByteArray() << "Antigravity didn't answer";
    QTest::newRow("antigravity 500") << AgentUsageProvider::antigravity << 500 << antigravityBody << "Antigravity didn't answer";
    QTest::newRow("antigravity reading") << AgentUsageProvider::antigravity << 200 << antigravityBody << "";
    QTest::newRow("antigravity garbage") << AgentUsageProvider::antigravity << 200 << QByteArray("{}")
                                         << "Antigravity's answer wasn't understood";
}

void AgentUsageRemoteTest::answers()
{
    QFETCH(AgentUsageProvider, provider);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, note);
    std::optional<AgentUsageResponse> response;
    if (status >= 0)
        response = AgentUsageResponse{status, body};
    const AgentUsageAnswer answer = AgentUsage::answerRemoteReading(provider, response);
    // A row expects either a reading or a note, and checks that the other one is absent.
    if (note.isEmpty()) {
        QVERIFY(answer.reading);
        QVERIFY(!answer.note);
    } else {
        QVERIFY(!answer.reading);
        QCOMPARE(answer.note, note);
    }
}

// Targets are judged against the one request address in redirects(). The scheme and the host
// count, while the path and the port may differ.
void AgentUsageRemoteTest::redirects_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("same host, other path") << "https://api.github.com/v2/user" << true;
    QTest::newRow("same host, other port") << "https://api.github.com:8443/x" << true;
    QTest::newRow("www form") << "https://www.api.github.com/x" << true;
    QTest::newRow("plain http") << "http://api.github.com/x" << false;
    QTest::newRow("other host") << "https://evil.example/x" << false;
    // Starts with the right host but lies in another domain, so the whole host has to match and
    // not only its beginning.
    QTest::newRow("host with a suffix") << "https://api.github.com.evil.example/x" << false;
    QTest::newRow("parent domain") << "https://github.com/x" << false;
}

void AgentUsageRemoteTest::redirects()
{
    QFETCH(QString, target);
    QFETCH(bool, allowed);
    QCOMPARE(AgentUsage::isRedirectAllowed(QUrl(QStringLiteral("https://api.github.com/copilot_internal/user")), QUrl(target)),
             allowed);
}

// A temporary folder takes the place of /proc. Its tables hold addresses and ports in hex, the
// address bytes reversed, so 0100007F is 127.0.0.1. State 0A is listening, 01 an established
// connection.
void AgentUsageRemoteTest::loopbackListenerOwner()
{
    QTemporaryDir proc;
    const QByteArray header = "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n";
    // 0x1004 = 4100 on 127.0.0.1 by uid 1000; 0x1068 = 4200 on every address
    // by uid 1001; 0x10CC = 4300 on 127.0.0.1 connected (not listening).
    writeFile(proc.path() + "/net/tcp",
              header + "   0: 0100007F:1004 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 1 1\n"
                       "   1: 00000000:1068 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1001        0 2 1\n"
                       "   2: 0100007F:10CC 0100007F:9999 01 00000000:00000000 00:00000000 00000000  1000        0 3 1\n");
    // 4400 on :: by uid 1000; 4100 also on ::1 by uid 1001 (does not take 127.0.0.1).
    writeFile(proc.path() + "/net/tcp6",
              header + "   0: 00000000000000000000000000000000:1130 00000000000000000000000000000000:0000 0A 00000000:00000000 00:00000000 00000000  1000 0 4 1\n"
                       "   1: 00000000000000000000000001000000:1004 00000000000000000000000000000000:0000 0A 00000000:00000000 00:00000000 00000000  1001 0 5 1\n");
    // The listener of uid 1001 on ::1 has the same port but must not spoil this answer, nor count
    // for uid 1001 in the next line.
    QVERIFY(isLoopbackPortListenedByUser(4100, 1000, proc.path()));
    QVERIFY(!isLoopbackPortListenedByUser(4100, 1001, proc.path()));
    QVERIFY(!isLoopbackPortListenedByUser(4200, 1000, proc.path()));
    QVERIFY(!isLoopbackPortListenedByUser(4300, 1000, proc.path()));
    // Port 4400 is only in the IPv6 table. A socket on :: can take IPv4 connections as well, so it
    // counts for 127.0.0.1.
    QVERIFY(isLoopbackPortListenedByUser(4400, 1000, proc.path()));
    QVERIFY(!isLoopbackPortListenedByUser(4500, 1000, proc.path()));
    // Without tables to read the answer is no: an owner that can't be found out is treated as
    // somebody else.
    QVERIFY(!isLoopbackPortListenedByUser(4100, 1000, proc.path() + "/none"));
}

QTEST_GUILESS_MAIN(AgentUsageRemoteTest)
#include "tst_agent_usage_remote.moc"
