/*
 * Drives a CompanionView without real time: an animator on a manual clock and a fake scheduler
 * feeds it, so the view changes when a test sets a scene or snaps a pose. The scene says which
 * display, state and centre apply; the pose and paper stage come from the animator, and what is
 * shown follows from both. Results are read back as widget geometry, as alpha in a rendered image,
 * as regions taken from paint events, or through the accessibility interface. Tests that count
 * repaints first show the window and wait until it is exposed.
 */
#include "character/character_animator.h"
#include "character/character_choreography.h"
#include "companion/companion_view.h"
#include "support/fake_scheduler.h"

#include <QAccessible>
#include <QPaintEvent>
#include <QPainter>
#include <QtTest>

using namespace pindle;
using pindle::testing::FakeScheduler;

namespace {

// A 1280 × 800 display whose top panel reserves `topPanel` points.
DisplayStage stage(double topPanel = 24, double width = 1280, double height = 800)
{
    // Here y grows upward from the bottom edge: the usable area starts at 0 and loses its height
    // at the top. By default it ends at 800 − 24 = 776, where the 180-point notch begins at x =
    // 640 − 90 = 550. The notch stays at least 24 high, even with no top panel.
    DisplayStage s;
    s.displayID = QStringLiteral("test");
    s.frame = {0, 0, width, height};
    s.visibleFrame = {0, 0, width, height - topPanel};
    s.notchRect = {width / 2 - 90, height - std::max(24.0, topPanel), 180, std::max(24.0, topPanel)};
    return s;
}

// The order of the members matters: the animator is built from the clock and the scheduler, the
// view from the animator. They are destroyed in reverse, so the view goes before what it draws
// from.
struct Fixture
{
    ManualFrameClock clock;
    FakeScheduler scheduler;
    // The callback answers 3.0 whatever two numbers it is given, so nothing that depends on it
    // differs from run to run.
    CharacterAnimator animator{CharacterPose{}, clock, scheduler, IdleAnimationTiming::standard(),
                               [](double, double) { return 3.0; }};
    CompanionView view{animator};

    // Passing nullopt makes a scene without a display, which is not the same as leaving the
    // argument out: that gives the default 1280 × 800 stage.
    CompanionScene scene(CompanionState state, QPointF centre, std::optional<DisplayStage> s = stage())
    {
        CompanionScene scene;
        scene.state = state;
        scene.stage = s;
        scene.characterCenter = centre;
        return scene;
    }

    QImage render()
    {
        // A new QImage holds undefined pixels, so it is cleared first. DrawChildren without the
        // window background flag keeps the view's own background out, and alpha above 0 then means
        // that something was painted there.
        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }
};

// The rows run from fromRow up to but not including toRow, which must not exceed the image's
// height. Even a faint antialiased edge counts as ink.
bool rowsHaveInk(const QImage& image, int fromRow, int toRow)
{
    for (int y = fromRow; y < toRow; ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
    return false;
}

// Records the regions the mascot's layer paints.
struct PaintRecorder : QObject
{
    // Regions are in the coordinates of the widget the recorder is installed on, one for each
    // paint event since the list was last cleared.
    QList<QRegion> regions;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            regions.append(static_cast<QPaintEvent*>(event)->region());
        // Returning false lets the event go on to the widget, which paints as it would unwatched.
        return false;
    }
};

} // namespace

// Qt Test runs a slot once for each row of the slot that has the same name with _data added. Each
// run builds its own Fixture, so no scene or pose carries over.
class TestCompanionView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void placementInUse_data()
    {
        QTest::addColumn<DisplayStage>("display");
        QTest::addColumn<bool>("fixed");
        QTest::addColumn<PaperStage>("paperStage");
        QTest::addColumn<QRectF>("expected");
        // Mascot at (200, 300): the paper opens to its right, 34 from the
        // centre, its top 46 above it, kept inside the usable area.
        QTest::newRow("normal") << stage(24) << false << PaperStage::open << QRectF(234, 254, 260, 232);
        // Nothing is cut here: 234 + 400 = 634 and 254 + 480 = 734 both lie inside the usable
        // area.
        QTest::newRow("expanded in a large area")
            << stage(24) << false << PaperStage::expanded << QRectF(234, 254, 400, 480);
        // Opening at 234 would end at 634, past the 500-point width, so the left edge moves back
        // to 500 − 400 = 100. The top stays, as 734 is still above the lower edge at 800.
        QTest::newRow("expanded in a 500 × 700 area")
            << stage(100, 500, 800) << false << PaperStage::expanded << QRectF(100, 254, 400, 480);
        // The mascot's centre lies below this area, and a top at 254 would too. The paper moves up
        // to 240 − 232 = 8, which puts its lower edge on the area's.
        QTest::newRow("expanded in a 270 × 240 area keeps the least size")
            << stage(0, 270, 240) << false << PaperStage::expanded << QRectF(0, 8, 260, 232);
        // The rectangle is far from where the mascot would put the paper, so a placement worked
        // out afresh could not pass for it.
        QTest::newRow("fixed placement used as it is")
            << stage(24) << true << PaperStage::open << QRectF(10, 20, 260, 232);
        QTest::newRow("fixed expanded placement used as it is")
            << stage(24) << true << PaperStage::expanded << QRectF(30, 40, 400, 480);
    }
    void placementInUse()
    {
        QFETCH(DisplayStage, display);
        QFETCH(bool, fixed);
        QFETCH(PaperStage, paperStage);
        QFETCH(QRectF, expected);
        Fixture f;
        CompanionScene scene = f.scene(CompanionState::notepad, {200, 300}, display);
        // Both placements are set in both fixed rows, so it is the paper stage that has to pick
        // between them.
        if (fixed) {
            scene.paperPlacement = CompanionLayout::PaperPlacement{QRectF(10, 20, 260, 232), false};
            scene.expandedPaperPlacement = CompanionLayout::PaperPlacement{QRectF(30, 40, 400, 480), false};
        }
        QCOMPARE(CompanionView::placementInUse(scene, paperStage).frame, expected);
        // The paper widget lies there.
        QWidget paper;
        f.view.setScene(scene);
        f.view.setPaperView(&paper);
        // The geometry is read after this because the stage reaches the view through the animator,
        // not through the scene.
        f.animator.snapToPose(CharacterPose::presenting(), CharacterPhase::presenting, paperStage);
        QCOMPARE(QRectF(paper.geometry()), expected);
        QCOMPARE(paper.parentWidget(), &f.view);
        // A parent widget deletes its children. The caller owns the paper, so the view must let go
        // of it as a parent when it is taken out.
        f.view.setPaperView(nullptr);
        QVERIFY(paper.parentWidget() == nullptr);
    }

    void noStageShowsNothing()
    {
        Fixture f;
        f.view.setScene(f.scene(CompanionState::idle, {200, 300}, stage()));
        QCOMPARE(f.view.size(), QSize(1280, 800));
        // The view had a display's size just before, so this also shows that neither the old size
        // nor the old drawn region is kept.
        f.view.setScene(f.scene(CompanionState::idle, {200, 300}, std::nullopt));
        QCOMPARE(f.view.size(), QSize(0, 0));
        QVERIFY(f.view.drawnDeviceRegion().isEmpty());
        // The band of a display we know nothing of.
        QCOMPARE(CompanionView::topClipHeight(f.scene(CompanionState::sleeping, {}, std::nullopt)), 32.0);
    }

    // The three states at the edge of sleep hide what reaches into the band; in the others the
    // mascot may overlap the panel.
    void topBandMasksTheMascot_data()
    {
        QTest::addColumn<CompanionState>("state");
        QTest::addColumn<bool>("masked");
        QTest::newRow("sleeping") << CompanionState::sleeping << true;
        QTest::newRow("waking") << CompanionState::waking << true;
        QTest::newRow("returningToSleep") << CompanionState::returningToSleep << true;
        QTest::newRow("idle") << CompanionState::idle << false;
        QTest::newRow("notepad") << CompanionState::notepad << false;
        QTest::newRow("dragging") << CompanionState::dragging << false;
    }
    void topBandMasksTheMascot()
    {
        QFETCH(CompanionState, state);
        QFETCH(bool, masked);
        Fixture f;
        // The body reaches from 10 points above the top edge to 90 below it.
        f.view.setScene(f.scene(state, {640, 40}, stage(24)));
        const QImage image = f.render();
        QCOMPARE(rowsHaveInk(image, 0, 24), !masked);
        // Without this check, a view that drew nothing at all would pass the masked rows. The test
        // for an empty region below does the same for the shape.
        QVERIFY(rowsHaveInk(image, 24, 100));
        // A shaped window shows nothing of the band either.
        const QRegion drawn = f.view.drawnDeviceRegion();
        QVERIFY(!drawn.isEmpty());
        QCOMPARE(drawn.intersects(QRect(0, 0, 1280, 24)), !masked);
    }

    // A wake: the mascot rises from above the top edge and grows. No frame
    // repaints the display, only where the mascot was and is.
    void wakeRepaintsOnlyAroundTheMascot()
    {
        Fixture f;
        const CompanionScene scene = f.scene(CompanionState::waking, {640, 82}, stage(24));
        f.view.setScene(scene);
        f.view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.view));
        auto* layer = f.view.findChild<QWidget*>(QStringLiteral("companionMascotLayer"));
        QVERIFY(layer);
        PaintRecorder recorder;
        // Installed only after the window is exposed, so that the first full paint is not taken
        // for a frame of the wake.
        layer->installEventFilter(&recorder);
        const QRect display(0, 0, 1280, 800);
        for (int i = 0; i <= 10; ++i) {
            CharacterPose pose;
            // The shown centre goes from 82 − 100 = −18, above the top edge, down to 82, while the
            // scale grows from 0.7 to 1.0. The alternating tilt changes the outline as well.
            pose.offset = {0, -100 + 10.0 * i};
            pose.scale = 0.7 + 0.03 * i;
            pose.rotation = i % 2 ? 4 : -4;
            f.animator.snapToPose(pose, CharacterPhase::emerging);
            // Snapping only asks for a repaint. The paint event comes from the event loop, which
            // this wait keeps running.
            QTRY_VERIFY(!recorder.regions.isEmpty());
            for (const QRegion& region : std::as_const(recorder.regions)) {
                const QRect bounds = region.boundingRect();
                // A twentieth of the display is 51,200 pixels, so a square of 226 × 226 would
                // still pass and one of 227 × 227 would not.
                QVERIFY2(bounds.width() * bounds.height() < display.width() * display.height() / 20,
                         qPrintable(QStringLiteral("frame %1 repainted %2×%3").arg(i).arg(bounds.width()).arg(bounds.height())));
                // Old and new places of the mascot, nothing else.
                const QRectF mascot = CompanionView::mascotBounds(pose, scene.characterCenter);
                QVERIFY(bounds.intersects(mascot.toAlignedRect()));
            }
            // Cleared after each frame; otherwise the next wait would end at once on old regions,
            // and they would be compared with the wrong pose.
            recorder.regions.clear();
        }
        // Still: nothing is repainted.
        QTest::qWait(50);
        QVERIFY(recorder.regions.isEmpty());
    }

    void dropGlowFollowsThePose()
    {
        Fixture f;
        CompanionScene scene = f.scene(CompanionState::idle, {400, 300}, stage(24));
        scene.fileDropTarget = CompanionPointer::FileDropTarget::character;
        f.view.setScene(scene);
        CharacterPose pose;
        pose.offset = {30, 0};
        f.animator.snapToPose(pose, CharacterPhase::idling);
        // The pose's offset is added to the scene's centre: 400 + 30 = 430.
        QCOMPARE(f.view.displayedCharacterCenter(), QPointF(430, 300));
        const QImage image = f.render();
        // The glow lies around the mascot's shown place (its left edge at
        // 430 − 32), not around the scene's centre.
        QVERIFY(qAlpha(image.pixel(402, 300)) > 0);
        // A glow that ignored the pose would have its left edge at 400 − 32 = 368 and would ink
        // 372, just as the real one inks 402.
        QCOMPARE(qAlpha(image.pixel(372, 300)), 0);
        // Over the shelf paper: a border around the paper instead.
        scene.state = CompanionState::notepad;
        scene.paperMode = PaperMode::fileShelf;
        scene.fileDropTarget = CompanionPointer::FileDropTarget::shelfPaper;
        f.view.setScene(scene);
        // No placement is fixed in this scene, so the frame is worked out for the stage the
        // animator is in now, the one the view draws with.
        const QRectF frame = CompanionView::placementInUse(scene, f.animator.paperStage()).frame;
        const QImage shelf = f.render();
        QVERIFY(qAlpha(shelf.pixel(QPointF(frame.left() + 1, frame.center().y()).toPoint())) > 0);
        // No paper widget was given to the view, so the centre can have ink only if the border
        // were a filled rectangle.
        QCOMPARE(qAlpha(shelf.pixel(frame.center().toPoint())), 0);
    }

    // Out, the paper is painted under the mascot's layer; away, only the
    // layer repaints (nothing else draws), and nothing of the paper shows.
    void onlyTheLayerRepaintsWhileThePaperIsAway_data()
    {
        QTest::addColumn<PaperStage>("paperStage");
        QTest::addColumn<bool>("paperShows");
        QTest::newRow("away") << PaperStage::hidden << false;
        QTest::newRow("folded") << PaperStage::folded << true;
        QTest::newRow("open") << PaperStage::open << true;
    }
    void onlyTheLayerRepaintsWhileThePaperIsAway()
    {
        QFETCH(PaperStage, paperStage);
        QFETCH(bool, paperShows);
        struct Paper : QWidget
        {
            // Opaque over its whole area, so one pixel inside it is enough to tell whether the
            // paper shows.
            void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::red); }
        } paper;
        Fixture f;
        f.view.setScene(f.scene(CompanionState::notepad, {400, 300}));
        f.view.setPaperView(&paper);
        CharacterPose pose = CharacterPose::presenting();
        f.animator.snapToPose(pose, CharacterPhase::presenting, paperStage);
        f.view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.view));
        // Paints still waiting from showing the window are let through before the recorders go in.
        QCoreApplication::processEvents();

        // A frame of a blink.
        auto* layer = f.view.findChild<QWidget*>(QStringLiteral("companionMascotLayer"));
        auto* button = f.view.findChild<QWidget*>(QStringLiteral("companionMascot"));
        QVERIFY(layer && button);
        PaintRecorder layerPaints, viewPaints, paperPaints, buttonPaints;
        layer->installEventFilter(&layerPaints);
        f.view.installEventFilter(&viewPaints);
        paper.installEventFilter(&paperPaints);
        button->installEventFilter(&buttonPaints);
        // The mascot's box reaches into the paper's, whichever way it opens.
        QVERIFY(CompanionView::mascotBounds(pose, {400, 300}).intersects(QRectF(paper.geometry())));
        // Only the eyes change. Phase and stage stay as they were, so whatever else repaints does
        // so because it lies under or over the layer.
        pose.eyeOpenness = 0.5;
        f.animator.snapToPose(pose, CharacterPhase::presenting, paperStage);
        QTRY_VERIFY(!layerPaints.regions.isEmpty());
        QCOMPARE(!paperPaints.regions.isEmpty(), paperShows);
        QCOMPARE(!viewPaints.regions.isEmpty(), paperShows);
        QCOMPARE(!buttonPaints.regions.isEmpty(), paperShows);

        const QImage image = f.render();
        // bottomRight() is the last pixel inside the rectangle. Four pixels further in is still
        // paper, and at the corner away from the mascot, whose ink would count too.
        const QPoint inPaper = paper.geometry().bottomRight() - QPoint(4, 4);
        QCOMPARE(qAlpha(image.pixel(inPaper)) > 0, paperShows);
        // The paper was declared before the fixture and outlives it. Left in place, it would be
        // deleted as a child by the view's destructor, though it lives on the stack.
        f.view.setPaperView(nullptr);
    }

    void mascotIsAnAccessibleButton()
    {
        Fixture f;
        int presses = 0;
        f.view.onAccessibilityPress = [&] { ++presses; };
        // Centred on (400, 300), a box of 48 × 100 starts at 400 − 24 = 376 and 300 − 50 = 250,
        // the geometry expected at the end.
        f.view.setScene(f.scene(CompanionState::idle, {400, 300}));
        auto* mascot = f.view.findChild<QWidget*>(QStringLiteral("companionMascot"));
        QVERIFY(mascot);
        // Qt keeps and owns this interface, so it is not deleted here. It is asked for once and
        // used again after the next scene, which shows that its texts follow the state.
        QAccessibleInterface* button = QAccessible::queryAccessibleInterface(mascot);
        QVERIFY(button);
        QCOMPARE(button->role(), QAccessible::Button);
        QCOMPARE(button->text(QAccessible::Name), QStringLiteral("Pindle"));
        QCOMPARE(button->text(QAccessible::Description), QStringLiteral("Opens the notepad"));
        f.view.setScene(f.scene(CompanionState::notepad, {400, 300}));
        QCOMPARE(button->text(QAccessible::Description), QStringLiteral("Puts the notepad away"));
        QCOMPARE(button->text(QAccessible::Help), QStringLiteral("Puts the notepad away"));
        QVERIFY(button->actionInterface());
        QCOMPARE(button->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
        button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(presses, 1);
        // It sits on the mascot's body and lets the mouse through.
        QCOMPARE(mascot->geometry(), QRect(376, 250, 48, 100));
        QVERIFY(mascot->testAttribute(Qt::WA_TransparentForMouseEvents));
    }
};

// The view is a widget, so the main function made here sets up a QApplication. The moc file is
// included because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestCompanionView)
#include "tst_companion_view.moc"
