/*
 * Checks how a change from one workspace frame to another is split into timed steps, and how such
 * steps are joined and sampled over time. Small builders make the frames, and describe() turns
 * steps into strings so that a whole sequence can be compared at once. Two tests look at generated
 * lists of steps; the other two hand their own steps to NotchWorkspaceTimeline::make and read
 * positions at chosen moments. No clock runs here: time is a plain number of seconds passed to
 * sample(). The expected strings hold durations from the timing in use, so a change of timing must
 * be followed here.
 */
#include "workspace/notch_workspace_frame.h"

#include <QtTest>

#include <cmath>

using namespace pindle;

namespace {

// makeSteps() passes this timing in, so durations and spring values in its expected strings, such
// as "spring(0.22) 0.42", must change along with the standard.
const NotchWorkspaceTiming& standard = NotchWorkspaceTiming::standard();

// Sets the fields that makeSteps() compares and leaves the shake at its default, which
// alarmShake() reads from the generated steps instead.
NotchWorkspaceFrame frame(double width, double height, double content, double arrival, NotchWorkspaceContent shows)
{
    NotchWorkspaceFrame f;
    f.size = QSizeF(width, height);
    f.content = content;
    f.arrival = arrival;
    f.shows = std::move(shows);
    return f;
}

// The closed notch: nothing shown, content at 0, arrival at 1. sampling() measures its shares from
// this 185x32, so the numbers there must match these.
const NotchWorkspaceFrame resting = frame(185, 32, 0, 1, NotchWorkspaceContent::none());
// A tab's frame at rest, with content and arrival both complete. The height is open to the caller
// because the refit rows need differences as small as half a point.
NotchWorkspaceFrame tab(NotchWorkspaceTab t, double height = 302)
{
    return frame(680, height, 1, 1, NotchWorkspaceContent::workspace(t));
}
NotchWorkspaceFrame notice(NotchWorkspaceNotice::Kind kind, double width = 335, double height = 100)
{
    return frame(width, height, 1, 1, NotchWorkspaceContent::notice(NotchWorkspaceNotice::plain(kind)));
}

// Asks for a notice first and a tab second; content with neither is written as "none", which is
// how the closing rows name the emptied housing.
QString showsName(const NotchWorkspaceContent& shows)
{
    if (const NotchWorkspaceNotice* n = shows.notice())
        return caseName(n->kind());
    if (const std::optional<NotchWorkspaceTab> t = shows.tab())
        return caseName(*t);
    return QStringLiteral("none");
}

// "spring(0.22) 0.42 settle 0.21 stretch 0.18 -> 680x302 c1 a1 commands"
QString describe(const NotchWorkspaceStep& s)
{
    QString text = s.curve.name() + QLatin1Char(' ') + QString::number(s.duration);
    // Settle and stretch are written when above zero, so a step that gains one unexpectedly no
    // longer matches its expected string.
    if (s.settle > 0)
        text += QStringLiteral(" settle ") + QString::number(s.settle);
    if (s.stretch > 0)
        text += QStringLiteral(" stretch ") + QString::number(s.stretch);
    if (s.lands)
        text += QStringLiteral(" lands");
    // A cue other than buzz is written as "retracting", so a further kind of cue would need its
    // own word here to be told apart.
    if (s.cue)
        text += s.cue == NotchWorkspaceCue::buzz ? QStringLiteral(" buzz") : QStringLiteral(" retracting");
    text += QStringLiteral(" -> %1x%2 c%3 a%4 %5")
                .arg(s.frame.size.width())
                .arg(s.frame.size.height())
                .arg(s.frame.content)
                .arg(s.frame.arrival)
                .arg(showsName(s.frame.shows));
    return text;
}

QStringList describe(const QList<NotchWorkspaceStep>& steps)
{
    QStringList all;
    for (const NotchWorkspaceStep& s : steps)
        all << describe(s);
    return all;
}

} // namespace

class NotchWorkspaceTimelineTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void makeSteps_data();
    void makeSteps();
    void alarmShake_data();
    void alarmShake();
    void layoutJoinsSegmentsWhereTheyEnd();
    void sampling_data();
    void sampling();
};

// Each row gives both ends of a change, the state it leads to and two switches, then the exact
// steps in order. An empty list means that nothing is to be played.
void NotchWorkspaceTimelineTest::makeSteps_data()
{
    using Kind = NotchWorkspaceNotice::Kind;
    QTest::addColumn<NotchWorkspaceFrame>("from");
    QTest::addColumn<NotchWorkspaceFrame>("to");
    QTest::addColumn<NotchWorkspaceState>("state");
    QTest::addColumn<bool>("arrives");
    QTest::addColumn<bool>("reduceMotion");
    QTest::addColumn<QStringList>("steps");

    const auto E = NotchWorkspaceState::expanded;
    const auto C = NotchWorkspaceState::compact;
    const auto R = NotchWorkspaceState::resting;
    QTest::newRow("nothing changes") << tab(NotchWorkspaceTab::clipboard) << tab(NotchWorkspaceTab::clipboard) << E
                                     << false << false << QStringList();
    // The frames are equal, yet arrival makes steps: it is put to 0 without taking time, then
    // springs back to 1 while size and content stay as they are.
    QTest::newRow("an arrival on the same content")
        << notice(Kind::captured) << notice(Kind::captured) << C << true << false
        << QStringList{"instant 0 -> 335x100 c1 a0 captured",
                       "spring(0.2) 0.38 settle 0.19 -> 335x100 c1 a1 captured"};
    QTest::newRow("a tab switch of equal sizes only swaps")
        << tab(NotchWorkspaceTab::notes) << tab(NotchWorkspaceTab::prompter) << E << false << false
        << QStringList{"instant 0 -> 680x302 c1 a1 prompter"};
    // The new tab is swapped in at the old height of 200 first, and then the housing grows to 260
    // with the new content already in it.
    QTest::newRow("a tab switch that grows")
        << tab(NotchWorkspaceTab::commands, 200) << tab(NotchWorkspaceTab::shelf, 260) << E << false << false
        << QStringList{"instant 0 -> 680x200 c1 a1 shelf", "spring(0.16) 0.3 settle 0.15 -> 680x260 c1 a1 shelf"};
    QTest::newRow("half a point is no move") << tab(NotchWorkspaceTab::clipboard, 302.5)
                                             << tab(NotchWorkspaceTab::clipboard) << E << false << false
                                             << QStringList();
    // The difference is now 0.51 instead of 0.5, just over the limit, so one short step carries
    // the height to 302. The row before it fixes the limit itself as no move.
    QTest::newRow("a little more is a refit")
        << tab(NotchWorkspaceTab::clipboard, 302.51) << tab(NotchWorkspaceTab::clipboard) << E << false << false
        << QStringList{"spring(0.1) 0.28 lands -> 680x302 c1 a1 clipboard"};
    // The content is exchanged while it is still invisible at the notch's size; a single spring
    // then drives both the growth and the fade from c0 to c1.
    QTest::newRow("opening from the notch")
        << resting << tab(NotchWorkspaceTab::commands) << E << false << false
        << QStringList{"instant 0 -> 185x32 c0 a1 commands",
                       "spring(0.22) 0.42 settle 0.21 stretch 0.18 -> 680x302 c1 a1 commands"};
    QTest::newRow("the hover bump springs more")
        << resting << notice(Kind::hover, 205, 54) << C << false << false
        << QStringList{"instant 0 -> 185x32 c0 a1 hover",
                       "spring(0.45) 0.36 settle 0.18 stretch 0.18 -> 205x54 c1 a1 hover"};
    // Three phases: the old notice fades out at its own size, the content is swapped at c0 where
    // the change can't be seen, and the last step resizes and fades in together.
    QTest::newRow("a new notice fades the old one out")
        << notice(Kind::copied, 335, 100) << notice(Kind::shelfFull, 315, 86) << C << false << false
        << QStringList{"easeOut 0.1 -> 335x100 c0 a1 copied", "instant 0 -> 335x100 c0 a1 shelfFull",
                       "spring(0.1) 0.28 lands -> 315x86 c1 a1 shelfFull"};
    // With no size to travel, the last step is a plain fade of 0.12 s in place of the spring of
    // the row before it.
    QTest::newRow("same size, new content: a fade in")
        << notice(Kind::copied) << notice(Kind::fileAdded) << C << false << false
        << QStringList{"easeOut 0.1 -> 335x100 c0 a1 copied", "instant 0 -> 335x100 c0 a1 fileAdded",
                       "easeOut 0.12 -> 335x100 c1 a1 fileAdded"};
    // The content stays at 0 to the end because the resting frame shows none; the fade has to be
    // over before the housing shrinks around it.
    QTest::newRow("closing") << tab(NotchWorkspaceTab::agents) << resting << R << false << false
                             << QStringList{"easeOut 0.1 -> 680x302 c0 a1 agents", "instant 0 -> 680x302 c0 a1 none",
                                            "spring(0.1) 0.34 lands -> 185x32 c0 a1 none"};
    // Reduced motion replaces the 0.34 s spring with an easeInOut of 0.2 s. The fade before it
    // keeps its 0.1 s.
    QTest::newRow("closing with reduced motion")
        << tab(NotchWorkspaceTab::agents) << resting << R << false << true
        << QStringList{"easeOut 0.1 -> 680x302 c0 a1 agents", "instant 0 -> 680x302 c0 a1 none",
                       "easeInOut 0.2 -> 185x32 c0 a1 none"};
    // Size and arrival go one after the other here: 0.2 s to reach 335x100 with arrival still at
    // 0, then 0.2 s for the arrival, 0.4 s in all.
    QTest::newRow("an arrival with reduced motion")
        << resting << notice(Kind::captured) << C << true << true
        << QStringList{"instant 0 -> 185x32 c0 a0 captured", "easeInOut 0.2 -> 335x100 c1 a0 captured",
                       "easeInOut 0.2 -> 335x100 c1 a1 captured"};
}

void NotchWorkspaceTimelineTest::makeSteps()
{
    QFETCH(NotchWorkspaceFrame, from);
    QFETCH(NotchWorkspaceFrame, to);
    QFETCH(NotchWorkspaceState, state);
    QFETCH(bool, arrives);
    QFETCH(bool, reduceMotion);
    QFETCH(QStringList, steps);
    QCOMPARE(describe(NotchWorkspaceStep::makeSteps(from, to, state, arrives, standard, reduceMotion)), steps);
}

void NotchWorkspaceTimelineTest::alarmShake_data()
{
    QTest::addColumn<int>("buzzes");
    QTest::addColumn<int>("shakes");
    QTest::addColumn<bool>("reduceMotion");
    QTest::addColumn<QStringList>("firstRound"); // offsets and cues of one round, then the rest
    QTest::addColumn<int>("stepCount");
    QTest::addColumn<double>("duration");

    // Ten swings and a rest make 11 steps a round, 132 in twelve rounds. The swings change sides
    // and lose 0.3 each time, down to 0.6, and the tenth goes to 0. A round lasts 16.2 / 12 = 1.35
    // s, which leaves 0.045 s a swing beside the rest of 0.9 s.
    QTest::newRow("standard") << 12 << 10 << false
                              << QStringList{"3 buzz", "-2.7", "2.4", "-2.1", "1.8", "-1.5", "1.2", "-0.9", "0.6",
                                             "0", "rest 0.9"}
                              << 12 * 11 << 16.2;
    // The single swing is also the last one, so its offset is 0, but it still carries the buzz.
    // Two rounds of 0.045 + 0.9 s make 1.89 s.
    QTest::newRow("one swing a round") << 2 << 1 << false << QStringList{"0 buzz", "rest 0.9"} << 4 << 1.89;
    QTest::newRow("no buzzes, no shaking") << 0 << 10 << false << QStringList() << 0 << 0.0;
    // One held step of 0.45 s takes the place of the ten swings, so the rounds and their buzzes
    // keep the standard rhythm: 12 * 1.35 = 16.2 s from 24 steps.
    QTest::newRow("reduced motion keeps still and still buzzes")
        << 12 << 10 << true << QStringList{"0 buzz still 0.45", "rest 0.9"} << 24 << 16.2;
}

void NotchWorkspaceTimelineTest::alarmShake()
{
    QFETCH(int, buzzes);
    QFETCH(int, shakes);
    QFETCH(bool, reduceMotion);
    QFETCH(QStringList, firstRound);
    QFETCH(int, stepCount);
    QFETCH(double, duration);

    NotchWorkspaceTiming timing;
    timing.alarmBuzzes = buzzes;
    timing.alarmShakes = shakes;
    const NotchWorkspaceFrame target = notice(NotchWorkspaceNotice::Kind::alarm, 335, 110);
    const QList<NotchWorkspaceStep> steps = NotchWorkspaceStep::alarmShake(target, timing, reduceMotion);
    QCOMPARE(steps.size(), stepCount);
    QStringList round;
    // The steps hold every round while the expected list holds one, so the loop stops after the
    // first. With no buzzes both are empty and nothing is read.
    for (qsizetype i = 0; i < std::min<qsizetype>(steps.size(), firstRound.size()); ++i) {
        const NotchWorkspaceStep& s = steps[i];
        QString text;
        if (i == firstRound.size() - 1) {
            QCOMPARE(s.frame, target); // the rest ends where it started
            text = QStringLiteral("rest ") + QString::number(s.duration);
        } else {
            // Offsets rounded to the tenth they are written in.
            text = QString::number(std::round(s.frame.shake * 10) / 10);
            if (s.cue == NotchWorkspaceCue::buzz)
                text += QStringLiteral(" buzz");
            // The duration is written for a held step alone, which makes the reduced motion row
            // show that the time of the swings was kept.
            if (s.curve.kind() == PoseCurve::Kind::instant)
                text += QStringLiteral(" still ") + QString::number(s.duration);
        }
        round << text;
    }
    QCOMPARE(round, firstRound);
    // Counted over the whole list, since the comparison above covers just the first round: there
    // must be one buzz to a round.
    int cues = 0;
    for (const NotchWorkspaceStep& s : steps)
        cues += s.cue == NotchWorkspaceCue::buzz;
    QCOMPARE(cues, buzzes);
    // Up to 132 durations are added up, which collects rounding, so the sum may be off by a
    // billionth of a second.
    QVERIFY(qAbs(NotchWorkspaceTimeline::make(steps, target).duration - duration) < 1e-9);
}

void NotchWorkspaceTimelineTest::layoutJoinsSegmentsWhereTheyEnd()
{
    // Zero-length steps all start at once and take no time.
    NotchWorkspaceStep swap;
    swap.frame = tab(NotchWorkspaceTab::clipboard);
    const NotchWorkspaceTimeline instant = NotchWorkspaceTimeline::make({swap, swap, swap}, resting);
    QCOMPARE(instant.duration, 0.0);
    for (const NotchWorkspaceTimeline::Segment& segment : instant.segments)
        QCOMPARE(segment.start, 0.0);

    // A bouncy spring cut short by its settle time hands on where it really
    // is, not its target, and the next segment starts from there.
    NotchWorkspaceStep grow;
    // The spring has to be still off its height of 302 when its 0.4 s are over; a calmer curve
    // could make the check on the handed-on height fail.
    grow.frame = tab(NotchWorkspaceTab::clipboard);
    grow.duration = 0.4;
    grow.curve = PoseCurve::spring(0.9);
    // Has the same target as the spring before it, so what it travels is just the distance the
    // spring had left. Its 1 s brings the total to 1.4 s.
    NotchWorkspaceStep hold;
    hold.frame = grow.frame;
    hold.duration = 1;
    hold.curve = PoseCurve::easeInOut();
    const NotchWorkspaceTimeline timeline = NotchWorkspaceTimeline::make({grow, hold}, resting);
    QCOMPARE(timeline.segments.size(), 2);
    QCOMPARE(timeline.segments[1].start, 0.4);
    const NotchWorkspaceFrame handedOn = timeline.segments[1].from;
    // The join is read from both sides: the end of the first segment must equal the start of the
    // second, and the timeline sampled at the seam must give that frame too, so nothing jumps
    // there.
    QCOMPARE(handedOn, timeline.segments[0].sample(0.4));
    QVERIFY(handedOn.size.height() != grow.frame.size.height());
    QCOMPARE(timeline.sample(0.4), handedOn);
    QCOMPARE(timeline.duration, 1.4);
}

void NotchWorkspaceTimelineTest::sampling_data()
{
    QTest::addColumn<PoseCurve>("curve");
    QTest::addColumn<double>("settle");
    QTest::addColumn<double>("stretch");
    QTest::addColumn<bool>("lands");
    QTest::addColumn<double>("at");
    // The width and height done, as shares of the way (1 = arrived).
    QTest::addColumn<double>("widthDone");
    // A negative share stands for "not there yet": sampling() then checks that the value is below
    // 1 instead of comparing it.
    QTest::addColumn<double>("heightDone");
    QTest::addColumn<bool>("passesTheTarget"); // anywhere along the step

    // A stretch of 0.18 lets the width finish in the first 82 percent of the step: 0.42 * 0.82 =
    // 0.3444 s. The height is still on its way at that moment.
    QTest::newRow("a stretched width arrives at 0.3444 s")
        << PoseCurve::easeInOut() << 0.0 << 0.18 << false << 0.42 * (1 - 0.18) << 1.0 << -1.0 << false;
    QTest::newRow("without stretch both arrive together")
        << PoseCurve::easeInOut() << 0.0 << 0.0 << false << 0.42 * (1 - 0.18) << -1.0 << -1.0 << false;
    QTest::newRow("a bouncy spring passes its target") << PoseCurve::spring(0.5) << 0.0 << 0.0 << false << 0.1
                                                       << -1.0 << -1.0 << true;
    QTest::newRow("a landing spring never does") << PoseCurve::spring(0.5) << 0.0 << 0.0 << true << 0.1 << -1.0
                                                 << -1.0 << false;
    // 1.0 s lies beyond 0.42 and 0.21 s together, so both shares are exactly 1, although the
    // spring did swing past the target earlier.
    QTest::newRow("the end is the target, exactly") << PoseCurve::spring(0.5) << 0.21 << 0.18 << false << 1.0
                                                    << 1.0 << 1.0 << true;
}

void NotchWorkspaceTimelineTest::sampling()
{
    QFETCH(PoseCurve, curve);
    QFETCH(double, settle);
    QFETCH(double, stretch);
    QFETCH(bool, lands);
    QFETCH(double, at);
    QFETCH(double, widthDone);
    QFETCH(double, heightDone);
    QFETCH(bool, passesTheTarget);

    NotchWorkspaceStep step;
    step.frame = tab(NotchWorkspaceTab::commands);
    step.duration = 0.42;
    step.curve = curve;
    step.settle = settle;
    step.stretch = stretch;
    step.lands = lands;
    const NotchWorkspaceTimeline timeline = NotchWorkspaceTimeline::make({step}, resting);
    const NotchWorkspaceFrame f = timeline.sample(at);
    // Turns the size back into a share of the way from resting to the tab: 495 points of width and
    // 270 of height. A width of 432.5 would give 0.5.
    const double width = (f.size.width() - 185) / (680 - 185);
    const double height = (f.size.height() - 32) / (302 - 32);
    if (widthDone >= 0)
        QCOMPARE(width, widthDone);
    else
        QVERIFY2(width < 1, qPrintable(QString::number(width)));
    if (heightDone >= 0)
        QCOMPARE(height, heightDone);
    else
        QVERIFY2(height < 1, qPrintable(QString::number(height)));
    if (at >= timeline.duration)
        QCOMPARE(f, step.frame);

    bool passed = false;
    // Walks the step at 240 samples a second, about a hundred over 0.42 s. Either side going past
    // its target counts; the small margin keeps rounding at the target from counting.
    for (double t = 0; t <= timeline.duration; t += 1.0 / 240) {
        const NotchWorkspaceFrame s = timeline.sample(t);
        passed = passed || s.size.height() > 302 + 1e-9 || s.size.width() > 680 + 1e-9;
    }
    QCOMPARE(passed, passesTheTarget);
}

// Needs no display: the tests work on values, so a core application is enough.
QTEST_GUILESS_MAIN(NotchWorkspaceTimelineTest)
#include "tst_notch_workspace_timeline.moc"
