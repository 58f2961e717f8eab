// The usage fetcher against local servers (HTTPS with a test certificate,
// and plain HTTP on the loopback address): which redirects are followed and
// where the sign-in goes, error statuses, a silent server, a bad
// certificate, a body too big, and Antigravity's POST.

#include "agents/agent_usage_fetcher.h"
#include "support/local_http_server.h"

#include <QDir>
#include <QFile>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <nlohmann/json.hpp>

#include <unistd.h>

using namespace pindle;
using namespace pindle::testing;

namespace {

// Replaces the authorities in a copy of the default configuration, so a fetcher given this one
// accepts the test certificate and no longer the system's authorities. The process-wide default
// stays as it was.
QSslConfiguration trustingTestCertificate()
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setCaCertificates({QSslCertificate(fixtureFile("localhost.crt"))});
    return configuration;
}

} // namespace

class AgentUsageFetcherTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void answers_data();
    void answers();
    void badCertificate();
    void antigravityPostArrivesOnce();

private:
    // Turns the fetcher's callback into a return value, so that tests read from top to bottom.
    std::optional<AgentUsageResponse> fetch(AgentUsageFetcher& fetcher, const AgentUsageRequest& request);
};

void AgentUsageFetcherTest::initTestCase()
{
    // Skipping in initTestCase skips all the tests of the class, as a failure here would also stop
    // them. An unreadable certificate therefore shows up at once and not as failed handshakes
    // later.
    if (!QSslSocket::supportsSsl())
        QSKIP("This Qt has no TLS backend.");
    QVERIFY(!fixtureFile("localhost.crt").isEmpty());
}

// Runs the event loop until the callback has come. The waiting macro contains a plain return,
// which does not compile in a function that returns a value, so it sits in a lambda of its own. If
// the wait runs out, the test is marked as failed and the result stays empty.
std::optional<AgentUsageResponse> AgentUsageFetcherTest::fetch(AgentUsageFetcher& fetcher, const AgentUsageRequest& request)
{
    bool finished = false;
    std::optional<AgentUsageResponse> result;
    fetcher.fetch(request, [&](std::optional<AgentUsageResponse> response) {
        // On a second call this leaves the lambda, so the first response is kept and the test
        // fails.
        QVERIFY(!finished); // once only
        finished = true;
        result = std::move(response);
    });
    // Generous: a busy machine is slow, and the wait ends as soon as it is done.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(finished, 60'000); }();
    return result;
}

void AgentUsageFetcherTest::answers_data()
{
    QTest::addColumn<QString>("path");  // what /start does
    QTest::addColumn<int>("status");    // -1: nothing
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("reached"); // paths the HTTPS server saw, in order
    QTest::addColumn<int>("stalledMilliseconds");
    // Only the silent server is meant to run into the time limits; for the
    // others they are long enough that a busy machine never reaches them.
    const int patient = 60'000;
    // Both hops go to the HTTPS server, so both paths are expected in the list.
    QTest::newRow("same host redirect is followed") << "same" << 200 << QByteArray("{\"ok\":1}") << QStringList{"/start", "/final"} << patient;
    // A refused redirect is not a missing answer: the caller gets the redirect's own status with
    // an empty body.
    QTest::newRow("other host is refused") << "other" << 307 << QByteArray() << QStringList{"/start"} << patient;
    QTest::newRow("plain http is refused") << "http" << 302 << QByteArray() << QStringList{"/start"} << patient;
    // Error statuses come through with their bodies, so the caller can tell a 401 from no answer
    // at all.
    QTest::newRow("401") << "401" << 401 << QByteArray("{}") << QStringList{"/start"} << patient;
    QTest::newRow("500") << "500" << 500 << QByteArray("oops") << QStringList{"/start"} << patient;
    QTest::newRow("silent server") << "silent" << -1 << QByteArray() << QStringList{"/start"} << 300;
    // The 2 MiB body is over the 1 MiB limit. The status is kept and the body comes back empty,
    // not cut to the limit.
    QTest::newRow("body too big") << "huge" << 200 << QByteArray() << QStringList{"/start"} << patient;
}

void AgentUsageFetcherTest::answers()
{
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QStringList, reached);
    QFETCH(int, stalledMilliseconds);

    // Anything that reaches this one is a leak: another host, or plain http.
    LocalServer elsewhere(false, [](const Received&) { return response(200, "{}"); });
    // The handler needs the server's own port for its redirect, and that is known only once the
    // server exists. It is captured by reference and set below, before the first request.
    quint16 port = 0;
    // The request's path is tested before the row's. In the "same" row, /final would otherwise be
    // redirected to itself again.
    LocalServer server(true, [&](const Received& request) -> QByteArray {
        if (request.path == "/final")
            return response(200, "{\"ok\":1}");
        if (path == "same")
            return response(302, {}, "Location: https://localhost:" + QByteArray::number(port) + "/final\r\n");
        if (path == "other")
            return response(307, {}, "Location: https://127.0.0.1:" + QByteArray::number(elsewhere.port()) + "/steal\r\n");
        if (path == "http")
            return response(302, {}, "Location: http://localhost:" + QByteArray::number(elsewhere.port()) + "/steal\r\n");
        if (path == "401")
            return response(401, "{}");
        if (path == "500")
            return response(500, "oops");
        if (path == "huge")
            return response(200, QByteArray(2 * 1024 * 1024, ' '));
        // The "silent" row ends here: empty bytes stand for sending no response.
        return {};
    });
    port = server.port();
    // The second limit is never below 2000, so the silent row runs with 300 and 2000 and meets the
    // shorter one first. The patient rows get 60000 for both.
    AgentUsageFetcher fetcher(
        AgentUsageFetcher::Limits{stalledMilliseconds, std::max(stalledMilliseconds, 2000), 1024 * 1024});
    // Has to come before the fetch, or the handshake with the local server would fail as in
    // badCertificate().
    fetcher.setSslConfiguration(trustingTestCertificate());
    AgentUsageRequest request;
    request.url = QUrl(QStringLiteral("https://localhost:%1/start").arg(port));
    request.headers = {{"Authorization", "token gho_secret"}};

    const std::optional<AgentUsageResponse> answer = fetch(fetcher, request);
    // Only the silent row has a negative status, and there the fetcher must report nothing at all.
    if (status < 0) {
        QVERIFY(!answer);
    } else {
        QVERIFY(answer);
        QCOMPARE(answer->status, status);
        QCOMPARE(answer->body, body);
    }
    QStringList paths;
    for (const Received& seen : std::as_const(server.received)) {
        paths.append(QString::fromLatin1(seen.path));
        // Checked for each request the server saw, so in the "same" row the sign-in must also
        // arrive at /final after the redirect.
        QCOMPARE(seen.headers.value("authorization"), "token gho_secret");
        QVERIFY(!seen.headers.contains("cookie"));
    }
    // Compares the whole list, so a repeated request fails the row just as a followed redirect
    // would.
    QCOMPARE(paths, reached);
    QVERIFY(elsewhere.received.isEmpty());
}

void AgentUsageFetcherTest::badCertificate()
{
    LocalServer server(true, [](const Received&) { return response(200, "{}"); });
    // The server and certificate are the same kind as in answers(); only the call to
    // setSslConfiguration() is left out.
    AgentUsageFetcher fetcher; // trusts only the system's authorities
    AgentUsageRequest request;
    request.url = QUrl(QStringLiteral("https://localhost:%1/start").arg(server.port()));
    request.headers = {{"Authorization", "token gho_secret"}};
    QVERIFY(!fetch(fetcher, request));
    // The handshake fails before any HTTP is sent, so the sign-in header never leaves the fetcher.
    QVERIFY(server.received.isEmpty());
}

void AgentUsageFetcherTest::antigravityPostArrivesOnce()
{
    // One group with one bucket, which has to become exactly one window in the reading below.
    LocalServer server(false, [](const Received&) {
        return response(200, R"({"response":{"groups":[{"buckets":[{"window":"daily","remainingFraction":0.5}]}]}})");
    });
    QTemporaryDir home;
    const QString folder = home.path() + QStringLiteral("/.gemini/antigravity/daemon");
    QDir().mkpath(folder);
    QFile daemon(folder + QStringLiteral("/hub_20260302.json"));
    QVERIFY(daemon.open(QIODevice::WriteOnly));
    // The plan takes the port and token from this file, so it must be written and closed before
    // planRemoteReading() runs. The pid is that of the test process, which also owns the listening
    // port.
    daemon.write(QByteArray::fromStdString(
        nlohmann::json{{"pid", ::getpid()}, {"httpPort", server.port()}, {"csrfToken", "csrf-123"}}.dump()));
    daemon.close();

    // This test's own server: the port's listener is this user's.
    const AgentUsage::RemotePlan plan = AgentUsage::planRemoteReading(AgentUsageProvider::antigravity, home.path());
    // A plan can be absent or hold something other than a request. Both are ruled out here because
    // std::get would throw on the wrong alternative.
    QVERIFY(plan && std::holds_alternative<AgentUsageRequest>(*plan));
    // Needs no TLS configuration, as the local server speaks plain HTTP.
    AgentUsageFetcher fetcher;
    const auto answer = fetch(fetcher, std::get<AgentUsageRequest>(*plan));
    QVERIFY(answer);
    QCOMPARE(AgentUsage::answerRemoteReading(AgentUsageProvider::antigravity, answer).reading->windows.size(), 1);
    // Exactly one arrival shows that the POST was not sent again, and it makes first() valid on
    // the next line.
    QCOMPARE(server.received.size(), 1);
    const Received& post = server.received.first();
    QCOMPARE(post.method, "POST");
    QCOMPARE(post.path, "/exa.language_server_pb.LanguageServerService/RetrieveUserQuotaSummary");
    // The token written to the daemon file has to come back as this header. Header names are
    // looked up in lower case.
    QCOMPARE(post.headers.value("x-codeium-csrf-token"), "csrf-123");
    QCOMPARE(post.headers.value("content-type"), "application/json");
    QCOMPARE(post.body, "{}");
}

QTEST_GUILESS_MAIN(AgentUsageFetcherTest)
#include "tst_agent_usage_fetcher.moc"
