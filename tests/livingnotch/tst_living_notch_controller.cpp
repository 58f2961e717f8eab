// The living notch's controller over the workspace's real controller and
// model, with displays, pointer, clocks and the companion faked: which
// displays get a notch and when it could show at all, what a screen change
// keeps and a wake rebuilds, the workspace following a display that starts
// mirroring another, the notch's mode after the companion's, the sizes of a
// surface, the panels widening while a live activity shows, where drops and
// wheel turns go, and the one frame clock of each screen that the surface's
// animations share and that runs only while one of them moves.

#include "character/display_link_clock.h"
#include "character/frame_clock_fan_out.h"
#include "livingnotch/living_notch_controller.h"
#include "livingnotch/living_notch_interaction.h"
#include "livingnotch/living_notch_live_view.h"
#include "livingnotch/living_notch_model.h"
#include "livingnotch/living_notch_panel.h"
#include "livingnotch/living_notch_stage_view.h"
#include "support/fake_living_notch_companion.h"
#include "support/fake_pointer_motion.h"
#include "support/living_notch_environment.h"
#include "support/notch_workspace_fixture.h"
#include "support/paint_counter.h"
#include "system/pointer_monitor.h"
#include "workspace/notch_workspace_view.h"

#include <QtTest>

using namespace pindle;
using pindle::testing::NotchWorkspaceFixture;

namespace {

// A display of `width` × `height` points whose bottom-left corner is at x, y.
NotchDisplay display(const QString& id, double x, double width = 1512, double height = 982, double y = 0)
{
    NotchDisplay d;
    d.id = id;
    d.name = id;
    d.frame = {x, y, width, height};
    d.visibleFrame = d.frame;
    return d;
}

// Whether clicks in other programs are heard of: not at all (no pointer
// monitor), or through a pointer monitor with the click watch on, or off as
// under a test runner.
enum class Clicks { unheard, heard, guarded };

struct Fixture
{
    NotchWorkspaceFixture w;
    testing::FakeLivingNotchCompanion companion{w};
    QList<NotchDisplay> screens{display(QStringLiteral("A"), 0)};
    DesktopPoint pointer{756, 500};
    bool optionHeld = false;
    int wakeWatchers = 0;
    std::function<void()> wake;
    std::unique_ptr<LivingNotchController> notch;
    QList<QList<QUrl>> copied;
    QList<std::pair<bool, double>> scrolls;
    QMap<QString, int> clocksMade;
    testing::FakePointerMotion* motion = nullptr;
    // Reads of the pointer through the monitor, each a round trip to the server.
    int pointerReads = 0;

    // `screenClocks`: each screen's clock is the program's own, ticking on
    // the event loop, not one the test ticks by hand.
    explicit Fixture(bool virtualNotch = true, Clicks clicks = Clicks::unheard, bool screenClocks = false)
    {
        w.settings.setVirtualNotchEnabled(virtualNotch);
        LivingNotchController::Environment environment = testing::quietNotchEnvironment();
        environment.findDisplays = [this] { return screens; };
        environment.pointerLocation = [this] { return pointer; };
        environment.isOptionHeld = [this] { return optionHeld; };
        environment.makeClock = [this, screenClocks](const NotchDisplay& d) -> std::unique_ptr<FrameClock> {
            ++clocksMade[d.id];
            if (screenClocks)
                return std::make_unique<DisplayLinkClock>();
            return std::make_unique<ManualFrameClock>();
        };
        environment.watchWake = [this](QObject*, std::function<void()> woke) {
            ++wakeWatchers;
            wake = std::move(woke);
        };
        if (clicks != Clicks::unheard) {
            auto fake = std::make_unique<testing::FakePointerMotion>();
            motion = fake.get();
            environment.pointerMonitor = std::make_unique<PointerMonitor>(
                w.scheduler,
                [this] {
                    ++pointerReads;
                    return DesktopCoordinates::current().toQt(pointer);
                },
                std::move(fake));
            environment.watchesClicks = clicks == Clicks::heard;
        }
        notch = std::make_unique<LivingNotchController>(companion, w.settings, w.scheduler, std::move(environment));
        notch->onCopyPaths = [this](const QList<QUrl>& urls) { copied << urls; };
        notch->onScroll = [this](bool precise, double delta) { scrolls.append({precise, delta}); };
        notch->start();
        w.tick = testing::tickScreens(*notch);
    }

    QList<LivingNotchController::Surface*> surfaces() const
    {
        QList<LivingNotchController::Surface*> list;
        for (const auto& s : notch->surfaces())
            list << s.get();
        return list;
    }

    // The hand-ticked clock of a display's screen, none once no surface uses it.
    ManualFrameClock* frameClock(const QString& id) const
    {
        FrameClockFanOut* fanOut = notch->frameClockOn(id);
        return fanOut ? &static_cast<ManualFrameClock&>(fanOut->source()) : nullptr;
    }
};

} // namespace

Q_DECLARE_METATYPE(Clicks)

namespace {

// What opens a notch's panel in the tests of its size.
enum class Opening { copied, alarm, notesTab, allClips, noticeThenTab, mascotOut };

// What the mascot does once out of its pocket.
enum class Outing { peek, playful, catches, paperOut, reducedMotion };

// What a panel should hold and does not, for a failure's message.
QString inPanel(const char* what, const QRectF& rect, QSizeF panel)
{
    return QStringLiteral("%1 %2,%3 %4x%5 in a panel of %6x%7")
        .arg(QLatin1String(what))
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height())
        .arg(panel.width())
        .arg(panel.height());
}

bool within(const DesktopRect& inner, const DesktopRect& outer)
{
    return inner.minX() >= outer.minX() && inner.maxX() <= outer.maxX() && inner.minY() >= outer.minY()
           && inner.maxY() <= outer.maxY();
}

} // namespace

Q_DECLARE_METATYPE(Opening)
Q_DECLARE_METATYPE(Outing)
Q_DECLARE_METATYPE(pindle::LivingNotchStage)

class TestLivingNotchController : public QObject
{
    Q_OBJECT

private Q_SLOTS:

    void notchesShowWhereTheSettingsAndDisplaysAllow_data()
    {
        QTest::addColumn<bool>("virtualNotch");
        QTest::addColumn<bool>("livingNotch");
        QTest::addColumn<int>("displays");
        QTest::addColumn<int>("surfaces");
        QTest::addColumn<bool>("available");
        QTest::newRow("one display") << true << true << 1 << 1 << true;
        QTest::newRow("two displays") << true << true << 2 << 2 << true;
        QTest::newRow("drawn notch off") << false << true << 1 << 0 << false;
        QTest::newRow("living notch off") << true << false << 1 << 0 << true;
        QTest::newRow("no display") << true << true << 0 << 0 << false;
    }

    void notchesShowWhereTheSettingsAndDisplaysAllow()
    {
        QFETCH(bool, virtualNotch);
        QFETCH(bool, livingNotch);
        QFETCH(int, displays);
        QFETCH(int, surfaces);
        QFETCH(bool, available);
        Fixture f;
        QCOMPARE(f.companion.notch, f.notch.get());
        QSignalSpy availability(f.notch.get(), &LivingNotchController::isAvailableChanged);
        f.screens = {display(QStringLiteral("A"), 0), display(QStringLiteral("B"), 1512)};
        f.screens.resize(displays);
        f.w.settings.setVirtualNotchEnabled(virtualNotch);
        f.w.settings.setLivingNotchEnabled(livingNotch);
        // Settings are followed once, soon, however many changed.
        f.notch->screensChanged();
        QTRY_COMPARE(int(f.notch->surfaces().size()), surfaces);
        QCoreApplication::processEvents();
        QCOMPARE(int(f.notch->surfaces().size()), surfaces);
        QCOMPARE(f.notch->isAvailable(), available);
        QCOMPARE(availability.count(), available ? 0 : 1);
        QCOMPARE(f.companion.active, surfaces > 0);
        QCOMPARE(f.notch->hostID().has_value(), surfaces > 0);
        if (surfaces == 0)
            QCOMPARE(f.notch->mode(), LivingNotchMode::hidden);
    }

    void aScreenChangeKeepsTheSurfacesAndWakeRebuildsThem()
    {
        Fixture f;
        f.screens.append(display(QStringLiteral("B"), 1512));
        f.notch->refreshDisplays(false);
        QCOMPARE(f.notch->surfaces().size(), size_t(2));
        // Surfaces are told apart by their windows, which go with them.
        const auto windows = [&f] {
            QList<QPointer<QWidget>> list;
            for (LivingNotchController::Surface* s : f.surfaces())
                list << QPointer<QWidget>(s->panel->window());
            return list;
        };
        const QList<QPointer<QWidget>> before = windows();
        QCOMPARE(f.notch->hostID(), QStringLiteral("A"));
        f.w.expand(NotchWorkspaceTab::notes);
        // A change on the other display only: one refresh, A kept as it was.
        f.screens[1].frame.height = 1080;
        f.screens[1].visibleFrame.height = 1080;
        f.notch->screensChanged();
        f.notch->screensChanged();
        QTRY_VERIFY(before.at(1).isNull());
        QCOMPARE(windows().first(), before.first());
        QCOMPARE(f.w.model().state(), NotchWorkspaceState::expanded);
        QCOMPARE(f.notch->hostID(), QStringLiteral("A"));
        // Waking from sleep builds every surface anew; the workspace rests.
        QCOMPARE(f.wakeWatchers, 1);
        const QList<QPointer<QWidget>> awake = windows();
        f.wake();
        QCOMPARE(f.notch->surfaces().size(), size_t(2));
        QVERIFY(awake.first().isNull());
        QVERIFY(awake.at(1).isNull());
        QCOMPARE(f.w.model().state(), NotchWorkspaceState::resting);
    }

    void theWorkspaceFollowsItsDisplayIntoAMirror_data()
    {
        QTest::addColumn<bool>("expanded");
        QTest::addColumn<bool>("unplugged");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("state");
        QTest::newRow("expanded, mirrors") << true << false << "A" << int(NotchWorkspaceState::expanded);
        QTest::newRow("resting, mirrors") << false << false << "A" << int(NotchWorkspaceState::resting);
        QTest::newRow("expanded, unplugged") << true << true << "A" << int(NotchWorkspaceState::resting);
    }

    void theWorkspaceFollowsItsDisplayIntoAMirror()
    {
        QFETCH(bool, expanded);
        QFETCH(bool, unplugged);
        QFETCH(QString, host);
        QFETCH(int, state);
        Fixture f;
        f.screens.append(display(QStringLiteral("B"), 1512));
        f.notch->refreshDisplays(false);
        f.pointer = {2000, 500};
        f.notch->moveWorkspace(QStringLiteral("B"), NotchRouteReason::pointer);
        QCOMPARE(f.notch->hostID(), QStringLiteral("B"));
        if (expanded)
            f.w.expand(NotchWorkspaceTab::clipboard);
        f.pointer = {100, 500};
        if (unplugged) {
            f.screens.removeLast();
        } else {
            f.screens[1].mirrors = QStringLiteral("A");
        }
        f.notch->refreshDisplays(true);
        QCOMPARE(f.notch->surfaces().size(), size_t(1));
        QCOMPARE(f.notch->hostID(), host);
        QCOMPARE(int(f.w.model().state()), state);
        if (state == int(NotchWorkspaceState::expanded))
            QCOMPARE(f.w.model().tab(), NotchWorkspaceTab::clipboard);
    }

    void theModeFollowsTheCompanion_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("awake");
        QTest::newRow("asleep") << int(LivingNotchMode::asleep) << false;
        QTest::newRow("awake") << int(LivingNotchMode::awake) << true;
        QTest::newRow("hidden") << int(LivingNotchMode::hidden) << false;
    }

    void theModeFollowsTheCompanion()
    {
        QFETCH(int, mode);
        QFETCH(bool, awake);
        Fixture f;
        f.w.model().showNotice(NotchWorkspaceNotice::plain(NotchWorkspaceNotice::Kind::captured));
        f.companion.setPresence({LivingNotchMode(mode), awake});
        QTRY_COMPARE(f.notch->mode(), LivingNotchMode(mode));
        QCOMPARE(f.w.model().pindleAwake(), awake);
        const bool hidden = LivingNotchMode(mode) == LivingNotchMode::hidden;
        // Hidden, no panel takes the mouse; otherwise the pointer decides.
        if (hidden)
            QVERIFY(f.surfaces().first()->panel->ignoresMouse());
        QCOMPARE(f.w.model().state() == NotchWorkspaceState::resting, hidden);
        QVERIFY(f.surfaces().first()->panel->isShown());
    }

    // A change of mode puts a peeking mascot away: the notch counts as
    // closed again, its panel shrinks back to the pill, and once the mascot
    // sleeps in it again the notch opens to peek as before.
    void aModeChangeClosesAPeekingNotch_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("awake");
        QTest::newRow("the mascot wakes") << int(LivingNotchMode::awake) << true;
        QTest::newRow("the notch hides") << int(LivingNotchMode::hidden) << false;
    }

    void aModeChangeClosesAPeekingNotch()
    {
        QFETCH(int, mode);
        QFETCH(bool, awake);
        Fixture f;
        LivingNotchController::Surface& s = *f.surfaces().first();
        const DesktopRect notchRect = s.entry.rect;
        const DesktopPoint onNotch{notchRect.midX(), notchRect.maxY() - 4};
        f.notch->trackPointer(onNotch);
        f.w.scheduler.advance(std::chrono::milliseconds(150));
        QCOMPARE(s.model->notch().stage(), LivingNotchStage::peek);
        QVERIFY(s.interaction->isExpanded());

        f.companion.setPresence({LivingNotchMode(mode), awake});
        QTRY_COMPARE(f.notch->mode(), LivingNotchMode(mode));
        QVERIFY(!s.interaction->isExpanded());
        QCOMPARE(s.model->notch().stage(), LivingNotchStage::resting);
        QCOMPARE(s.panel->frame(), notchRect);

        f.companion.setPresence({LivingNotchMode::asleep, false});
        QTRY_COMPARE(f.notch->mode(), LivingNotchMode::asleep);
        f.notch->trackPointer({notchRect.midX(), notchRect.minY() - 200});
        f.notch->trackPointer(onNotch);
        f.w.scheduler.advance(std::chrono::milliseconds(150));
        QCOMPARE(s.model->notch().stage(), LivingNotchStage::peek);
        QVERIFY(s.interaction->isExpanded());
        QVERIFY(within(notchRect, s.panel->frame()) && s.panel->frame() != notchRect);
    }

    void surfaceSizes_data()
    {
        QTest::addColumn<double>("displayWidth");
        QTest::addColumn<double>("notchX");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("width");
        QTest::newRow("centred on 1512") << 1512.0 << 663.5 << 392.0 << 728.0;
        QTest::newRow("on whole points, as a display puts it") << 1512.0 << 664.0 << 392.0 << 728.0;
        QTest::newRow("near the left edge") << 1000.0 << 10.0 << 0.0 << 728.0;
        QTest::newRow("near the right edge") << 1000.0 << 800.0 << 272.0 << 728.0;
        QTest::newRow("wider than the display") << 640.0 << 227.5 << 0.0 << 640.0;
    }

    void surfaceSizes()
    {
        QFETCH(double, displayWidth);
        QFETCH(double, notchX);
        QFETCH(double, x);
        QFETCH(double, width);
        const QSizeF stage = LivingNotchController::stageSize(185, 32, 1512, 900);
        QCOMPARE(stage, QSizeF(728, 622));
        NotchDisplay d = display(QStringLiteral("A"), 0, displayWidth, 982);
        d.visibleFrame.height = 900;
        const NotchEntry entry{QStringLiteral("A"), NotchEntryStyle::pill, {notchX, 950, 185, 32}};
        const DesktopRect frame = LivingNotchController::expandedFrame(entry, d);
        QCOMPARE(frame.x, x);
        QCOMPARE(frame.width, width);
        QCOMPARE(frame.maxY(), 982.0);
    }

    void theStageHangsWhereItRestedWhenTheWorkspaceOpens()
    {
        Fixture f;
        LivingNotchController::Surface& s = *f.surfaces().first();
        const auto stageLeft = [&] { return s.panel->window()->geometry().x() + s.view->stage()->x(); };
        const auto housingMiddle = [&] {
            return s.panel->window()->geometry().x() + s.view->workspaceHousing().center().x();
        };
        const int resting = stageLeft();
        f.w.model().expandToTab(NotchWorkspaceTab::notes);
        QCOMPARE(s.panel->frame().midX(), s.expandedFrame.midX());
        QCOMPARE(s.panel->frame().maxY(), s.expandedFrame.maxY());
        QCOMPARE(stageLeft(), resting);
        // As it starts to grow, the housing's middle is the resting pill's,
        // which is the stage's.
        QTRY_VERIFY(s.view->workspaceView()->isVisible());
        QCOMPARE(housingMiddle(), resting + s.view->stage()->width() / 2.0);
    }

    // An open panel is as large as what the workspace draws in it (the
    // housing with its shadow and the drop glow's halo), not the whole
    // stage: at 2x each point of it is four pixels to hold and to paint
    // first. Played frame by frame, the housing never leaves the panel, the
    // panel never shrinks while the workspace shows, and it rests on the
    // pill again once the workspace has gone. The mascot out of its pocket
    // may go anywhere on the stage: the panel then takes all of it.
    void theOpenPanelHoldsWhatTheWorkspaceDrawsAndNoMore_data()
    {
        QTest::addColumn<Opening>("opening");
        QTest::addColumn<double>("tallest");
        // The tallest it may be: the housing at its size, a spring's
        // overshoot, its shadow.
        QTest::newRow("a copy's notice") << Opening::copied << 32.0 + 68 + 50;
        QTest::newRow("a shaking alarm") << Opening::alarm << 32.0 + 78 + 50;
        QTest::newRow("the notes tab") << Opening::notesTab << 332.0 + 50;
        QTest::newRow("all of 40 clips") << Opening::allClips << 622.0;
        QTest::newRow("a notice, then the tab it opens") << Opening::noticeThenTab << 286.0 + 50;
        QTest::newRow("the mascot out") << Opening::mascotOut << 32.0 + 68 + 50;
    }

    void theOpenPanelHoldsWhatTheWorkspaceDrawsAndNoMore()
    {
        QFETCH(Opening, opening);
        QFETCH(double, tallest);
        Fixture f;
        f.screens = {display(QStringLiteral("A"), 0, 1512, 982)};
        f.screens[0].visibleFrame.height = 900;
        f.notch->refreshDisplays(false);
        LivingNotchController::Surface& s = *f.surfaces().first();
        // The peeking notch also holds what a click on it opens.
        if (opening == Opening::mascotOut)
            tallest = std::max(tallest, f.notch->clickOpenSpan(s).height());
        QCOMPARE(s.expandedFrame.height, 622.0);
        const DesktopRect notchRect = s.entry.rect;
        QSizeF largest;
        QSizeF shown;
        const auto play = [&](double seconds) {
            for (double end = f.w.now + seconds; f.w.now < end;) {
                f.w.now += 1.0 / 60;
                f.w.tick(f.w.now);
                QCoreApplication::processEvents();
                const DesktopRect frame = s.panel->frame();
                const QSizeF size(frame.width, frame.height);
                if (!s.view->showsWorkspace()) {
                    shown = QSizeF();
                    continue;
                }
                // It hangs from the stage's top about the stage's middle.
                QCOMPARE(frame.maxY(), s.expandedFrame.maxY());
                QCOMPARE(frame.midX(), s.expandedFrame.midX());
                // All of it the stage shows: a tab's shadow reaches beyond
                // the stage's sides.
                const QRectF housing = s.view->workspaceHousing() & QRectF(s.view->stage()->geometry());
                QVERIFY2(QRectF(QPointF(), size).contains(housing), qPrintable(inPanel("housing", housing, size)));
                largest = largest.expandedTo(size);
                // The mascot going back into its pocket gives back the
                // stage it had.
                if (s.interaction->isExpanded() || s.model->notch().stage() != LivingNotchStage::resting) {
                    shown = QSizeF();
                    continue;
                }
                QVERIFY(!shown.isValid() || (size.width() >= shown.width() && size.height() >= shown.height()));
                shown = size;
                // What takes the mouse follows the housing frame by frame,
                // so no part of a growing notice lets a click through.
                if (f.w.c->isShowing() && !s.view->workspaceHousing().isEmpty())
                    QCOMPARE(s.panel->mouseShape().boundingRect(), s.view->workspaceHousing());
            }
        };
        switch (opening) {
        case Opening::copied:
            f.w.model().showNotice(NotchWorkspaceNotice::copied(ClipKind::text, QStringLiteral("copied")));
            break;
        case Opening::alarm:
            f.w.model().showNotice(NotchWorkspaceNotice::alarm(5));
            break;
        case Opening::notesTab:
            f.w.model().expandToTab(NotchWorkspaceTab::notes);
            break;
        case Opening::allClips:
            for (int i = 0; i < 40; ++i)
                f.w.source.history.append(testing::FakeClipboardHistorySource::entry(
                    QStringLiteral("clip %1").arg(i), ClipKind::text, int(f.w.source.history.size())));
            ++f.w.source.currentRevision;
            f.w.clipboard.refresh();
            f.w.model().expandToTab(NotchWorkspaceTab::clipboard);
            play(1);
            f.w.model().setShowsAll({NotchWorkspaceTab::clipboard});
            break;
        case Opening::noticeThenTab:
            f.w.model().showNotice(NotchWorkspaceNotice::copied(ClipKind::text, QStringLiteral("copied")));
            play(0.5);
            f.w.model().openNotice();
            break;
        case Opening::mascotOut:
            f.notch->trackPointer({notchRect.midX(), notchRect.maxY() - 4});
            f.w.scheduler.advance(std::chrono::milliseconds(150));
            QVERIFY(s.interaction->isExpanded());
            f.w.model().showNotice(NotchWorkspaceNotice::copied(ClipKind::text, QStringLiteral("copied")));
            break;
        }
        play(6);
        QVERIFY(largest.isValid());
        QCOMPARE_LE(largest.height(), tallest);
        QCOMPARE(largest == QSizeF(s.expandedFrame.width, s.expandedFrame.height), opening == Opening::allClips);
        // Gone, it rests on the pill again.
        f.w.c->collapseIfShowing();
        f.notch->trackPointer({notchRect.midX(), notchRect.minY() - 300});
        play(3);
        f.w.scheduler.advance(std::chrono::milliseconds(500));
        play(3);
        QCOMPARE(s.panel->frame(), notchRect);
    }

    void aLiveActivityWidensEveryPanel()
    {
        Fixture f;
        f.screens.append(display(QStringLiteral("B"), 1512));
        f.notch->refreshDisplays(false);
        const DesktopRect rest = f.surfaces().at(1)->entry.rect;
        QCOMPARE(f.surfaces().at(1)->panel->frame(), rest);
        f.w.model().setLiveActivity(NotchLiveActivity{NotchLiveActivity::CapsLock{true}});
        QTRY_VERIFY(f.w.model().restsOpen());
        for (LivingNotchController::Surface* s : f.surfaces()) {
            const DesktopRect widened{s->entry.rect.x - 64, s->entry.rect.y, s->entry.rect.width + 128,
                                      s->entry.rect.height};
            QCOMPARE(s->panel->frame(), widened);
            QVERIFY(s->model->restsOpen());
        }
        f.w.model().setLiveActivity(std::nullopt);
        QTRY_VERIFY(!f.w.model().restsOpen());
        // Narrow again only once the notch has closed.
        LivingNotchController::Surface* s = f.surfaces().at(1);
        QCOMPARE(s->panel->frame() == rest, s->model->openness() <= 0);
    }

    void aLiveActivityIsDrawnInTheWidenedNotch()
    {
        // The notch widens for the activity: its icon and text fill the
        // ears rather than leaving them black.
        Fixture f;
        LivingNotchController::Surface* s = f.surfaces().at(0);
        f.w.model().setLiveActivity(NotchLiveActivity{NotchLiveActivity::CapsLock{true}});
        QTRY_VERIFY(s->model->restsOpen());
        s->model->setOpenness(1);
        QVERIFY(s->view);
        const QImage image = s->view->grab().toImage();
        int lit = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                lit += qAlpha(pixel) > 200 && qRed(pixel) + qGreen(pixel) + qBlue(pixel) > 300;
            }
        QVERIFY2(lit > 20, qPrintable(QString::number(lit)));
    }

    void theNotchPeeksOnlyAfterThePointerRests_data()
    {
        QTest::addColumn<int>("restMs");
        QTest::addColumn<bool>("leaves");
        QTest::addColumn<bool>("peeks");
        QTest::addColumn<bool>("grown");
        QTest::newRow("rests 0.15 s") << 150 << false << true << true;
        QTest::newRow("rests 0.14 s") << 140 << false << false << true;
        QTest::newRow("leaves before 0.15 s") << 100 << true << false << false;
    }

    void theNotchPeeksOnlyAfterThePointerRests()
    {
        QFETCH(int, restMs);
        QFETCH(bool, leaves);
        QFETCH(bool, peeks);
        QFETCH(bool, grown);
        Fixture f;
        QCOMPARE(f.notch->mode(), LivingNotchMode::asleep);
        LivingNotchController::Surface& s = *f.surfaces().first();
        const DesktopRect notchRect = s.entry.rect;
        QCOMPARE(s.panel->frame(), notchRect);
        f.notch->trackPointer({notchRect.midX(), notchRect.maxY() - 4});
        QVERIFY(s.interaction->isPointerOnNotch());
        QVERIFY(!s.panel->ignoresMouse());
        // The panel grows to what the peek will show as the pointer comes
        // to rest, so that the peek's first frame needs no window to grow;
        // nothing moves while it waits.
        const DesktopRect peekFrame = s.panel->frame();
        QVERIFY(within(notchRect, peekFrame) && peekFrame != notchRect);
        QVERIFY(within(peekFrame, s.expandedFrame) && peekFrame != s.expandedFrame);
        QVERIFY(!f.frameClock(QStringLiteral("A"))->isRunning());
        if (leaves) {
            f.w.scheduler.advance(std::chrono::milliseconds(restMs));
            f.notch->trackPointer({notchRect.midX(), notchRect.minY() - 200});
            // The resting pill still takes its own clicks.
            QVERIFY(!s.panel->ignoresMouse());
            f.w.scheduler.advance(std::chrono::milliseconds(200));
        } else {
            f.w.scheduler.advance(std::chrono::milliseconds(restMs));
        }
        QCOMPARE(s.interaction->isExpanded(), peeks);
        QCOMPARE(s.model->notch().stage() == LivingNotchStage::peek, peeks);
        // Peeking or waiting to, the panel keeps that frame; a pointer gone
        // before the peek leaves the pill alone again.
        QCOMPARE(s.panel->frame(), grown ? peekFrame : notchRect);
    }

    // Once the pointer has rested its time, the peek's first frame is painted
    // from what the event loop already holds: the screen's clock ticks at
    // once rather than a frame later, and the window grew while the pointer
    // rested, so no new window is made and painted first.
    void thePeeksFirstFrameIsPaintedAsTheDwellEnds()
    {
        Fixture f(true, Clicks::unheard, true);
        LivingNotchController::Surface& s = *f.surfaces().first();
        QWidget* window = s.panel->window();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QList<double> paintedPockets;
        testing::PaintCounter paints;
        paints.onPaint = [&] { paintedPockets << s.model->notch().frame().pocket; };
        s.view->stage()->installEventFilter(&paints);
        f.notch->trackPointer({s.entry.rect.midX(), s.entry.rect.maxY() - 4});
        QCoreApplication::sendPostedEvents();
        const QRect grown = window->geometry();
        paintedPockets.clear();

        f.w.scheduler.advance(std::chrono::milliseconds(150));
        QCOMPARE(s.model->notch().stage(), LivingNotchStage::peek);
        QCoreApplication::sendPostedEvents();
        QVERIFY(s.model->notch().frame().pocket > 0);
        // A frame's worth of the peek: the pocket visibly open, not the
        // still picture of a clock that ticked a moment after the dwell.
        QCOMPARE(paintedPockets.size(), 1);
        QVERIFY(paintedPockets.first() > 0.01);
        QCOMPARE(window->geometry(), grown);
    }


    // While the mascot is out, its panel holds all the stage paints along
    // the mascot's way and the pocket's, and little more: at 2x the whole
    // stage would be a backing store of several MB for a mascot that moves
    // in a corner of it. It grows before the frame that needs it, never
    // shrinks while the mascot is out, and rests on the pill once it is in.
    void thePeekingPanelHoldsTheMascotsWholeWayAndNoMore_data()
    {
        QTest::addColumn<Outing>("outing");
        QTest::newRow("a peek and back") << Outing::peek;
        QTest::newRow("playful in the pocket") << Outing::playful;
        QTest::newRow("a catch") << Outing::catches;
        QTest::newRow("the paper out") << Outing::paperOut;
        QTest::newRow("reduced motion") << Outing::reducedMotion;
    }

    void thePeekingPanelHoldsTheMascotsWholeWayAndNoMore()
    {
        QFETCH(Outing, outing);
        Fixture f;
        f.screens = {display(QStringLiteral("A"), 0, 1512, 982)};
        f.notch->refreshDisplays(false);
        LivingNotchController::Surface& s = *f.surfaces().first();
        s.interaction->reduceMotion = [outing] { return outing == Outing::reducedMotion; };
        const DesktopRect notchRect = s.entry.rect;
        QRectF painted;
        QSizeF largest;
        QSizeF shown;
        const auto check = [&] {
            const DesktopRect frame = s.panel->frame();
            const QSizeF size(frame.width, frame.height);
            if (frame != notchRect) {
                QCOMPARE(frame.maxY(), s.expandedFrame.maxY());
                QCOMPARE(frame.midX(), s.expandedFrame.midX());
            }
            const QRectF area = QRectF(s.view->stage()->paintedArea()).translated(s.view->stage()->pos());
            QVERIFY2(area.isEmpty() || QRectF(QPointF(), size).contains(area),
                     qPrintable(inPanel("painted", area, size)));
            if (!area.isEmpty())
                painted |= area.translated(-s.view->stage()->pos());
            largest = largest.expandedTo(size);
            if (s.model->notch().stage() != LivingNotchStage::resting) {
                QVERIFY(!shown.isValid() || (size.width() >= shown.width() && size.height() >= shown.height()));
                shown = size;
            }
        };
        const auto play = [&](double seconds) {
            for (double end = f.w.now + seconds; f.w.now < end;) {
                f.w.now += 1.0 / 60;
                f.w.tick(f.w.now);
                check();
                QCoreApplication::processEvents();
            }
        };
        const DesktopPoint onNotch{notchRect.midX(), notchRect.maxY() - 4};
        f.notch->trackPointer(onNotch);
        f.w.scheduler.advance(std::chrono::milliseconds(150));
        QVERIFY(s.interaction->isExpanded());
        check();
        play(2);
        switch (outing) {
        case Outing::peek:
        case Outing::reducedMotion:
            break;
        case Outing::playful: {
            const QRectF pocket = s.model->pocketRect(s.model->notch().frame());
            for (int i = 0; i < 3; ++i) {
                f.notch->trackPointer({notchRect.midX(), notchRect.maxY() - pocket.bottom() + 8});
                play(2);
                f.notch->trackPointer(onNotch);
                play(0.5);
            }
            break;
        }
        case Outing::catches:
            s.model->catchDrop();
            play(2);
            break;
        case Outing::paperOut:
            s.model->show(LivingNotchStage::dispensed);
            play(3);
            // Not drawn here, the paper takes clicks all the same.
            painted |= s.model->paperRect(s.model->notch().frame());
            s.model->show(LivingNotchStage::resting);
            break;
        }
        QVERIFY(!painted.isEmpty());
        f.notch->trackPointer({notchRect.midX(), notchRect.minY() - 300});
        play(3);
        f.w.scheduler.advance(std::chrono::milliseconds(500));
        play(1);
        QCOMPARE(s.panel->frame(), notchRect);
        // No more than what was painted, the glow's reach around the pocket
        // (should files come) and a few points.
        // Or what a click on the peeking notch opens: a window that grows
        // with the click would hold up the workspace's first frame.
        const double middle = s.model->stageSize().width() / 2;
        const double half = std::max(middle - painted.left(), painted.right() - middle);
        const QSizeF click = f.notch->clickOpenSpan(s);
        QCOMPARE_LE(largest.width(), std::max(2 * half + 2 * 36, click.width()));
        QCOMPARE_LE(largest.height(), std::max(painted.bottom() + 36, click.height()));
        QCOMPARE_LT(largest.height(), 0.5 * s.expandedFrame.height);
    }

    // The notch does not follow the pointer while the workspace shows: the
    // pointer leaving then and coming back once the workspace has closed
    // peeks as any coming to rest does.
    void theNotchPeeksAgainOnceTheWorkspaceHasClosed()
    {
        Fixture f;
        LivingNotchController::Surface& s = *f.surfaces().first();
        const DesktopRect notchRect = s.entry.rect;
        const DesktopPoint onNotch{notchRect.midX(), notchRect.maxY() - 4};
        f.notch->trackPointer(onNotch);
        f.w.expand(NotchWorkspaceTab::clipboard);
        f.w.scheduler.advance(std::chrono::milliseconds(200));
        f.notch->trackPointer({notchRect.midX(), notchRect.minY() - 200});
        f.w.c->collapseIfShowing();
        f.w.frames();
        QVERIFY(!f.w.c->isShowing());
        QCOMPARE(s.model->notch().stage(), LivingNotchStage::resting);

        f.notch->trackPointer(onNotch);
        f.w.scheduler.advance(std::chrono::milliseconds(150));
        QCOMPARE(s.model->notch().stage(), LivingNotchStage::peek);
    }

    // The pointer can reach the pill unseen (a warp makes no motion; a look
    // comes only now and then): the pill takes a click wherever the pointer
    // was last seen, and so does the notch widened for a live activity
    // beside it, while an open notch lets clicks beside it through.
    void thePillTakesAClickWhereverThePointerWasLastSeen_data()
    {
        QTest::addColumn<bool>("live");
        QTest::addColumn<bool>("peeking");
        QTest::addColumn<bool>("open");
        QTest::addColumn<double>("lastSeenBelow");
        QTest::addColumn<bool>("takes");
        QTest::newRow("resting, never seen on it") << false << false << false << 300.0 << true;
        QTest::newRow("resting, seen on it") << false << false << false << 4.0 << true;
        QTest::newRow("peeking, seen on it") << false << true << false << 4.0 << true;
        QTest::newRow("peeking, seen far below") << false << true << false << 300.0 << false;
        QTest::newRow("workspace open, seen on it") << false << false << true << 60.0 << true;
        QTest::newRow("workspace open, seen far below") << false << false << true << 900.0 << true;
        QTest::newRow("timer running, never seen on it") << true << false << false << 300.0 << true;
        QTest::newRow("timer running, seen on it") << true << false << false << 4.0 << true;
        QTest::newRow("timer running, peeking, seen far below") << true << true << false << 300.0 << false;
    }

    void thePillTakesAClickWhereverThePointerWasLastSeen()
    {
        QFETCH(bool, live);
        QFETCH(bool, peeking);
        QFETCH(bool, open);
        QFETCH(double, lastSeenBelow);
        QFETCH(bool, takes);
        Fixture f;
        LivingNotchController::Surface& s = *f.surfaces().first();
        const DesktopRect notchRect = s.entry.rect;
        if (live) {
            f.w.model().setLiveActivity(NotchLiveActivity{NotchLiveActivity::Timer{QDateTime::currentDateTime()}});
            QTRY_VERIFY(s.model->restsOpen());
            QCOMPARE_GT(s.panel->frame().width, notchRect.width);
        }
        if (open) {
            f.w.expand(NotchWorkspaceTab::clipboard);
            f.w.frames();
        }
        if (peeking) {
            f.notch->trackPointer({notchRect.midX(), notchRect.maxY() - 4});
            f.w.scheduler.advance(std::chrono::milliseconds(150));
            QCOMPARE(s.model->notch().stage(), LivingNotchStage::peek);
        }
        f.pointer = {notchRect.midX(), notchRect.maxY() - lastSeenBelow};
        f.notch->trackPointer(f.pointer);
        if (!peeking)
            QCOMPARE(s.model->notch().stage(), LivingNotchStage::resting);
        QCOMPARE(!s.panel->ignoresMouse(), takes);
        // The open workspace takes it on its housing only.
        if (open) {
            const QRectF housing = s.view->workspaceHousing();
            QVERIFY(!housing.isEmpty());
            QCOMPARE(s.panel->mouseShape().boundingRect(), housing);
            QVERIFY(housing.width() < s.panel->frame().width || housing.height() < s.panel->frame().height);
        }
    }

    // Nothing looks at a pointer standing still; a warp, which makes no raw
    // motion, is seen through the panel it crosses, with one read.
    void aStillPointerWakesNothingAndTheNotchSeesWarpsThroughItsPanel_data()
    {
        QTest::addColumn<bool>("ontoPill");
        QTest::addColumn<LivingNotchStage>("stage");
        QTest::newRow("a warp onto the pill peeks") << true << LivingNotchStage::peek;
        QTest::newRow("a warp off the peek closes it") << false << LivingNotchStage::resting;
    }

    void aStillPointerWakesNothingAndTheNotchSeesWarpsThroughItsPanel()
    {
        QFETCH(bool, ontoPill);
        QFETCH(LivingNotchStage, stage);
        Fixture f(true, Clicks::guarded);
        LivingNotchController::Surface& s = *f.surfaces().first();
        const DesktopPoint onPill{s.entry.rect.midX(), s.entry.rect.maxY() - 4};
        const DesktopPoint away{300, 300};
        if (!ontoPill) {
            f.pointer = onPill;
            f.motion->moved();
            f.w.scheduler.advance(std::chrono::milliseconds(200));
            QCOMPARE(s.model->notch().stage(), LivingNotchStage::peek);
        }
        f.w.frames();
        const int reads = f.pointerReads;
        f.w.scheduler.advance(std::chrono::seconds(60));
        QCOMPARE(f.pointerReads, reads);
        QCOMPARE(f.w.scheduler.pendingCount(), 0);

        f.pointer = ontoPill ? onPill : away;
        s.panel->onPointerCrossed();
        QCOMPARE(f.pointerReads, reads + 1);
        f.w.scheduler.advance(std::chrono::milliseconds(200));
        f.w.frames();
        QCOMPARE(s.model->notch().stage(), stage);
    }

    // While the workspace shows, the notch under it hears nothing of the
    // pointer; once it has gone, the notch must know the pointer left it, or
    // coming back (a warp, seen through the panel) would not peek again.
    void afterTheWorkspaceGoesAWarpBackOntoThePillPeeks_data()
    {
        QTest::addColumn<bool>("movedAwayWhileOpen");
        QTest::newRow("moved away while it showed") << true;
        QTest::newRow("moved away as it collapsed") << false;
    }

    void afterTheWorkspaceGoesAWarpBackOntoThePillPeeks()
    {
        QFETCH(bool, movedAwayWhileOpen);
        Fixture f(true, Clicks::guarded);
        LivingNotchController::Surface& s = *f.surfaces().first();
        const DesktopPoint onPill{s.entry.rect.midX(), s.entry.rect.maxY() - 4};
        f.pointer = onPill;
        f.motion->moved();
        f.w.scheduler.advance(std::chrono::milliseconds(200));
        f.w.frames();
        QVERIFY(s.interaction->isPointerOnNotch());
        s.panel->onMouseDown(onPill);
        f.w.frames();
        QVERIFY(f.w.c->isShowing());

        f.pointer = {300, 500};
        if (movedAwayWhileOpen) {
            f.motion->moved();
            f.w.scheduler.advance(std::chrono::milliseconds(50));
        }
        f.w.c->collapseIfShowing();
        if (!movedAwayWhileOpen) {
            f.motion->moved();
            f.w.scheduler.advance(std::chrono::milliseconds(50));
        }
        f.w.frames();
        f.w.scheduler.advance(std::chrono::milliseconds(200));
        QVERIFY(!f.w.c->isShowing());
        QCOMPARE(s.model->notch().stage(), LivingNotchStage::resting);
        QVERIFY(!s.interaction->isPointerOnNotch());

        f.pointer = onPill;
        s.panel->onPointerCrossed();
        f.w.scheduler.advance(std::chrono::milliseconds(200));
        f.w.frames();
        QCOMPARE(s.model->notch().stage(), LivingNotchStage::peek);
    }

    void eachScreenHasOneFrameClockThatRunsOnlyWhileSomethingMoves_data()
    {
        QTest::addColumn<bool>("peek");
        QTest::addColumn<bool>("live");
        QTest::addColumn<bool>("glow");
        QTest::addColumn<bool>("unplug");
        QTest::newRow("the notch peeks") << true << false << false << false;
        QTest::newRow("a live activity opens it") << false << true << false << false;
        QTest::newRow("it opens and glows under a drag") << false << true << true << false;
        QTest::newRow("the display goes while it peeks") << true << false << false << true;
    }

    void eachScreenHasOneFrameClockThatRunsOnlyWhileSomethingMoves()
    {
        QFETCH(bool, peek);
        QFETCH(bool, live);
        QFETCH(bool, glow);
        QFETCH(bool, unplug);
        Fixture f;
        f.screens.append(display(QStringLiteral("B"), 1512));
        f.notch->refreshDisplays(false);
        const auto a = QStringLiteral("A");
        const auto b = QStringLiteral("B");
        QCOMPARE(f.clocksMade, (QMap<QString, int>{{a, 2}, {b, 1}})); // A's first surface, then the rebuild
        ManualFrameClock* clockA = f.frameClock(a);
        ManualFrameClock* clockB = f.frameClock(b);
        QVERIFY(clockA && clockB);
        // At rest nothing ticks.
        QVERIFY(!clockA->isRunning());
        QVERIFY(!clockB->isRunning());

        LivingNotchController::Surface& s = *f.surfaces().first();
        if (peek) {
            f.notch->trackPointer({s.entry.rect.midX(), s.entry.rect.maxY() - 4});
            f.w.scheduler.advance(std::chrono::milliseconds(150));
            QCOMPARE(s.model->notch().stage(), LivingNotchStage::peek);
            QVERIFY(s.notchClock->isRunning());
            QVERIFY(s.pindleClock->isRunning());
        }
        if (live) {
            f.w.model().setLiveActivity(NotchLiveActivity{NotchLiveActivity::CapsLock{true}});
            QTRY_VERIFY(s.model->restsOpen());
            QVERIFY(s.opennessClock->isRunning());
        }
        if (glow)
            s.model->setCatching(true);
        // A live activity opens every notch; the rest happens on A alone.
        QVERIFY(clockA->isRunning());
        QCOMPARE(clockB->isRunning(), live);
        // The views time their own changes on the monotonic clock, as the
        // screen's clock does.
        double now = DisplayLinkClock::now();
        clockA->tick(now);

        if (unplug) {
            f.screens.removeFirst();
            f.notch->refreshDisplays(true);
            QCOMPARE(int(f.notch->surfaces().size()), 1);
            QCOMPARE(f.frameClock(a), nullptr);
            QVERIFY(!f.frameClock(b)->isRunning());
            return;
        }

        const auto run = [&](double seconds) {
            for (const double end = now + seconds; clockA->isRunning() && now < end;)
                clockA->tick(now += 1.0 / 60);
        };
        run(2);
        if (live)
            QCOMPARE(s.model->openness(), 1.0);
        if (glow) {
            // The openness has settled; the glow still breathes on the same clock.
            QVERIFY(clockA->isRunning());
            QVERIFY(s.glowClock->isRunning());
            s.model->setCatching(false);
            run(2);
        }
        QVERIFY(!clockA->isRunning());
        QCOMPARE(f.notch->frameClockOn(a)->runningCount(), 0);
        QCOMPARE(f.clocksMade.value(a), 2);
    }

    void theWorkspaceTicksFromItsHostScreensOneClock_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("notchOff");
        QTest::newRow("on the first display") << QStringLiteral("A") << false;
        QTest::newRow("moved to the second") << QStringLiteral("B") << false;
        QTest::newRow("the notch switched off") << QStringLiteral("A") << true;
    }

    void theWorkspaceTicksFromItsHostScreensOneClock()
    {
        QFETCH(QString, host);
        QFETCH(bool, notchOff);
        Fixture f;
        f.screens.append(display(QStringLiteral("B"), 1512));
        f.notch->refreshDisplays(false);
        if (host != f.notch->hostID())
            f.notch->moveWorkspace(host, NotchRouteReason::explicitLocation);
        QCOMPARE(f.notch->hostID(), std::optional<QString>(host));
        if (notchOff) {
            f.w.settings.setLivingNotchEnabled(false);
            QTRY_VERIFY(f.notch->surfaces().empty());
        }

        f.w.model().expandToTab(NotchWorkspaceTab::notes);
        QVERIFY(f.w.workspaceClock.isRunning());
        // Off, the workspace has its own display clock again; on, it runs
        // on the host screen's clock, with the notch and nothing else.
        QCOMPARE(f.w.clock.isRunning(), notchOff);
        for (const QString& id : {QStringLiteral("A"), QStringLiteral("B")}) {
            if (ManualFrameClock* screen = f.frameClock(id))
                QCOMPARE(screen->isRunning(), !notchOff && id == host);
        }
        double now = 0;
        for (int i = 0; i < 120 && f.w.workspaceClock.isRunning(); ++i) {
            now += 1.0 / 60;
            if (notchOff)
                f.w.clock.tick(now);
            else
                f.frameClock(host)->tick(now);
        }
        QCOMPARE(f.w.model().state(), NotchWorkspaceState::expanded);
        QVERIFY(!f.w.workspaceClock.isRunning());
    }

    void dropsAndWheelTurns_data()
    {
        QTest::addColumn<bool>("alt");
        QTest::addColumn<bool>("inside");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<int>("copies");
        QTest::addColumn<int>("shelved");
        QTest::newRow("alt copies the paths") << true << true << true << 1 << 0;
        QTest::newRow("on the workspace") << false << true << true << 0 << 1;
        QTest::newRow("beside the workspace") << false << false << false << 0 << 0;
    }

    void dropsAndWheelTurns()
    {
        QFETCH(bool, alt);
        QFETCH(bool, inside);
        QFETCH(bool, taken);
        QFETCH(int, copies);
        QFETCH(int, shelved);
        Fixture f;
        f.companion.setPresence({LivingNotchMode::awake, true});
        QTRY_COMPARE(f.notch->mode(), LivingNotchMode::awake);
        LivingNotchController::Surface& s = *f.surfaces().first();
        // The wheel turns the dial while the workspace is not expanded.
        QVERIFY(f.notch->handleScroll(-2, false));
        QCOMPARE(f.scrolls, (QList<std::pair<bool, double>>{{false, -2}}));
        f.w.expand(NotchWorkspaceTab::shelf);
        QVERIFY(!f.notch->handleScroll(3, true));
        QCOMPARE(f.scrolls.size(), 1);
        const QUrl file = testing::FakeShelfBookmarks::url(QStringLiteral("drop.txt"));
        const int before = int(f.w.shelfFiles.service->items().size());
        f.optionHeld = alt;
        const DesktopRect e = s.expandedFrame;
        const DesktopPoint point = inside ? DesktopPoint{e.midX(), e.maxY() - 100} : DesktopPoint{e.minX() + 2, e.minY() + 2};
        QCOMPARE(f.notch->handleFileDrop({file}, point, s), taken);
        QCOMPARE(f.copied.size(), copies);
        QTRY_COMPARE(int(f.w.shelfFiles.service->items().size()), before + shelved);
    }

    void clicksInOtherProgramsCloseTheWorkspace_data()
    {
        QTest::addColumn<Clicks>("clicks");
        QTest::addColumn<bool>("open");
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("inOwnWindow");
        QTest::addColumn<bool>("heard");
        QTest::addColumn<bool>("closes");
        QTest::newRow("left, elsewhere") << Clicks::heard << true << int(Qt::LeftButton) << false << true << true;
        QTest::newRow("right, elsewhere") << Clicks::heard << true << int(Qt::RightButton) << false << true << true;
        QTest::newRow("middle, elsewhere") << Clicks::heard << true << int(Qt::MiddleButton) << false << true << false;
        QTest::newRow("in our own window") << Clicks::heard << true << int(Qt::LeftButton) << true << true << false;
        QTest::newRow("workspace closed") << Clicks::heard << false << int(Qt::LeftButton) << false << false << false;
        QTest::newRow("under a test runner") << Clicks::guarded << true << int(Qt::LeftButton) << false << false
                                             << false;
    }

    void clicksInOtherProgramsCloseTheWorkspace()
    {
        QFETCH(Clicks, clicks);
        QFETCH(bool, open);
        QFETCH(int, button);
        QFETCH(bool, inOwnWindow);
        QFETCH(bool, heard);
        QFETCH(bool, closes);
        Fixture f(true, clicks);
        QVERIFY(!f.motion->pressed);
        if (open)
            f.w.expand(NotchWorkspaceTab::clipboard);
        // Presses are asked for only while something of the notch is open.
        QCOMPARE(bool(f.motion->pressed), heard);
        QCOMPARE(f.notch->hasClickWatch(), heard);
        if (!heard)
            return;
        f.motion->pressed({Qt::MouseButton(button), inOwnWindow});
        QCOMPARE(f.w.model().state() != NotchWorkspaceState::expanded, closes);
        if (!closes)
            return;
        f.w.frames();
        QVERIFY(!f.w.c->isShowing());
        QVERIFY(!f.motion->pressed);
        QVERIFY(!f.notch->hasClickWatch());
        // Motion is still followed.
        QVERIFY(f.motion->isWatching());
    }
};

QTEST_MAIN(TestLivingNotchController)
#include "tst_living_notch_controller.moc"
