/*
 * Checks how sizes and ages are put into words, and the moment at which an age's wording next
 * changes. Each test runs once for every row of the table function named after it. The locale and
 * the present moment are passed in, so the machine's language and clock do not affect the expected
 * texts. The last test joins two of the functions: it feeds the moment that relativeAgeChanges
 * returns back into relativeAge and checks that the text changes exactly there.
 */
#include "platform/formatters.h"

#include <QtTest>

using namespace pindle;

class FormattersTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void byteCount_data();
    void byteCount();
    void relativeAge_data();
    void relativeAge();
    void relativeAgeChanges_data();
    void relativeAgeChanges();
};

// The units are decimal, with 1 KB being 1000 bytes. Kilobytes show no decimals, megabytes up to
// one and gigabytes up to two.
void FormattersTest::byteCount_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("expected");

    QTest::newRow("zero") << qint64(0) << "0 bytes";
    QTest::newRow("one") << qint64(1) << "1 byte";
    QTest::newRow("bytes") << qint64(999) << "999 bytes";
    QTest::newRow("kilobytes") << qint64(1000) << "1 KB";
    QTest::newRow("kilobytes rounded") << qint64(12'499) << "12 KB";
    // Rounding to whole kilobytes would give 1000 KB, so the value moves up to the next unit.
    QTest::newRow("just under a megabyte") << qint64(999'999) << "1 MB";
    QTest::newRow("megabytes") << qint64(3'456'789) << "3.5 MB";
    // 25.0 loses its zero: decimals appear only where they say something.
    QTest::newRow("whole megabytes") << qint64(25'000'000) << "25 MB";
    QTest::newRow("gigabytes") << qint64(1'254'000'000) << "1.25 GB";
}

void FormattersTest::byteCount()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, expected);
    QCOMPARE(Formatters::byteCount(bytes, QLocale(QLocale::English, QLocale::UnitedStates)), expected);
    if (bytes == 3'456'789) // the decimal separator follows the locale
        QCOMPARE(Formatters::byteCount(bytes, QLocale(QLocale::German, QLocale::Germany)), QStringLiteral("3,5 MB"));
}

void FormattersTest::relativeAge_data()
{
    QTest::addColumn<QDateTime>("date");
    QTest::addColumn<QString>("expected");

    // The last day of a 31-day month is chosen because going back one month has no matching day.
    // This must stay the same moment as in relativeAge below.
    const QDateTime now(QDate(2026, 3, 31), QTime(12, 0), Qt::LocalTime);
    QTest::newRow("seconds") << now.addSecs(-5) << "5 sec. ago";
    QTest::newRow("a minute") << now.addSecs(-60) << "1 min. ago";
    QTest::newRow("minutes rounded down") << now.addSecs(-119) << "1 min. ago";
    // 3 hours and 59 minutes still read as 3: ages are rounded down, never to the nearest unit.
    QTest::newRow("hours") << now.addSecs(-3 * 3600 - 59 * 60) << "3 hr. ago";
    QTest::newRow("a day") << now.addDays(-1) << "1 day ago";
    QTest::newRow("days") << now.addDays(-6) << "6 days ago";
    QTest::newRow("a week") << now.addDays(-7) << "1 wk. ago";
    // 27 / 7 is 3.86, so three full weeks, and not yet a month.
    QTest::newRow("weeks") << now.addDays(-27) << "3 wk. ago";
    QTest::newRow("a month") << now.addMonths(-1) << "1 mo. ago";
    // 31 March less a month is clamped to 28 February, so that day already counts as a full month
    // although fewer than 31 days have passed.
    QTest::newRow("short month") << QDateTime(QDate(2026, 2, 28), QTime(12, 0), Qt::LocalTime) << "1 mo. ago";
    QTest::newRow("months") << now.addMonths(-11) << "11 mo. ago";
    QTest::newRow("a year") << now.addYears(-1) << "1 yr. ago";
    QTest::newRow("years") << now.addYears(-2).addDays(-40) << "2 yr. ago";
    QTest::newRow("future") << now.addSecs(180) << "in 3 min.";
}

void FormattersTest::relativeAge()
{
    QFETCH(QDateTime, date);
    QFETCH(QString, expected);
    const QDateTime now(QDate(2026, 3, 31), QTime(12, 0), Qt::LocalTime);
    QCOMPARE(Formatters::relativeAge(date, now, QLocale(QLocale::English, QLocale::UnitedStates)), expected);
}

void FormattersTest::relativeAgeChanges_data()
{
    // Each row gives an age and how many milliseconds its wording still holds.
    QTest::addColumn<qint64>("age"); // milliseconds; below zero: a date to come
    QTest::addColumn<qint64>("changesIn");

    // 12.4 seconds read as 12, and the text changes at 13.0, which is 600 ms away.
    QTest::newRow("seconds") << qint64(12'400) << qint64(600);
    QTest::newRow("the last second before a minute") << qint64(59'000) << qint64(1'000);
    // 61 seconds read as 1 minute until 120 seconds have passed, so 59 seconds remain.
    QTest::newRow("minutes") << qint64(61'000) << qint64(59'000);
    QTest::newRow("the last minute before an hour") << qint64(3'599'999) << qint64(1);
    QTest::newRow("hours") << qint64(3 * 3'600'000 + 5) << qint64(3'600'000 - 5);
    QTest::newRow("days") << qint64(6 * 86'400'000 + 1'000) << qint64(86'400'000 - 1'000);
    // 2.5 seconds ahead reads as 2 and still does at exactly 2.0. It changes at 1.999, after 501
    // ms.
    QTest::newRow("to come, seconds") << qint64(-2'500) << qint64(501);
    // Exactly three minutes ahead is the last moment that reads as 3, so one millisecond is
    // enough.
    QTest::newRow("to come, minutes") << qint64(-180'000) << qint64(1);
}

void FormattersTest::relativeAgeChanges()
{
    QFETCH(qint64, age);
    QFETCH(qint64, changesIn);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // UTC has no daylight saving, so a day here is always 86,400,000 ms.
    const QDateTime now(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);
    const QDateTime date = now.addMSecs(-age);
    const QDateTime next = Formatters::relativeAgeChanges(date, now);
    QCOMPARE(now.msecsTo(next), changesIn);
    // The age reads as it does now until then, and otherwise from then on.
    const QString shown = Formatters::relativeAge(date, now, english);
    // One millisecond earlier the old text must still hold, so a moment that comes too late or too
    // early fails one of these two checks.
    QCOMPARE(Formatters::relativeAge(date, next.addMSecs(-1), english), shown);
    QVERIFY(Formatters::relativeAge(date, next, english) != shown);
}

QTEST_GUILESS_MAIN(FormattersTest)
#include "tst_formatters.moc"
