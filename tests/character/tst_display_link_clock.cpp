#include "character/display_link_clock.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

using namespace pindle;
using namespace Qt::StringLiterals;

// Runs on Qt's offscreen platform with two screens, A at 60 Hz and B.
class TestDisplayLinkClock : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void startTwiceKeepsOneTimer();
    void firstFrameComesAtOnce_data();
    void firstFrameComesAtOnce();
    void followsTheScreenItIsGiven();
    void screenRemovedWhileRunning();
    void withoutScreensTicksAt60Hz();
    void intervals_data();
    void intervals();
};

void TestDisplayLinkClock::startTwiceKeepsOneTimer()
{
    DisplayLinkClock clock;
    QVERIFY(!clock.isRunning());
    clock.start();
    clock.start();
    QVERIFY(clock.isRunning());
    QCOMPARE(clock.linkScreen(), QGuiApplication::primaryScreen());
    QCOMPARE(clock.intervalMs(), 17);
    clock.stop();
    QVERIFY(!clock.isRunning());
    QCOMPARE(clock.linkScreen(), nullptr);
    clock.stop(); // stopping a stopped clock does nothing
    QVERIFY(!clock.isRunning());
}

void TestDisplayLinkClock::firstFrameComesAtOnce_data()
{
    // What is done to the clock, in order ("deliver" hands out what is
    // posted), and how many frames it gave, all delivered at the end.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("frames");
    QTest::newRow("started") << QStringList{u"start"_s} << 1;
    QTest::newRow("started twice") << QStringList{u"start"_s, u"start"_s} << 1;
    QTest::newRow("stopped before its first frame") << QStringList{u"start"_s, u"stop"_s} << 0;
    QTest::newRow("started again before its first frame") << QStringList{u"start"_s, u"stop"_s, u"start"_s} << 1;
    // An animation that ends as the next begins: the pace is kept.
    QTest::newRow("started again within a frame of its last")
        << QStringList{u"start"_s, u"deliver"_s, u"stop"_s, u"start"_s} << 1;
}

// A stopped clock that starts gives its first frame as soon as the event
// loop comes round, not one interval later; no timer has to run for it.
void TestDisplayLinkClock::firstFrameComesAtOnce()
{
    QFETCH(QStringList, steps);
    QFETCH(int, frames);
    DisplayLinkClock clock;
    QList<double> times;
    clock.onFrame = [&times](double seconds) { times << seconds; };
    const double from = DisplayLinkClock::now();
    for (const QString& step : steps) {
        if (step == u"start"_s)
            clock.start();
        else if (step == u"stop"_s)
            clock.stop();
        else
            QCoreApplication::sendPostedEvents();
    }
    QCoreApplication::sendPostedEvents();
    const double to = DisplayLinkClock::now();
    const double interval = DisplayLinkClock::intervalForRate(QGuiApplication::primaryScreen()->refreshRate()) / 1000.0;
    if (frames == 1 && times.size() == 2 && to - from >= interval)
        QSKIP("a whole frame passed between the steps: the machine is too busy to tell");
    QCOMPARE(times.size(), frames);
    for (double time : std::as_const(times)) {
        QVERIFY(time >= from);
        QVERIFY(time <= to);
    }
}

void TestDisplayLinkClock::followsTheScreenItIsGiven()
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    QCOMPARE(screens.size(), 2);
    DisplayLinkClock clock;
    // Stopped: only stored.
    clock.setScreen(screens[1]);
    QVERIFY(!clock.isRunning());
    clock.start();
    QCOMPARE(clock.linkScreen(), screens[1]);
    // Running: a different screen restarts the clock on it at once.
    clock.setScreen(screens[0]);
    QVERIFY(clock.isRunning());
    QCOMPARE(clock.linkScreen(), screens[0]);
    clock.setScreen(nullptr); // back to the primary screen
    QVERIFY(clock.isRunning());
    QCOMPARE(clock.linkScreen(), QGuiApplication::primaryScreen());
}

void TestDisplayLinkClock::screenRemovedWhileRunning()
{
    QScreen* second = QGuiApplication::screens().at(1);
    DisplayLinkClock clock(second);
    clock.start();
    QCOMPARE(clock.linkScreen(), second);
    Q_EMIT qGuiApp->screenRemoved(second);
    // Let go of the screen and carry on, on the primary one.
    QCOMPARE(clock.screen(), nullptr);
    QVERIFY(clock.isRunning());
    QCOMPARE(clock.linkScreen(), QGuiApplication::primaryScreen());

    // The last screen going away leaves the 60 Hz timer.
    QScreen* primary = QGuiApplication::primaryScreen();
    DisplayLinkClock last(nullptr, nullptr, [primary] { return primary; });
    last.start();
    Q_EMIT qGuiApp->screenRemoved(primary);
    QVERIFY(last.isRunning());
    QVERIFY(last.isOnFallbackTimer());
    QCOMPARE(last.linkScreen(), nullptr);
}

void TestDisplayLinkClock::withoutScreensTicksAt60Hz()
{
    DisplayLinkClock clock(nullptr, nullptr, [] { return nullptr; });
    clock.start();
    QVERIFY(clock.isOnFallbackTimer());
    QCOMPARE(clock.intervalMs(), 17);
    // A screen set while on the timer waits for the next start.
    clock.setScreen(QGuiApplication::primaryScreen());
    QVERIFY(clock.isOnFallbackTimer());
    clock.stop();
    QVERIFY(!clock.isRunning());
    QVERIFY(!clock.isOnFallbackTimer());
    clock.start();
    QCOMPARE(clock.linkScreen(), QGuiApplication::primaryScreen());
}

void TestDisplayLinkClock::intervals_data()
{
    QTest::addColumn<double>("hertz");
    QTest::addColumn<int>("ms");
    QTest::newRow("60") << 60.0 << 17;
    QTest::newRow("144") << 144.0 << 7;
    QTest::newRow("30") << 30.0 << 33;
    QTest::newRow("unknown 0") << 0.0 << 17;
    QTest::newRow("NaN") << std::nan("") << 17;
    QTest::newRow("absurd") << 1e9 << 1;
}

void TestDisplayLinkClock::intervals()
{
    QFETCH(double, hertz);
    QFETCH(int, ms);
    QCOMPARE(DisplayLinkClock::intervalForRate(hertz), ms);
}

int main(int argc, char** argv)
{
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(R"({"screens": [
        {"name": "A", "x": 0, "y": 0, "width": 800, "height": 600, "logicalDpi": 96, "logicalBpi": 96, "dpr": 1},
        {"name": "B", "x": 800, "y": 0, "width": 1024, "height": 768, "logicalDpi": 96, "logicalBpi": 96, "dpr": 2}]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
    QGuiApplication app(argc, argv);
    TestDisplayLinkClock test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_display_link_clock.moc"
