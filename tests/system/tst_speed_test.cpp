/*
 * Checks the speed test from the tool's JSON report up to the sentence shown after a failure.
 * Parsing and number formatting are tested on plain values. The tool runner then starts real
 * processes, small shell scripts written to a temporary folder, while its deadline runs on a fake
 * clock that moves only when a test advances it. The rules for overlapping and failed runs use a
 * measuring object that holds its answer until the test gives it.
 */
#include "platform/speed_test_measuring.h"
#include "platform/system_speed_test_tool.h"
#include "support/fake_scheduler.h"
#include "support/fake_system_tools.h"
#include "system/speed_test.h"

#include <QtTest>

using namespace pindle;
using namespace std::chrono_literals;
using pindle::testing::FakeScheduler;
using pindle::testing::HeldMeasuring;

namespace {

// A missing file ends the whole program, because the data tables use the report too and have no
// result of their own to fail.
QByteArray recordedReport()
{
    QFile file(QStringLiteral(PINDLE_SOURCE_DIR "/tests/system/data/speedtest_cli_report.json"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("recorded report missing");
    return file.readAll();
}

} // namespace

class SpeedTestTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parse_data();
    void parse();
    void formatMegabits_data();
    void formatMegabits();
    void summaryLine();

    // The real tool runner against small stand-in tools: what each kind of
    // tool leads to, as a result or as a failed run.
    void tool_data();
    void tool();
    void toolGetsItsFixedArgumentsAndNoShell();
    void hungToolIsKilledAtTheDeadlineAndTheNextRunStarts();

    void secondRunWhileOneRunsReturnsNothingAtOnce();
    void failedRunKeepsTheLastResult();
    void nothingRunsUnderATestRunner();

private:
    // Lives as long as the test object, so the scripts remain in place while processes run from
    // them. It is removed with the object.
    QTemporaryDir folder_;
    QString writeTool(const QByteArray& name, const QByteArray& body);
};

// Writes an executable shell script and returns its full path. A script of the same name is
// replaced.
QString SpeedTestTest::writeTool(const QByteArray& name, const QByteArray& body)
{
    const QString path = folder_.filePath(QString::fromUtf8(name));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write the stand-in tool");
    file.write("#!/bin/sh\n" + body + "\n");
    // Closed before anything runs it: the text must be on disk, and Linux refuses to execute a
    // file that is still open for writing.
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

void SpeedTestTest::parse_data()
{
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<std::optional<SpeedTestResult>>("expected");

    using R = std::optional<SpeedTestResult>;
    QTest::newRow("recorded speedtest-cli report")
        << recordedReport() << R(SpeedTestResult{95412873.61813608, 9462310.482377416, 14.873});
    QTest::newRow("no ping: latency absent")
        << QByteArray(R"({"download": 2e6, "upload": 1e6})") << R(SpeedTestResult{2e6, 1e6, std::nullopt});
    // A bad ping costs only the latency. The two speeds are still a usable result.
    QTest::newRow("ping that is not a number: latency absent")
        << QByteArray(R"({"download": 2e6, "upload": 0, "ping": "12"})") << R(SpeedTestResult{2e6, 0, std::nullopt});
    // One speed above zero is enough. The next row shows that two zeros count as no measurement,
    // even with a ping.
    QTest::newRow("upload only above zero") << QByteArray(R"({"download": 0, "upload": 3, "ping": 1})")
                                            << R(SpeedTestResult{0, 3, 1});
    QTest::newRow("both zero") << QByteArray(R"({"download": 0, "upload": 0, "ping": 10})") << R();
    // Both speeds must be present: a missing upload is not read as zero.
    QTest::newRow("download only") << QByteArray(R"({"download": 5e6})") << R();
    QTest::newRow("figures as text") << QByteArray(R"({"download": "5e6", "upload": "1e6"})") << R();
    QTest::newRow("an array") << QByteArray("[1, 2]") << R();
    QTest::newRow("not JSON") << QByteArray("Retrieving speedtest.net configuration...") << R();
    // The first 60 bytes of a good report are not complete JSON, so nothing is taken from them.
    QTest::newRow("cut short") << recordedReport().left(60) << R();
    QTest::newRow("empty") << QByteArray() << R();
}

void SpeedTestTest::parse()
{
    QFETCH(QByteArray, report);
    QTEST(SpeedTestResult::parse(report), "expected");
}

// The unrounded figure decides the form. 9.96 is below ten, keeps one decimal and so reads 10.0,
// while exactly ten reads 10. At ten and above, halves go up: 10.5 gives 11.
void SpeedTestTest::formatMegabits_data()
{
    QTest::addColumn<double>("bitsPerSecond");
    QTest::addColumn<QString>("text");

    QTest::newRow("one decimal below ten") << 9'460'000.0 << "9.5";
    QTest::newRow("rounded down just below") << 9'949'999.0 << "9.9";
    QTest::newRow("below ten, shown as 10.0") << 9'960'000.0 << "10.0";
    QTest::newRow("ten and up are whole") << 10'000'000.0 << "10";
    QTest::newRow("half rounds away from zero") << 10'500'000.0 << "11";
    QTest::newRow("87.5 gives 88") << 87'500'000.0 << "88";
    QTest::newRow("nothing") << 0.0 << "0.0";
    QTest::newRow("gigabit") << 940'123'456.0 << "940";
}

void SpeedTestTest::formatMegabits()
{
    QFETCH(double, bitsPerSecond);
    // The qualified name is needed because the test slot of the same name hides the free function.
    QTEST(pindle::formatMegabits(bitsPerSecond), "text");
}

void SpeedTestTest::summaryLine()
{
    const SpeedTestResult result{95'400'000, 9'460'000, 12};
    QCOMPARE(result.summary(), QStringLiteral("↓ 95 Mbps  ↑ 9.5 Mbps"));
}

void SpeedTestTest::tool_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<QString>("failure"); // part of the sentence
    QTest::addColumn<QString>("details"); // part of the tool's own words kept behind it

    // An empty body means that no script is written, so the path points at nothing.
    QTest::newRow("not installed") << QByteArray() << false << "needs the speedtest-cli package" << QString();
    QTest::newRow("prints its report") << QByteArray("cat '" PINDLE_SOURCE_DIR "/tests/system/data/speedtest_cli_report.json'")
                                       << true << QString() << QString();
    // What speedtest-cli says on its error output when there is no network.
    QTest::newRow("offline")
        << QByteArray("echo 'Cannot retrieve speedtest configuration' >&2\n"
                      "echo 'ERROR: <urlopen error [Errno -3] Temporary failure in name resolution>' >&2\nexit 1")
        << false << "There's no internet connection, so the speed test couldn't reach speedtest.net."
        << "speedtest-cli said: Cannot retrieve speedtest configuration — ERROR: <urlopen error "
           "[Errno -3] Temporary failure in name resolution>";
    // Only the general failure goes into the sentence. The tool's own line is kept in the details.
    QTest::newRow("fails, saying why") << QByteArray("echo 'ERROR: No matched servers: 1234' >&2\nexit 1") << false
                                       << "couldn't finish: speedtest-cli stopped with an error."
                                       << "speedtest-cli said: ERROR: No matched servers: 1234";
    QTest::newRow("fails, saying nothing") << QByteArray("exit 2") << false << "stopped with an error" << QString();
    // One line of 300000 characters, then a last short one. The details keep the end of the long
    // line and the line after it, joined by a dash, as the end is where a tool says what went
    // wrong.
    QTest::newRow("fails, saying far too much")
        << QByteArray("head -c 300000 /dev/zero | tr '\\0' x >&2\necho >&2\necho 'Traceback ends here' >&2\nexit 1")
        << false << "stopped with an error" << "xxx — Traceback ends here";
    // The script kills its own shell, so the process ends without an exit code.
    QTest::newRow("killed by a signal") << QByteArray("kill -9 $$") << false << "stopped with an error" << QString();
    QTest::newRow("prints garbage") << QByteArray("echo 'Retrieving speedtest.net configuration...'") << false
                                    << "couldn't read" << QString();
    // Valid JSON and a clean exit, but two zero speeds make it no result, so it is reported like
    // an unreadable report.
    QTest::newRow("measures nothing") << QByteArray(R"(echo '{"download": 0, "upload": 0, "ping": 0}')") << false
                                      << "couldn't read" << QString();
    // 3000000 bytes on standard output. With exec, head takes the place of the shell, so the
    // process that was started is the one writing.
    QTest::newRow("floods its output") << QByteArray("exec head -c 3000000 /dev/zero") << false << "far more than a report"
                                       << QString();
}

void SpeedTestTest::tool()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, succeeds);
    QFETCH(QString, failure);
    QFETCH(QString, details);

    // Nothing advances this clock, so the deadline cannot pass however slowly the scripts run.
    FakeScheduler scheduler;
    auto options = SystemSpeedTestTool::debianOptions();
    // The row's name becomes the script's file name, so each row has its own script.
    options.program = body.isEmpty() ? folder_.filePath("speedtest-cli") : writeTool(QTest::currentDataTag(), body);
    SpeedTest speedTest(std::make_unique<SystemSpeedTestTool>(scheduler, options));
    QSignalSpy changes(&speedTest, &SpeedTest::changed);

    // The outer layer says whether the run has ended, the inner one whether it gave a result.
    std::optional<std::optional<SpeedTestResult>> outcome;
    speedTest.run([&](std::optional<SpeedTestResult> result) { outcome = result; });
    QVERIFY(speedTest.isRunning() || outcome); // a missing tool fails at once
    QTRY_VERIFY(outcome.has_value());

    QVERIFY(!speedTest.isRunning());
    // One change for the start and one for the end, also when the tool is missing and both happen
    // within the call to run.
    QCOMPARE(changes.count(), 2);
    QCOMPARE(outcome->has_value(), succeeds);
    QCOMPARE(speedTest.last().has_value(), succeeds);
    if (succeeds) {
        QCOMPARE(speedTest.last()->summary(), QStringLiteral("↓ 95 Mbps  ↑ 9.5 Mbps"));
        QCOMPARE(speedTest.lastFailure(), QString());
    } else {
        QVERIFY2(speedTest.lastFailure().contains(failure), qPrintable(speedTest.lastFailure()));
        QVERIFY(speedTest.lastFailure().size() < 400); // a sentence, however much the tool said
        QVERIFY2(speedTest.lastFailureDetails().contains(details), qPrintable(speedTest.lastFailureDetails()));
        // Any text contains an empty string, so the line above proves nothing for rows without
        // details. This one makes sure that they really have none.
        QCOMPARE(speedTest.lastFailureDetails().isEmpty(), details.isEmpty());
        QVERIFY(speedTest.lastFailureDetails().size() < 400);
    }
}

void SpeedTestTest::toolGetsItsFixedArgumentsAndNoShell()
{
    const QString argumentsFile = folder_.filePath("arguments");
    FakeScheduler scheduler;
    auto options = SystemSpeedTestTool::debianOptions();
    QCOMPARE(options.program, QStringLiteral("/usr/bin/speedtest-cli"));
    // A name that a shell would act on, to show none is involved.
    options.program = writeTool("speed test; touch pwned",
                                "for a in \"$@\"; do echo \"$a\"; done > '" + argumentsFile.toUtf8() + "'\nexit 1");
    // Used directly, without SpeedTest around it, since only the way the process is started
    // matters here.
    SystemSpeedTestTool tool(scheduler, options);

    std::optional<SpeedTestToolOutput> output;
    tool.measure([&](SpeedTestToolOutput result) { output = result; });
    // The script exits with 1 after writing its file. The output callback is called for failed
    // runs too.
    QTRY_VERIFY(output.has_value());
    QFile file(argumentsFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The script prints each argument on a line of its own, so this checks their number, order and
    // spelling.
    QCOMPARE(file.readAll(), QByteArray("--json\n--secure\n"));
    QVERIFY(!QFile::exists(folder_.filePath("pwned")));
}

void SpeedTestTest::hungToolIsKilledAtTheDeadlineAndTheNextRunStarts()
{
    FakeScheduler scheduler;
    auto options = SystemSpeedTestTool::debianOptions();
    QCOMPARE(options.deadline, Scheduler::Duration(60s));
    // With exec, sleep replaces the shell, so killing the started process ends the sleep itself
    // and leaves no child behind.
    options.program = writeTool("hangs", "exec sleep 600");
    SpeedTest speedTest(std::make_unique<SystemSpeedTestTool>(scheduler, options));

    std::optional<std::optional<SpeedTestResult>> outcome;
    speedTest.run([&](std::optional<SpeedTestResult> result) { outcome = result; });
    // One second short of the deadline, the run must still be going.
    scheduler.advance(59s);
    QVERIFY(speedTest.isRunning());
    QVERIFY(!outcome);

    scheduler.advance(1s);
    // Checked without waiting: the answer comes from within advance, at 60 seconds, and does not
    // depend on the event loop.
    QVERIFY(outcome.has_value());
    QCOMPARE(*outcome, std::nullopt);
    QVERIFY(!speedTest.isRunning());
    QVERIFY(speedTest.lastFailure().contains("took too long"));

    bool secondEnded = false;
    // Started straight after the deadline, so the killed process must not keep the next one from
    // starting.
    speedTest.run([&](std::optional<SpeedTestResult>) { secondEnded = true; });
    QVERIFY(speedTest.isRunning());
    scheduler.advance(60s);
    QVERIFY(secondEnded);
    // Neither run may leave a timer behind that could fire into a later one.
    QCOMPARE(scheduler.pendingCount(), 0);
}

void SpeedTestTest::secondRunWhileOneRunsReturnsNothingAtOnce()
{
    auto owned = std::make_unique<HeldMeasuring>();
    // Taken before the move. The speed test then owns the object, so the reference is good while
    // speedTest lives.
    HeldMeasuring& measuring = *owned;
    SpeedTest speedTest(std::move(owned));
    QSignalSpy changes(&speedTest, &SpeedTest::changed);

    std::optional<SpeedTestResult> first;
    speedTest.run([&](std::optional<SpeedTestResult> result) { first = result; });
    bool secondAnswered = false;
    speedTest.run([&](std::optional<SpeedTestResult> result) {
        // Set inside the callback and checked right after the call, which proves that the refused
        // run is answered before run returns.
        secondAnswered = true;
        QCOMPARE(result, std::nullopt);
    });
    QVERIFY(secondAnswered);
    QCOMPARE(measuring.started, 1);
    // Only the first run's start has been announced. The refused one changes no state and sends no
    // signal.
    QCOMPARE(changes.count(), 1);

    // Ends the first run by hand with a good report, and its caller gets the result that last also
    // keeps.
    measuring.done({recordedReport(), QString()});
    QCOMPARE(changes.count(), 2);
    QVERIFY(first.has_value());
    QCOMPARE(speedTest.last(), first);
}

void SpeedTestTest::failedRunKeepsTheLastResult()
{
    auto owned = std::make_unique<HeldMeasuring>();
    HeldMeasuring& measuring = *owned;
    SpeedTest speedTest(std::move(owned));
    speedTest.run();
    measuring.done({recordedReport(), QString()});
    const auto good = speedTest.last();
    QVERIFY(good);

    // Made after the good run, so it counts only what the failing one does.
    QSignalSpy lastChanges(&speedTest, &SpeedTest::lastChanged);
    speedTest.run();
    // Both speeds are zero, so the report parses to nothing and the run fails.
    measuring.done({R"({"download": 0, "upload": 0})", QString()});
    QCOMPARE(speedTest.last(), good);
    QCOMPARE(lastChanges.count(), 0);
    // The old result and the new failure stand side by side: a failed run does not clear the
    // figures.
    QVERIFY(!speedTest.lastFailure().isEmpty());
}

void SpeedTestTest::nothingRunsUnderATestRunner()
{
    FakeScheduler scheduler;
    // Asks for the measuring object the program itself would use. Under a test runner it answers
    // with nothing inside the call and puts no deadline on the scheduler.
    SpeedTest speedTest(SpeedTest::makeSystemMeasuring(scheduler));
    bool answered = false;
    speedTest.run([&](std::optional<SpeedTestResult> result) {
        answered = true;
        QCOMPARE(result, std::nullopt);
    });
    QVERIFY(answered);
    QVERIFY(!speedTest.isRunning());
    QCOMPARE(scheduler.pendingCount(), 0);
}

QTEST_GUILESS_MAIN(SpeedTestTest)
#include "tst_speed_test.moc"
