/*
 * Checks when the layer beside the notch draws a running timer, how it fades in and how little it
 * repaints. A test sets the openness, the timer and what the workspace shows, then reads the
 * result from the layer's pixels, its activity rectangle and its accessible name. Time comes from
 * the surface's scheduler and stands still until a test advances it, so a five minute timer reads
 * 5:00 until then.
 */
#include "livingnotch/living_notch_live_activity_layer.h"
#include "support/living_notch_surface.h"
#include "support/paint_counter.h"
#include "workspace/notch_workspace_animator.h"
#include "workspace/notch_workspace_layout.h"
#include "workspace/notch_workspace_model.h"

#include <QAccessible>
#include <QImage>
#include <QtTest>

using namespace pindle;

namespace {

enum class Shows { none, tab, hoverNotice, alarmNotice };
enum class Activity { none, timer, timerEnded };

// A notch resting open beside a running timer, with the workspace model the
// layer reads; the test sets the openness and what the workspace shows.
struct Fixture
{
    testing::LivingNotchSurface surface;
    ManualFrameClock workspaceClock;
    NotchWorkspaceModel workspace{NotchWorkspaceLayout{}, workspaceClock};
    bool showsWorkspace = false;
    bool workspaceDrawsActivity = false;
    // Declared last, so it is destroyed first, while the model, workspace and scheduler its
    // callbacks read are still alive. The callbacks look at the flags above at the moment of the
    // call, so a changed flag counts from the layer's next look.
    LivingNotchLiveActivityLayer layer{{.peek = surface.model,
                                        .workspace = workspace,
                                        .scheduler = surface.scheduler,
                                        .showsWorkspace = [this] { return showsWorkspace; },
                                        .workspaceDrawsActivity = [this] { return workspaceDrawsActivity; },
                                        .now = [this] { return seconds(); },
                                        .wallNow = [this] { return surface.scheduler.wallNow(); }}};

    double seconds() const
    {
        return std::chrono::duration<double>(surface.scheduler.now().time_since_epoch()).count();
    }
    Fixture()
    {
        surface.model.setNotchSize({185, 32});
        surface.model.setStageSize({520, 300});
        layer.resize(520, 300);
    }
    void startTimer()
    {
        workspace.setLiveActivity(NotchLiveActivity{NotchLiveActivity::Timer{
            surface.scheduler.wallNow().addSecs(5 * 60)}});
    }
    void show(Shows shows)
    {
        // Works on a copy of the present frame and replaces just what is shown, so the rest of the
        // frame stays as it was.
        NotchWorkspaceFrame frame = workspace.animator().frame();
        switch (shows) {
        case Shows::none: frame.shows = NotchWorkspaceContent::none(); break;
        case Shows::tab: frame.shows = NotchWorkspaceContent::workspace(NotchWorkspaceTab::clipboard); break;
        case Shows::hoverNotice:
            frame.shows = NotchWorkspaceContent::notice(NotchWorkspaceNotice::plain(NotchWorkspaceNotice::Kind::hover));
            break;
        case Shows::alarmNotice: frame.shows = NotchWorkspaceContent::notice(NotchWorkspaceNotice::alarm(5)); break;
        }
        workspace.animator().setFrame(frame);
        // A plain bool such as showsWorkspace tells nobody that it changed, so a test sets it
        // before calling show() and this makes the layer look again.
        layer.refresh();
    }
};

// Pixels the layer paints with some cover.
int paintedPixels(LivingNotchLiveActivityLayer& layer)
{
    const QImage image = layer.grab().toImage();
    // Alpha runs to 255; 40 and below is left out, so a trace of blur does not count as drawn.
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 40;
    return count;
}

} // namespace

Q_DECLARE_METATYPE(Shows)
Q_DECLARE_METATYPE(Activity)

class LivingNotchLiveActivityLayerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void drawsBesideAnOpenNotch_data();
    void drawsBesideAnOpenNotch();
    void comesInWithTheOpenness();
    void ticksOncePerSecondOnlyWhileDrawn();
};

void LivingNotchLiveActivityLayerTest::drawsBesideAnOpenNotch_data()
{
    QTest::addColumn<double>("openness");
    QTest::addColumn<Activity>("activity");
    QTest::addColumn<bool>("showsWorkspace");
    QTest::addColumn<Shows>("shows");
    QTest::addColumn<bool>("drawn");

    QTest::newRow("closed notch") << 0.0 << Activity::timer << false << Shows::none << false;
    QTest::newRow("open, timer running") << 1.0 << Activity::timer << false << Shows::none << true;
    QTest::newRow("open, no activity ever") << 1.0 << Activity::none << false << Shows::none << false;
    // An ended timer stays drawn until the notch has closed: still there at openness 1 and 0.5,
    // gone at 0.
    QTest::newRow("timer ended while open") << 1.0 << Activity::timerEnded << false << Shows::none << true;
    QTest::newRow("timer ended, half closed") << 0.5 << Activity::timerEnded << false << Shows::none << true;
    QTest::newRow("timer ended, closed") << 0.0 << Activity::timerEnded << false << Shows::none << false;
    QTest::newRow("workspace at rest here") << 1.0 << Activity::timer << true << Shows::none << true;
    QTest::newRow("hover bump here") << 1.0 << Activity::timer << true << Shows::hoverNotice << true;
    // A tab or an alarm takes the activity's place, while the hover bump above leaves it. That
    // counts just at the notch with the workspace: the same tab with showsWorkspace false, in the
    // last row, hides nothing.
    QTest::newRow("workspace expanded here") << 1.0 << Activity::timer << true << Shows::tab << false;
    QTest::newRow("alarm notice here") << 1.0 << Activity::timer << true << Shows::alarmNotice << false;
    QTest::newRow("workspace expanded elsewhere") << 1.0 << Activity::timer << false << Shows::tab << true;
}

void LivingNotchLiveActivityLayerTest::drawsBesideAnOpenNotch()
{
    QFETCH(double, openness);
    QFETCH(Activity, activity);
    QFETCH(bool, showsWorkspace);
    QFETCH(Shows, shows);
    QFETCH(bool, drawn);

    Fixture f;
    f.surface.model.setRestsOpen(true);
    // Fully open first, so that the layer has a drawn timer to hold on to when the timer ends
    // below. The row's own openness is set after that.
    f.surface.model.setOpenness(1);
    if (activity != Activity::none)
        f.startTimer();
    if (activity == Activity::timerEnded)
        f.workspace.setLiveActivity(std::nullopt);
    f.surface.model.setOpenness(openness);
    f.showsWorkspace = showsWorkspace;
    f.show(shows);

    QCOMPARE(f.layer.drawnActivity().has_value(), drawn);
    // Readers hear what is drawn, the running time with it, and nothing else.
    const QString heard = QAccessible::queryAccessibleInterface(&f.layer)->text(QAccessible::Name);
    QCOMPARE(heard, drawn ? QStringLiteral("Timer running, 5:00") : QString());
    const int painted = paintedPixels(f.layer);
    QCOMPARE(painted > 0, drawn);
    if (drawn) {
        // In the ears of the notch, from the icon's ear to the text's.
        const QRectF box = f.layer.activityRect();
        // The stage's middle is 260 and the ears add 112 to the notch's 185: 297 wide, so the box
        // runs from 111.5 to 408.5. Its middle, sampled below, lies behind the notch and has to
        // stay clear.
        QCOMPARE(box, QRectF(260 - (185 + 112) / 2.0, 0, 185 + 112, 32));
        const QImage image = f.layer.grab().toImage();
        QVERIFY(qAlpha(image.pixel(int(box.center().x()), int(box.center().y()))) == 0);
    }
    QCOMPARE(!f.layer.drawnDeviceRegion().isEmpty(), drawn && openness >= 0.5);
}

void LivingNotchLiveActivityLayerTest::comesInWithTheOpenness()
{
    // Faint and blurred at first, then solid and sharp: as the notch opens
    // the covered pixels get more opaque, and the blur that spread the
    // picture over more pixels goes.
    Fixture f;
    f.startTimer();
    QList<double> meanCover;
    QList<int> covered;
    for (double openness : {0.1, 0.5, 1.0}) {
        f.surface.model.setOpenness(openness);
        const QImage image = f.layer.grab().toImage();
        qint64 mass = 0;
        int cover = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                mass += qAlpha(image.pixel(x, y));
                // Counts even the faintest alpha, unlike paintedPixels(), because the blur's thin
                // edge is what is measured here.
                cover += qAlpha(image.pixel(x, y)) > 0;
            }
        QVERIFY(cover > 0);
        meanCover << double(mass) / cover;
        covered << cover;
    }
    QVERIFY2(meanCover[0] < meanCover[1] && meanCover[1] < meanCover[2], qPrintable(QDebug::toString(meanCover)));
    // Half open has to cover over one and a half times the pixels of fully open: with 1000 at the
    // end, over 1500 at 0.5.
    QVERIFY2(covered[1] > covered[2] * 3 / 2, qPrintable(QDebug::toString(covered)));
}

void LivingNotchLiveActivityLayerTest::ticksOncePerSecondOnlyWhileDrawn()
{
    Fixture f;
    f.surface.model.setOpenness(1);
    f.startTimer();
    f.layer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.layer));
    testing::PaintCounter counter;
    f.layer.installEventFilter(&counter);
    // The timer's icon and text have come in.
    f.surface.scheduler.advance(std::chrono::seconds(1));
    QCoreApplication::processEvents();
    // Drops the paints of the timer's arrival, so that what is counted from here is ticking alone.
    counter.paints = 0;
    counter.region = {};

    f.surface.scheduler.advance(std::chrono::seconds(3));
    QCoreApplication::processEvents();
    // Updates asked for during the advance can merge into one paint when events are processed, so
    // three ticks guarantee no more than one.
    QVERIFY(counter.paints >= 1);
    // The text only, in its ear.
    QVERIFY(f.layer.activityRect().toAlignedRect().adjusted(-1, -1, 1, 1).contains(counter.region.boundingRect()));
    // Under half of 297, that is 148.5: a tick that repainted icon and text together would be
    // wider.
    QVERIFY(counter.region.boundingRect().width() < f.layer.activityRect().width() / 2);
    // What readers hear ticks with it.
    QCOMPARE(f.layer.accessibleName(), QStringLiteral("Timer running, 4:56"));

    f.surface.model.setOpenness(0);
    QCoreApplication::processEvents();
    // With the notch closed no tick may stay scheduled; a leftover one would wake the program with
    // nothing to draw.
    QCOMPARE(f.surface.scheduler.pendingCount(), 0);
}

QTEST_MAIN(LivingNotchLiveActivityLayerTest)
#include "tst_living_notch_live_activity_layer.moc"
