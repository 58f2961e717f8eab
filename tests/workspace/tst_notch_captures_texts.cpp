/*
 * Checks the wording and small numbers behind the captures tab: a capture's age, the sentence of
 * the empty tab, the header's detail, when Show All is offered, and how a card tilts and arrives.
 * Three of the four tests take their rows from the function with the _data suffix and fetch them
 * by column name, so names and types must agree on both sides. The ages are counted back from one
 * fixed instant, so the machine's clock has no part in the results.
 */
#include "workspace/notch_captures_texts.h"

#include <QtTest>

using namespace pindle;
namespace Texts = NotchCapturesTexts;

namespace {

const QDateTime noon = QDateTime(QDate(2026, 5, 4), QTime(12, 0, 0), Qt::UTC);

// An id whose first byte is `first`.
QUuid idStartingWith(int first)
{
    // toRfc4122 gives 16 bytes in network order, so byte 0 holds the first two hex digits of the
    // id. The other bytes stay random, so a tilt that read them would make the rows below fail.
    QByteArray bytes = QUuid::createUuid().toRfc4122();
    bytes[0] = char(first);
    return QUuid::fromRfc4122(bytes);
}

} // namespace

class NotchCapturesTextsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ages_data();
    void ages();
    void emptyTextNamesTheBinding_data();
    void emptyTextNamesTheBinding();
    void headerAndShowAll();
    void tiltsAndArrival_data();
    void tiltsAndArrival();
};

void NotchCapturesTextsTest::ages_data()
{
    QTest::addColumn<qint64>("msecsAgo");
    QTest::addColumn<QString>("text");
    QTest::newRow("4 s") << qint64(4000) << "just now";
    // One millisecond short of the limit still reads "just now"; at exactly 5000 ms the seconds
    // are counted.
    QTest::newRow("4.999 s") << qint64(4999) << "just now";
    QTest::newRow("exactly 5 s") << qint64(5000) << "5 sec. ago";
    QTest::newRow("6 s") << qint64(6000) << "6 sec. ago";
    // The capture lies 30 seconds after now. A negative age must not show up as a negative count.
    QTest::newRow("a clock ahead") << qint64(-30000) << "just now";
    QTest::newRow("3 hours") << qint64(3 * 3600 * 1000) << "3 hr. ago";
}

void NotchCapturesTextsTest::ages()
{
    QFETCH(qint64, msecsAgo);
    QFETCH(QString, text);
    QCOMPARE(Texts::age(noon.addMSecs(-msecsAgo), noon, QLocale::c()), text);
}

void NotchCapturesTextsTest::emptyTextNamesTheBinding_data()
{
    QTest::addColumn<std::optional<QString>>("shortcut");
    QTest::addColumn<QString>("text");
    QTest::newRow("default binding") << std::optional<QString>(QStringLiteral("Super+Shift+S"))
                                     << "No captures yet. Take a screenshot with Super+Shift+S. They're kept until "
                                        "you quit.";
    QTest::newRow("rebound") << std::optional<QString>(QStringLiteral("Ctrl+Alt+P"))
                             << "No captures yet. Take a screenshot with Ctrl+Alt+P. They're kept until you quit.";
    // No shortcut at all and the empty label in the next row both lead to the general words, so
    // the sentence never has a gap where the binding belongs.
    QTest::newRow("turned off") << std::optional<QString>()
                                << "No captures yet. Take a screenshot with the Screenshot shortcut. They're kept "
                                   "until you quit.";
    QTest::newRow("empty label") << std::optional<QString>(QString())
                                 << "No captures yet. Take a screenshot with the Screenshot shortcut. They're kept "
                                    "until you quit.";
}

void NotchCapturesTextsTest::emptyTextNamesTheBinding()
{
    QFETCH(std::optional<QString>, shortcut);
    QFETCH(QString, text);
    QCOMPARE(Texts::emptyText(shortcut), text);
}

void NotchCapturesTextsTest::headerAndShowAll()
{
    NotchWorkspaceData data;
    QCOMPARE(Texts::headerDetail(data), QStringLiteral("0"));
    data.captures = {NotchCapture{QUuid::createUuid()}, NotchCapture{QUuid::createUuid()}};
    QCOMPARE(Texts::headerDetail(data), QStringLiteral("2"));
    // A note under the captures tab takes the place of the count "2", while the one under the
    // shelf's tab is passed over.
    data.toolNotes.insert(NotchWorkspaceTab::captures, QStringLiteral("Saved to Pictures"));
    data.toolNotes.insert(NotchWorkspaceTab::shelf, QStringLiteral("not ours"));
    QCOMPARE(Texts::headerDetail(data), QStringLiteral("Saved to Pictures"));

    QVERIFY(!Texts::offersShowAll(0, 4));
    QVERIFY(!Texts::offersShowAll(4, 4));
    QVERIFY(Texts::offersShowAll(5, 4));
}

void NotchCapturesTextsTest::tiltsAndArrival_data()
{
    QTest::addColumn<int>("firstByte");
    QTest::addColumn<bool>("reduceMotion");
    QTest::addColumn<double>("tilt");
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("offset");
    QTest::addColumn<double>("opacity");
    // Tilt runs evenly from -1.2 at byte 0 to 1.2 at byte 255. The arrival rows fit scale 0.8 +
    // 0.2a and offset -14(1 - a): a = 0.5 gives 0.9 and -7, and a = 1.3 gives 1.06 and 4.2.
    // Opacity follows a but stays within 0 and 1. Reduced motion leaves the opacity alone moving.
    QTest::newRow("byte 0, arriving") << 0 << false << -1.2 << 0.5 << 0.9 << -7.0 << 0.5;
    QTest::newRow("byte 255, settled") << 255 << false << 1.2 << 1.0 << 1.0 << 0.0 << 1.0;
    QTest::newRow("byte 255, reduced motion") << 255 << true << 0.0 << 0.5 << 1.0 << 0.0 << 0.5;
    QTest::newRow("spring overshoot") << 128 << false << (128 / 255.0 * 2 - 1) * 1.2 << 1.3 << 1.06 << 4.2 << 1.0;
    QTest::newRow("before it starts") << 0 << true << 0.0 << -0.2 << 1.0 << 0.0 << 0.0;
}

void NotchCapturesTextsTest::tiltsAndArrival()
{
    QFETCH(int, firstByte);
    QFETCH(bool, reduceMotion);
    QFETCH(double, tilt);
    QFETCH(double, a);
    QFETCH(double, scale);
    QFETCH(double, offset);
    QFETCH(double, opacity);
    // qFuzzyCompare works relative to the smaller value and is no use against 0, so values that
    // may be 0 are compared with 1 added.
    QVERIFY(qFuzzyCompare(1 + Texts::tilt(idStartingWith(firstByte), reduceMotion), 1 + tilt));
    const Texts::Arrival arrival = Texts::arrival(a, reduceMotion);
    QVERIFY(qFuzzyCompare(arrival.scale, scale));
    QVERIFY(qFuzzyCompare(1 + arrival.offset, 1 + offset));
    QVERIFY(qFuzzyCompare(1 + arrival.opacity, 1 + opacity));
}

QTEST_GUILESS_MAIN(NotchCapturesTextsTest)
#include "tst_notch_captures_texts.moc"
