// Usage readings: window titles, the lowest share left, Claude Code's status
// line limits and Codex's limits from the newest session logs.

#include "agents/agent_usage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <nlohmann/json.hpp>

using namespace pindle;
using Json = nlohmann::json;

namespace {

// Leaves the last field empty, so title() has to work from the minutes. Without a third argument
// the window has no reset time, and its used share then counts as read.
AgentUsageWindow window(int minutes, double used, std::optional<QDateTime> resets = {})
{
    return AgentUsageWindow{minutes, used, resets, std::nullopt};
}

// Gives one compact JSON line without a line break, so callers add '\n' where a log line should
// end. Only the primary window gets a reset time. The minutes of both are free, which lets a test
// put the longer window first.
QByteArray rateLimitLine(int primaryMinutes, double primaryUsed, int secondaryMinutes, double secondaryUsed)
{
    return QByteArray::fromStdString(
        Json{{"type", "event_msg"},
             {"payload",
              {{"type", "token_count"},
               {"rate_limits",
                {{"primary", {{"used_percent", primaryUsed}, {"window_minutes", primaryMinutes}, {"resets_at", 1772442000}}},
                 {"secondary", {{"used_percent", secondaryUsed}, {"window_minutes", secondaryMinutes}}}}}}}}
            .dump());
}

} // namespace

class AgentUsageTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void titles_data();
    void titles();
    void lowestRemaining();
    void claudeReading();
    void codexTail_data();
    void codexTail();
    void codexNewestLogsFirst();
    void fileTail();
    void sorting();
};

// The rows sit on both sides of each change of unit. 1439 minutes are 23.98 hours and are cut to
// 23, while 59 is raised to 1 rather than shown as 0. 40319 minutes are still 27 whole days; one
// more makes 28 days and the title becomes "Month". 10080 is exactly seven days and has its own
// word, but 20160 is counted in days.
void AgentUsageTest::titles_data()
{
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QString>("title");
    QTest::newRow("59") << 59 << "1 h";
    QTest::newRow("300") << 300 << "5 h";
    QTest::newRow("1439") << 1439 << "23 h";
    QTest::newRow("1440") << 1440 << "1 days";
    QTest::newRow("10080") << 10080 << "Week";
    QTest::newRow("20160") << 20160 << "14 days";
    QTest::newRow("40319") << 40319 << "27 days";
    QTest::newRow("40320") << 40320 << "Month";
    QTest::newRow("43200") << 43200 << "Month";
}

void AgentUsageTest::titles()
{
    QFETCH(int, minutes);
    QFETCH(QString, title);
    QCOMPARE(window(minutes, 0).title(), title);
    // A label replaces the title worked out from the minutes.
    AgentUsageWindow labelled = window(minutes, 0);
    labelled.label = QStringLiteral("Chat");
    QCOMPARE(labelled.title(), "Chat");
}

void AgentUsageTest::lowestRemaining()
{
    // A fixed time keeps the reset checks below independent of the clock.
    const QDateTime now(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
    // Shares of 30 and 80 used leave 70 and 20, and the smaller counts. The extra parentheses keep
    // the commas inside the braces from splitting the macro's arguments.
    QCOMPARE((AgentUsageReading{{window(300, 30), window(10080, 80)}}.lowestRemaining(now)), 20.0);
    // 120 used would leave -20 and -20 used would leave 120; both are held within 0 to 100.
    QCOMPARE((AgentUsageReading{{window(300, 120)}}.lowestRemaining(now)), 0.0);
    QCOMPARE((AgentUsageReading{{window(300, -20)}}.lowestRemaining(now)), 100.0);
    // Reset since the reading: full again; reset still ahead: as read.
    QCOMPARE((AgentUsageReading{{window(300, 90, now)}}.lowestRemaining(now)), 100.0);
    // One second ahead is enough for the 90 used to count, whereas a reset exactly at now already
    // clears it.
    QCOMPARE((AgentUsageReading{{window(300, 90, now.addSecs(1))}}.lowestRemaining(now)), 10.0);
    QCOMPARE(AgentUsageReading{}.lowestRemaining(now), 100.0);
}

void AgentUsageTest::claudeReading()
{
    // The input carries no lengths: five_hour has to become 300 minutes and seven_day 10080. The
    // second share is an integer and the first a fraction, and both must be accepted.
    const Json limits{{"five_hour", {{"used_percentage", 12.5}, {"resets_at", 1772442000}}},
                      {"seven_day", {{"used_percentage", 40}}}};
    const auto reading = AgentUsage::claudeReading(limits);
    QVERIFY(reading);
    // A failed QCOMPARE leaves the test function, so the indexing below is reached only with two
    // windows.
    QCOMPARE(reading->windows.size(), 2);
    QCOMPARE(reading->windows[0].minutes, 300);
    QCOMPARE(reading->windows[0].usedPercent, 12.5);
    QCOMPARE(reading->windows[0].resetsAt, QDateTime::fromSecsSinceEpoch(1772442000, Qt::UTC));
    QCOMPARE(reading->windows[1].title(), "Week");

    // A window without its percentage is left out; with none left, no reading.
    const auto weekOnly = AgentUsage::claudeReading(Json{{"five_hour", {{"resets_at", 1}}}, {"seven_day", {{"used_percentage", 5}}}});
    QVERIFY(weekOnly);
    QCOMPARE(weekOnly->windows.size(), 1);
    QCOMPARE(weekOnly->windows[0].minutes, 10080);
    // Values of the wrong JSON type, a string for a window or an array for the whole, must give no
    // reading rather than throw.
    QVERIFY(!AgentUsage::claudeReading(Json{{"five_hour", "full"}}));
    QVERIFY(!AgentUsage::claudeReading(Json::array()));
}

void AgentUsageTest::codexTail_data()
{
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<QList<int>>("minutes"); // empty: no reading
    // Share used in the window that comes first after ordering. Rows that expect no reading put
    // 0.0 here, and it is not looked at.
    QTest::addColumn<double>("firstUsed");
    // The primary window is the 10080 one with 60 used, so the expected 10.0 shows that length
    // decides the order and not the key.
    QTest::newRow("shortest window first") << rateLimitLine(10080, 60, 300, 10) + '\n' << QList<int>{300, 10080} << 10.0;
    // The search has to pass over the last line, which has no limits, and stop at the 55 before it
    // rather than the older 1.
    QTest::newRow("last line wins")
        << rateLimitLine(300, 1, 10080, 2) + '\n' + rateLimitLine(300, 55, 10080, 2) + "\n{\"other\":1}\n"
        << QList<int>{300, 10080} << 55.0;
    QTest::newRow("window without minutes is dropped")
        << QByteArray(R"({"payload":{"rate_limits":{"primary":{"used_percent":5},"secondary":{"used_percent":7,"window_minutes":300}}}})")
        << QList<int>{300} << 7.0;
    QTest::newRow("zero minutes is dropped")
        << QByteArray(R"({"payload":{"rate_limits":{"primary":{"used_percent":5,"window_minutes":0}}}})") << QList<int>{} << 0.0;
    // A tail is cut by bytes and can begin inside a line. That fragment must not spoil the whole
    // line after it.
    QTest::newRow("cut first line then a good one")
        << "_limits\":{\"primary\":{\"used\n" + rateLimitLine(300, 3, 10080, 4) << QList<int>{300, 10080} << 3.0;
    QTest::newRow("unquoted key never parsed")
        << QByteArray(R"({"payload":{"rate_limits_x":{"primary":{"used_percent":5,"window_minutes":60}}}})") << QList<int>{} << 0.0;
    // The space before the colon means the key cannot be found by looking for the quoted name and
    // colon together.
    QTest::newRow("spaced JSON")
        << QByteArray(R"({"payload": {"rate_limits" : {"primary": {"used_percent": 9, "window_minutes": 60}}}})")
        << QList<int>{60} << 9.0;
    QTest::newRow("limits of null") << QByteArray(R"({"payload":{"rate_limits":null}})") << QList<int>{} << 0.0;
    // Holds the quoted key but is not JSON, so a failed parse must end as no reading.
    QTest::newRow("garbage") << QByteArray("\"rate_limits\" {{{{\n\n") << QList<int>{} << 0.0;
}

void AgentUsageTest::codexTail()
{
    QFETCH(QByteArray, tail);
    QFETCH(QList<int>, minutes);
    QFETCH(double, firstUsed);
    const auto reading = AgentUsage::codexReadingFromTail(tail);
    // Returns here because the checks below dereference the reading.
    if (minutes.isEmpty()) {
        QVERIFY(!reading);
        return;
    }
    QVERIFY(reading);
    QList<int> got;
    for (const AgentUsageWindow& w : reading->windows)
        got.append(w.minutes);
    // Compares number and order at once; as the expected list is not empty here, windows[0] exists
    // afterwards.
    QCOMPARE(got, minutes);
    QCOMPARE(reading->windows[0].usedPercent, firstUsed);
}

void AgentUsageTest::codexNewestLogsFirst()
{
    QTemporaryDir home;
    // Writes one log under its day's folder, creating missing levels. The file closes when the
    // lambda ends, so its bytes are on disk before a reading is taken.
    const auto log = [&](const QString& day, const QString& name, const QByteArray& bytes) {
        const QString folder = home.path() + QStringLiteral("/.codex/sessions/") + day;
        QDir().mkpath(folder);
        QFile file(folder + u'/' + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    // With no sessions folder at all there is simply no reading.
    QVERIFY(!AgentUsage::codexReading(home.path()));
    log(QStringLiteral("2026/02/28"), QStringLiteral("rollout-a.jsonl"), rateLimitLine(300, 11, 10080, 0) + '\n');
    // The newest day's logs hold no limits in their last bytes: the older day's
    // log gives the reading.
    log(QStringLiteral("2026/03/01"), QStringLiteral("rollout-b.jsonl"),
        rateLimitLine(300, 99, 10080, 0) + '\n' + QByteArray(300 * 1024, ' ') + "\n{}\n");
    log(QStringLiteral("2026/03/01"), QStringLiteral("rollout-c.jsonl"), "{}\n");
    // Its limits are in plain reach on the newest day, so a result of 77 would mean that files
    // were not chosen by name.
    log(QStringLiteral("2026/03/01"), QStringLiteral("notes.txt"), rateLimitLine(300, 77, 10080, 0) + '\n');
    auto reading = AgentUsage::codexReading(home.path());
    QVERIFY(reading);
    QCOMPARE(reading->windows[0].usedPercent, 11.0);
    // Only five logs are tried.
    for (int i = 0; i < 5; ++i)
        log(QStringLiteral("2026/03/02"), QStringLiteral("rollout-%1.jsonl").arg(i), "{}\n");
    // Eight rollout logs exist now and the only one with limits in its tail is the oldest, so five
    // tries end before it. Ten tries reach it.
    QVERIFY(!AgentUsage::codexReading(home.path()));
    QVERIFY(AgentUsage::codexReading(home.path(), AgentUsage::codexTailBytes, 10));
}

void AgentUsageTest::fileTail()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("f"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("0123456789");
    // Closing flushes the buffered bytes; the reads below open the file by its path and could miss
    // them otherwise.
    file.close();
    QCOMPARE(AgentUsage::readFileTail(path, 4), QByteArray("6789"));
    QCOMPARE(AgentUsage::readFileTail(path, 40), QByteArray("0123456789"));
    // An empty result is still a result, unlike the nullopt for a file that does not exist.
    QCOMPARE(AgentUsage::readFileTail(path, 0), QByteArray(""));
    QCOMPARE(AgentUsage::readFileTail(folder.filePath(QStringLiteral("missing")), 4), std::nullopt);
}

void AgentUsageTest::sorting()
{
    // Only the last part of each path is compared, so /b/2026 comes before /a/2025. Equal names
    // keep their given order: /b stays ahead of /d.
    QCOMPARE(AgentUsage::sortedByNameDescending({"/a/2025", "/b/2026", "/c/01", "/d/2026"}),
             QStringList({"/b/2026", "/d/2026", "/a/2025", "/c/01"}));
}

QTEST_GUILESS_MAIN(AgentUsageTest)
#include "tst_agent_usage.moc"
