/*
 * Checks the words and times of the notch's small labels and the way they are drawn and move.
 * Texts for an activity, a clock or a capture are compared with fixed strings. Times are passed
 * in, as a QDateTime or as the plain numbers given to show, isAnimating and paint, so the results
 * do not hang on the real clock. The view tests call show first, since that sets what moves and
 * from when.
 */
#include "paper/paper_fonts.h"
#include "workspace/notch_live_activity_view.h"
#include "workspace/notch_small_labels.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

using namespace pindle;
using Activity = NotchLiveActivity;

namespace {

const QDateTime noon = QDateTime(QDate(2026, 5, 4), QTime(12, 0, 0), Qt::UTC);

} // namespace

Q_DECLARE_METATYPE(NotchLiveActivity)

class NotchSmallLabelsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before all the tests, and if the fonts fail to load none of them runs.
    void initTestCase() { QVERIFY(PaperFonts::ensureLoaded()); }
    void runningTimes_data();
    void runningTimes();
    void labelsMindTheirCase_data();
    void labelsMindTheirCase();
    void clockParts_data();
    void clockParts();
    void captureSummary();
    void liveActivityKeysAndTicks();
    void dialRollsAndSettles();
    void alarmColonAndLabel();
};

void NotchSmallLabelsTest::runningTimes_data()
{
    QTest::addColumn<NotchLiveActivity>("activity");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("spoken"); // what a screen reader hears, the time with it
    // A timer holds the moment it ends, so a negative rest means that it ended before now.
    const auto timer = [](qint64 msecsLeft) { return Activity{Activity::Timer{noon.addMSecs(msecsLeft)}}; };
    // What is left is rounded up: 200 ms still read 0:01, and 0:00 appears only when the time is
    // over.
    QTest::newRow("0.2 s left rounds up") << timer(200) << noon << "0:01" << "Timer running, 0:01";
    QTest::newRow("61 s left") << timer(61000) << noon << "1:01" << "Timer running, 1:01";
    QTest::newRow("past the end") << timer(-5000) << noon << "0:00" << "Timer running, 0:00";
    QTest::newRow("an hour is 60 minutes") << timer(3600000) << noon << "60:00" << "Timer running, 60:00";
    // An agent holds its start, and the time since is rounded down: 59.9 s read 0:59, where a
    // timer would say 1:00.
    const auto agent = [](qint64 msecsAgo) {
        return Activity{Activity::Agent{AgentKind::codex, noon.addMSecs(-msecsAgo), false, std::nullopt}};
    };
    QTest::newRow("elapsed 59.9 s") << agent(59900) << noon << "0:59" << "Codex is working, 0:59";
    QTest::newRow("elapsed 3600 s") << agent(3600000) << noon << "60:00" << "Codex is working, 60:00";
    QTest::newRow("started in the future") << agent(-4000) << noon << "0:00" << "Codex is working, 0:00";
    // A waiting agent shows "?" in place of the time, though it has a start.
    QTest::newRow("asking") << Activity{Activity::Agent{AgentKind::claude, noon, true, std::nullopt}} << noon << "?"
                            << "Claude is waiting for you";
    // With no start there is nothing to count: the text stays empty and the spoken form leaves the
    // time out.
    QTest::newRow("agent without a start") << Activity{Activity::Agent{}} << noon << "" << "Claude is working";
}

void NotchSmallLabelsTest::runningTimes()
{
    QFETCH(NotchLiveActivity, activity);
    QFETCH(QDateTime, now);
    QFETCH(QString, text);
    QFETCH(QString, spoken);
    QCOMPARE(NotchLiveActivityView::text(activity, now), text);
    QCOMPARE(NotchLiveActivityView::spokenText(activity, now), spoken);
}

void NotchSmallLabelsTest::labelsMindTheirCase_data()
{
    QTest::addColumn<NotchLiveActivity>("activity");
    // These labels are made without a current time, so a timer or an agent has none to show and
    // its label is empty.
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("spoken");
    QTest::newRow("caps on") << Activity{Activity::CapsLock{true}} << "ON" << "Caps Lock is on";
    QTest::newRow("caps off") << Activity{Activity::CapsLock{false}} << "OFF" << "Caps Lock is off";
    QTest::newRow("dial off") << Activity{Activity::Dial{0}} << "Off" << "No timer";
    QTest::newRow("dial 25") << Activity{Activity::Dial{25}} << "25 min" << "Timer: 25 minutes";
    QTest::newRow("timer") << Activity{Activity::Timer{noon}} << "" << "Timer running";
    QTest::newRow("agent asks") << Activity{Activity::Agent{AgentKind::cursor, std::nullopt, true, std::nullopt}} << ""
                                << "Cursor is waiting for you";
    QTest::newRow("agent works") << Activity{Activity::Agent{AgentKind::antigravity, noon, false, AgentKind::codex}}
                                 << "" << "Antigravity is working";
}

void NotchSmallLabelsTest::labelsMindTheirCase()
{
    QFETCH(NotchLiveActivity, activity);
    QFETCH(QString, label);
    QFETCH(QString, spoken);
    QCOMPARE(liveActivityLabel(activity), label);
    QCOMPARE(NotchLiveActivityView::accessibleLabel(activity), spoken);
}

void NotchSmallLabelsTest::clockParts_data()
{
    QTest::addColumn<QString>("formatted");
    QTest::addColumn<QString>("hour");
    QTest::addColumn<QString>("minute");
    QTest::addColumn<QString>("period");
    QTest::newRow("12-hour") << "9:41 PM" << "9" << "41" << "PM";
    // U+202F, a narrow no-break space, can part the time from PM; it must neither stop the split
    // nor stay in a part.
    QTest::newRow("narrow no-break space") << QStringLiteral("9:41\u202FPM") << "9" << "41" << "PM";
    QTest::newRow("24-hour") << "21:41" << "21" << "41" << "";
    // Without a colon nothing can be split, so the whole text stands in as the hour.
    QTest::newRow("no colon") << "21h41" << "21h41" << "" << "";
}

void NotchSmallLabelsTest::clockParts()
{
    QFETCH(QString, formatted);
    QFETCH(QString, hour);
    QFETCH(QString, minute);
    QFETCH(QString, period);
    QCOMPARE(clockPartsOfText(formatted), (ClockParts{hour, minute, period}));
    // Real locales: a 24-hour one has no day period, an English one has.
    const QDateTime evening(QDate(2026, 5, 4), QTime(21, 41), Qt::UTC);
    // pindle:: is needed, since the test method of the same name hides the free function in here.
    // The zone is given as UTC so that 21:41 stays 21:41.
    QCOMPARE(pindle::clockParts(evening, QLocale(QLocale::German, QLocale::Germany), QTimeZone::utc()),
             (ClockParts{QStringLiteral("21"), QStringLiteral("41"), QString()}));
    const ClockParts english = pindle::clockParts(evening, QLocale(QLocale::English, QLocale::UnitedStates),
                                                  QTimeZone::utc());
    QCOMPARE(english.hour, QStringLiteral("9"));
    QCOMPARE(english.minute, QStringLiteral("41"));
    QCOMPARE(english.dayPeriod, QStringLiteral("PM"));
    // A locale whose short time has seconds still shows hours and minutes.
    QCOMPARE(pindle::clockParts(evening.addSecs(17), QLocale::c(), QTimeZone::utc()),
             (ClockParts{QStringLiteral("21"), QStringLiteral("41"), QString()}));
}

void NotchSmallLabelsTest::captureSummary()
{
    NotchCapture capture;
    capture.mode = CaptureMode::window;
    capture.pixelWidth = 1440;
    capture.pixelHeight = 900;
    QCOMPARE(notchCaptureSummary(capture), QStringLiteral("Window · 1440×900"));
    capture.mode = CaptureMode::display;
    // Five digits, to show that no thousands separator is put in.
    capture.pixelWidth = 12000;
    QCOMPARE(notchCaptureSummary(capture), QStringLiteral("Full display · 12000×900"));
}

void NotchSmallLabelsTest::liveActivityKeysAndTicks()
{
    // The timer and the dial share their icon; only the text is swapped.
    const Activity timer{Activity::Timer{noon.addSecs(90)}};
    const Activity dial{Activity::Dial{5}};
    QCOMPARE(NotchLiveActivityView::keysOf(timer).icon, NotchLiveActivityView::keysOf(dial).icon);
    QVERIFY(NotchLiveActivityView::keysOf(timer).text != NotchLiveActivityView::keysOf(dial).text);
    NotchLiveActivityView view;
    // The number is the moment of the change, on the same scale that isAnimating is asked with:
    // moving at 0.1, at rest at 1.
    view.show(timer, 0);
    QVERIFY(view.isAnimating(0.1));
    QVERIFY(!view.isAnimating(1));
    view.show(dial, 1);
    QVERIFY(view.isAnimating(1.05));
    // The countdown repaints on the second its text changes, not before.
    const QDateTime almost = noon.addMSecs(250);
    // The timer ends 90 s after noon. At 0.25 s past noon 89.75 s are left, which reads 1:30; the
    // text turns to 1:29 when 89 s are left, at one second past.
    QCOMPARE(NotchLiveActivityView::nextTick(timer, almost), noon.addSecs(1));
    // An ended timer stays at 0:00 and a dial does not count down, so neither has a next tick.
    QCOMPARE(NotchLiveActivityView::nextTick(Activity{Activity::Timer{noon}}, noon.addSecs(3)), std::nullopt);
    QCOMPARE(NotchLiveActivityView::nextTick(dial, noon), std::nullopt);
    // Painting at both scales draws something in the text's own rectangle.
    for (qreal ratio : {1.0, 2.0}) {
        QImage image(QSize(int(160 * ratio), int(32 * ratio)), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::black);
        QPainter painter(&image);
        view.paint(painter, QRectF(0, 0, 160, 32), true, noon, 5);
        const QRectF text = view.textRect(QRectF(0, 0, 160, 32), true, noon);
        // The text ends about 12 points before the right edge, with 2.01 to spare: at most 150.01
        // of 160.
        QVERIFY(text.right() <= 160 - 12 + 2.01);
        int lit = 0;
        // Looks along one line of pixels at half height, row 16 at 1× and row 32 at 2×, and needs
        // to meet a stroke somewhere.
        for (int x = int(text.left() * ratio); x < int(text.right() * ratio); ++x)
            lit += qGray(image.pixel(x, int(16 * ratio))) > 60;
        QVERIFY(lit > 0);
    }
}

void NotchSmallLabelsTest::dialRollsAndSettles()
{
    NotchLiveActivityView view;
    view.show(Activity{Activity::Dial{5}}, 0);
    // The minutes change at 1, so they are rolling at 1.1 and must be at rest by 4.
    view.show(Activity{Activity::Dial{10}}, 1);
    QVERIFY(view.isAnimating(1.1));
    QVERIFY(!view.isAnimating(4));
    // With reduced motion the minutes change at once.
    NotchLiveActivityView still;
    // Set before the first show, so that both changes go by it.
    still.setReduceMotion(true);
    still.show(Activity{Activity::Dial{5}}, 0);
    still.show(Activity{Activity::Dial{10}}, 1);
    QVERIFY(!still.isAnimating(1.25));
}

void NotchSmallLabelsTest::alarmColonAndLabel()
{
    // Lit at noon and dark one second later; with true as the second argument it is lit at that
    // second too.
    QVERIFY(NotchAlarmClockView::colonLit(noon, false));
    QVERIFY(!NotchAlarmClockView::colonLit(noon.addSecs(1), false));
    QVERIFY(NotchAlarmClockView::colonLit(noon.addSecs(1), true));
    QCOMPARE(NotchAlarmClockView::accessibleLabel(5), QStringLiteral("Time's up. Your 5-minute timer has ended."));
    QImage image(330, 110, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        NotchAlarmClockView::paint(painter, QRectF(0, 0, 330, 110), 5, 32, false, noon);
    }
    int accent = 0;
    for (int y = 32; y < 110; ++y)
        for (int x = 0; x < 330; ++x) {
            const QColor c = image.pixelColor(x, y);
            // Counts the orange pixels: strong red, green from 121 to 189 and little blue, so
            // white or grey ones are left out.
            accent += c.red() > 200 && c.green() > 120 && c.green() < 190 && c.blue() < 90;
        }
    QVERIFY(accent > 100);
    // Row 10 lies above the 32 passed to paint, and nothing may be drawn there.
    for (int x = 0; x < 330; ++x)
        QCOMPARE(qGray(image.pixel(x, 10)), 0);
}

QTEST_MAIN(NotchSmallLabelsTest)
#include "tst_notch_small_labels.moc"
