/*
 * Plays timelines of steps through the workspace animator and checks which frames, cues and
 * settling come out, and when. The clock is ticked by hand, so no real time passes: a test calls
 * play(), then moves `now` on and hands it to the clock, which drives the animator. Cues and
 * settling go into one log, so their order can be compared as a list. Whether the clock runs, and
 * how often it was started, shows when the animator needs frames at all.
 */
#include "character/frame_clock.h"
#include "workspace/notch_workspace_animator.h"

#include <QSignalSpy>
#include <QtTest>

using namespace pindle;

namespace {

NotchWorkspaceFrame sized(double width, double height)
{
    NotchWorkspaceFrame f;
    f.size = QSizeF(width, height);
    f.content = 1;
    return f;
}

NotchWorkspaceStep stepTo(const NotchWorkspaceFrame& frame, double duration, PoseCurve curve = PoseCurve::easeInOut(),
                          std::optional<NotchWorkspaceCue> cue = std::nullopt)
{
    NotchWorkspaceStep s;
    s.frame = frame;
    s.duration = duration;
    s.curve = curve;
    s.cue = cue;
    return s;
}

struct Fixture
{
    // The animator is built with this clock, so the clock must be declared first: members are made
    // in this order and destroyed in reverse.
    ManualFrameClock clock;
    NotchWorkspaceAnimator animator{sized(185, 32), clock};
    QStringList log; // cues and settling, in order
    double now = 100;

    Fixture()
    {
        animator.onCue = [this](NotchWorkspaceCue cue) {
            log << (cue == NotchWorkspaceCue::buzz ? QStringLiteral("buzz") : QStringLiteral("retracting"));
        };
        animator.onSettled = [this] { log << QStringLiteral("settled"); };
    }
    // One display frame `seconds` after the previous one.
    void frameAfter(double seconds)
    {
        // The time moves before the tick, so a clock whose `time` reads `now` agrees with the tick
        // it sends. Negative seconds turn the clock back.
        now += seconds;
        clock.tick(now);
    }
};

} // namespace

class NotchWorkspaceAnimatorTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void playing_data();
    void playing();
    void aCueThatPlaysEndsTheOldTickUnpublished();
    void aStalledClockMovesOnATenthOfASecond_data();
    void aStalledClockMovesOnATenthOfASecond();
    void theFirstFrameCountsFromThePlay_data();
    void theFirstFrameCountsFromThePlay();
};

void NotchWorkspaceAnimatorTest::playing_data()
{
    QTest::addColumn<QList<NotchWorkspaceStep>>("steps");
    QTest::addColumn<QStringList>("duringPlay"); // what play() itself told
    QTest::addColumn<bool>("clockRuns");
    QTest::addColumn<QStringList>("atTheEnd");

    const NotchWorkspaceFrame wide = sized(680, 302);
    QTest::newRow("nothing to play settles at once")
        << QList<NotchWorkspaceStep>{} << QStringList{"settled"} << false << QStringList{"settled"};
    QTest::newRow("a jump lands in the first frame")
        << QList<NotchWorkspaceStep>{stepTo(wide, 0, PoseCurve::instant())} << QStringList{"settled"} << false
        << QStringList{"settled"};
    // The first cue sounds inside play(), the second once the 0.3 s step is over. The whole
    // timeline lasts 0.5 s, about 30 frames of 1/60 s.
    QTest::newRow("a cue on the first step fires in play")
        << QList<NotchWorkspaceStep>{stepTo(wide, 0.3, PoseCurve::easeInOut(), NotchWorkspaceCue::buzz),
                                     stepTo(sized(185, 32), 0.2, PoseCurve::easeOut(), NotchWorkspaceCue::retracting)}
        << QStringList{"buzz"} << true << QStringList{"buzz", "retracting", "settled"};
}

void NotchWorkspaceAnimatorTest::playing()
{
    QFETCH(QList<NotchWorkspaceStep>, steps);
    QFETCH(QStringList, duringPlay);
    QFETCH(bool, clockRuns);
    QFETCH(QStringList, atTheEnd);

    Fixture f;
    f.animator.play(steps);
    QCOMPARE(f.log, duringPlay);
    QCOMPARE(f.clock.isRunning(), clockRuns);
    // A clock started and stopped again within play() would pass the check above; the count
    // catches it.
    QCOMPARE(f.clock.startCount(), clockRuns ? 1 : 0);
    // The limit of 200 frames is about 3.3 s, well past the longest row, so a timeline that never
    // ends fails below instead of hanging.
    for (int i = 0; i < 200 && f.clock.isRunning(); ++i)
        f.frameAfter(1.0 / 60);
    QCOMPARE(f.log, atTheEnd);
    QVERIFY(!f.animator.isPlaying());
    QVERIFY(!f.clock.isRunning());
    // Exactly where the last step goes, whatever its curve did.
    QCOMPARE(f.animator.frame(), steps.isEmpty() ? sized(185, 32) : steps.last().frame);
}

void NotchWorkspaceAnimatorTest::aCueThatPlaysEndsTheOldTickUnpublished()
{
    Fixture f;
    const NotchWorkspaceFrame first = sized(300, 60);
    const NotchWorkspaceFrame ofTheOld = sized(500, 200);
    const NotchWorkspaceFrame replacement = sized(185, 40);
    f.animator.play({stepTo(first, 0.05, PoseCurve::instant()),
                     stepTo(ofTheOld, 0.5, PoseCurve::easeInOut(), NotchWorkspaceCue::buzz),
                     stepTo(ofTheOld, 0.5, PoseCurve::easeInOut(), NotchWorkspaceCue::retracting)});
    // Takes the place of the fixture's cue handler and calls play() from inside a tick, while the
    // animator is still working through the old timeline.
    f.animator.onCue = [&](NotchWorkspaceCue cue) {
        f.log << QStringLiteral("cue %1").arg(int(cue));
        f.animator.play({stepTo(replacement, 1.0, PoseCurve::instant())});
    };
    // Attached after the first play(), so whatever that call published is not counted.
    QSignalSpy frames(&f.animator, &NotchWorkspaceAnimator::frameChanged);
    f.frameAfter(0); // the clock's first frame only sets its time
    f.frameAfter(0.1);
    // The buzz replaced the timeline: its frame is the new one's, and no
    // frame of the old timeline was published after the cue.
    QCOMPARE(f.log, QStringList{"cue 1"});
    QCOMPARE(frames.count(), 1);
    QCOMPARE(f.animator.frame(), replacement);
    // 100 ticks of 0.05 s make 5 s, longer than either timeline, so a cue left over from the old
    // one would have shown up.
    for (int i = 0; i < 100; ++i)
        f.frameAfter(0.05);
    // The old timeline's retracting cue never fired.
    QCOMPARE(f.log, (QStringList{"cue 1", "settled"}));
}

void NotchWorkspaceAnimatorTest::aStalledClockMovesOnATenthOfASecond_data()
{
    QTest::addColumn<double>("speed");
    QTest::addColumn<double>("stall");
    QTest::addColumn<double>("advanced");

    // The gap between two frames is cut to 0.1 s first and multiplied by the speed after: 2 s at
    // double speed gives 0.1 × 2 = 0.2. A negative gap counts as 0.
    QTest::newRow("two seconds asleep") << 1.0 << 2.0 << 0.1;
    QTest::newRow("at double speed") << 2.0 << 2.0 << 0.2;
    QTest::newRow("a clock that went back") << 1.0 << -3.0 << 0.0;
    QTest::newRow("an ordinary frame") << 1.0 << 0.016 << 0.016;
}

void NotchWorkspaceAnimatorTest::aStalledClockMovesOnATenthOfASecond()
{
    QFETCH(double, speed);
    QFETCH(double, stall);
    QFETCH(double, advanced);
    Fixture f;
    f.animator.setSpeed(speed);
    f.animator.play({stepTo(sized(680, 302), 5)});
    f.frameAfter(0);
    QCOMPARE(f.animator.time(), 0.0);
    f.frameAfter(stall);
    QCOMPARE(f.animator.time(), advanced);
}

void NotchWorkspaceAnimatorTest::theFirstFrameCountsFromThePlay_data()
{
    QTest::addColumn<bool>("clockTellsTheTime");
    QTest::addColumn<double>("speed");
    QTest::addColumn<double>("firstTickAfter");
    QTest::addColumn<double>("playedByTheFirstFrame");

    // A clock the play starts ticks at once: its first frame still moves a
    // frame's worth rather than paint the still picture again.
    QTest::newRow("a clock that ticks at once") << true << 1.0 << 0.0005 << 1.0 / 60;
    // The first frame plays the longer of 1/60 s and the time since play(), times the speed:
    // 0.0005 s becomes 1/60, doubled to 2/60, while 0.03 s in the next row is already longer and
    // stays.
    QTest::newRow("at twice the speed") << true << 2.0 << 0.0005 << 2.0 / 60;
    QTest::newRow("a first tick later than a frame") << true << 1.0 << 0.03 << 0.03;
    QTest::newRow("a clock that cannot: the first frame only starts") << false << 1.0 << 0.01 << 0.0;
}

void NotchWorkspaceAnimatorTest::theFirstFrameCountsFromThePlay()
{
    QFETCH(bool, clockTellsTheTime);
    QFETCH(double, speed);
    QFETCH(double, firstTickAfter);
    QFETCH(double, playedByTheFirstFrame);
    Fixture f;
    // Must be set before play(), which reads the starting time from it; without it the first tick
    // can only set the start.
    if (clockTellsTheTime)
        f.clock.time = [&f] { return f.now; };
    f.animator.setSpeed(speed);
    f.animator.play({stepTo(sized(680, 302), 0.5, PoseCurve::easeOut())});
    f.frameAfter(firstTickAfter);
    QCOMPARE(f.animator.time(), playedByTheFirstFrame);
    QCOMPARE(f.animator.frame().size.width() > 185, playedByTheFirstFrame > 0);
}

QTEST_GUILESS_MAIN(NotchWorkspaceAnimatorTest)
#include "tst_notch_workspace_animator.moc"
