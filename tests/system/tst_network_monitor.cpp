/*
 * Drives a network monitor with scripted online and offline reports on a fake clock and checks
 * which changes it announces, and when. The monitor builds its path watcher through a factory
 * passed in by the test, which hands over a fake that gives the test a callback to report through.
 * Reports go in by that callback, time moves only when the test advances the scheduler, and
 * settled changes come out by signal into a log.
 */
#include "platform/network_path_monitoring.h"
#include "support/fake_scheduler.h"
#include "support/fake_system_tools.h"
#include "system/network_monitor.h"

#include <QtTest>

using namespace pindle;
using namespace std::chrono_literals;
using pindle::testing::FakePathMonitor;
using pindle::testing::FakeScheduler;

class NetworkMonitorTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row reports path states at given seconds on virtual time; the log
    // holds every settled change with its time, the state is read at the end.
    void reports_data();
    void reports();

    void startCreatesOneWatcher();
};

void NetworkMonitorTest::reports_data()
{
    QTest::addColumn<QStringList>("script"); // "<second> online|offline"
    QTest::addColumn<QStringList>("expectedChanges");
    QTest::addColumn<std::optional<bool>>("expectedOnline");

    QTest::newRow("nothing reported") << QStringList{} << QStringList{} << std::optional<bool>();
    QTest::newRow("first report counts at once, silently")
        << QStringList{"0 offline"} << QStringList{} << std::optional<bool>(false);
    // Offline at 10 would settle at 13, but online at 12 returns to the settled state first, so
    // nothing is logged.
    QTest::newRow("a two-second flap leaves no trace")
        << QStringList{"0 online", "10 offline", "12 online"} << QStringList{} << std::optional<bool>(true);
    QTest::newRow("a change that holds lands after three seconds")
        << QStringList{"0 online", "10 offline"} << QStringList{"13s offline"} << std::optional<bool>(false);
    // The wait counts from the latest report: 12 + 3 gives 15, not 13.
    QTest::newRow("a repeated report restarts the wait")
        << QStringList{"0 online", "10 offline", "12 offline"} << QStringList{"15s offline"}
        << std::optional<bool>(false);
    QTest::newRow("down and back up, each held")
        << QStringList{"0 online", "10 offline", "20 online"} << QStringList{"13s offline", "23s online"}
        << std::optional<bool>(true);
    QTest::newRow("the same state again changes nothing")
        << QStringList{"0 online", "5 online"} << QStringList{} << std::optional<bool>(true);
}

void NetworkMonitorTest::reports()
{
    QFETCH(QStringList, script);
    QFETCH(QStringList, expectedChanges);
    QFETCH(std::optional<bool>, expectedOnline);

    FakeScheduler scheduler;
    const auto start = scheduler.now();
    // Declared before the monitor so that it outlives the watcher holding its address.
    std::function<void(bool)> report;
    NetworkMonitor monitor(scheduler, [&] { return std::make_unique<FakePathMonitor>(&report); });
    monitor.start();
    // Filled once start() has run the factory; calling it empty below would throw.
    QVERIFY(report);

    QStringList changes;
    connect(&monitor, &NetworkMonitor::changed, this, [&](bool online) {
        // The state must already be the new one when the signal arrives.
        QCOMPARE(monitor.isOnline(), online);
        const auto at = std::chrono::duration_cast<std::chrono::seconds>(scheduler.now() - start).count();
        changes << QString::number(at) + "s " + (online ? "online" : "offline");
    });

    for (const QString& line : script) {
        const QStringList words = line.split(' ');
        // Script times count from the start, so this advances by the remainder only: from 10 to 12
        // is two seconds. They must ascend.
        scheduler.advance(std::chrono::duration_cast<Scheduler::Duration>(start + std::chrono::seconds(words[0].toInt()) - scheduler.now()));
        report(words[1] == "online");
    }
    // Well past the three-second wait, so a change still pending after the last report lands
    // before the comparison.
    scheduler.advance(1min);
    QCOMPARE(changes, expectedChanges);
    QCOMPARE(monitor.isOnline(), expectedOnline);
}

void NetworkMonitorTest::startCreatesOneWatcher()
{
    FakeScheduler scheduler;
    int made = 0;
    std::function<void(bool)> report;
    NetworkMonitor monitor(scheduler, [&] {
        ++made;
        return std::make_unique<FakePathMonitor>(&report);
    });
    monitor.start();
    // A second start must not call the factory again.
    monitor.start();
    QCOMPARE(made, 1);
}

QTEST_GUILESS_MAIN(NetworkMonitorTest)
#include "tst_network_monitor.moc"
