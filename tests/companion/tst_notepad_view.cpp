/*
 * Checks the widget side of the notepad: how the paper is drawn at each stage, which content it
 * shows, and when it takes the keyboard and clicks. Tests that need a view build a Paper, which
 * ties a registry, a model and a view together, and put it into a stage, at rest or part way
 * through a PaperTransition. Transitions carry their elapsed time, so a swing is sampled at an
 * exact moment instead of being waited for. Drawing is judged by rendering the view into an image
 * and counting pixels. Stage and mode together decide visibility and search focus.
 */
#include "character/character_animator.h"
#include "clipboard/clipboard_history_model.h"
#include "clipboard/clipboard_paper_view.h"
#include "clipboard/fake_clipboard_history_source.h"
#include "commands/command_registry.h"
#include "companion/notepad_command_content.h"
#include "companion/notepad_model.h"
#include "companion/notepad_view.h"
#include "paper/paper_colors.h"
#include "paper/paper_fonts.h"
#include "paper/paper_search_field.h"
#include "paper/paper_sheet_view.h"
#include "fileshelf/file_shelf_paper_model.h"
#include "fileshelf/file_shelf_paper_view.h"
#include "quicknotes/quick_notes_paper_model.h"
#include "quicknotes/quick_notes_paper_view.h"
#include "quicknotes/quick_notes_service.h"
#include "quicknotes/quick_notes_store.h"
#include "screenshots/screenshot_paper_model.h"
#include "screenshots/screenshot_paper_view.h"
#include "support/fake_scheduler.h"
#include "support/file_shelf_fixture.h"
#include "support/paint_counter.h"

#include <QDir>
#include <QLabel>
#include <QScopeGuard>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QtTest>

#include <QAccessible>

using namespace pindle;
using namespace pindle::testing;
using namespace std::chrono_literals;

namespace {

// A null label leaves the descriptor's label unset, as for Screenshot or Prompter. The action
// stays empty, because the view reports a run through onRun and the tests only note the id.
Command command(const char* id, const char* title, const char* symbol, const char* label = nullptr,
                QStringList keywords = {})
{
    CommandDescriptor d;
    d.id = CommandID(QString::fromUtf8(id));
    d.title = QString::fromUtf8(title);
    d.subtitle = d.title;
    d.systemImage = QString::fromUtf8(symbol);
    if (label)
        d.label = QString::fromUtf8(label);
    d.keywords = std::move(keywords);
    return {d, {}};
}

// The commands as the app registers them: ten, the speed test hidden until searched.
void registerAppCommands(CommandRegistry& registry)
{
    // The order is relied on below: clipboard-history is first and so selected at the start, and
    // five steps on from it is prompter. Adding or moving a command means adjusting those
    // expectations.
    registry.registerCommand(command("clipboard-history", "Clipboard History", "doc.on.clipboard", "Clipboard"));
    registry.registerCommand(command("screenshot", "Screenshot", "camera.viewfinder", nullptr, {"capture"}));
    registry.registerCommand(command("file-shelf", "File Shelf", "tray.full", "Shelf"));
    registry.registerCommand(command("quick-notes", "Quick Notes", "note.text", "Notes"));
    registry.registerCommand(command("pick-colour", "Pick Colour", "eyedropper", "Colour"));
    registry.registerCommand(command("prompter", "Prompter", "text.viewfinder"));
    QList<Command> lengths;
    // Each length becomes a choice with its own id, such as timer-5, and carries its number as the
    // glyph with "min" as the label. There are six, which the test of the choices counts.
    for (const int minutes : {5, 10, 15, 25, 45, 60}) {
        const QString n = QString::number(minutes);
        CommandDescriptor choice;
        choice.id = CommandID(QStringLiteral("timer-") + n);
        choice.title = n + QStringLiteral(" minutes");
        choice.systemImage = QStringLiteral("timer");
        choice.label = QStringLiteral("min");
        choice.glyph = n;
        lengths.append({choice, {}});
    }
    registry.registerCommand(command("timer", "Timer", "timer", nullptr, {"countdown"}), lengths);
    registry.registerCommand(command("keep-awake", "Keep Computer Awake", "cup.and.saucer", "Awake"));
    registry.registerCommand(command("speed-test", "Test Internet Speed", "speedometer", "Speed"));
    registry.registerCommand(command("settings", "Settings", "gearshape"));
}

// A notepad with everything it depends on. The registry and scheduler are declared before the
// model and view that are built on them, so they are destroyed after them. The view's callback
// captures this, so a Paper must stay where it was constructed.
struct Paper
{
    CommandRegistry registry;
    FakeScheduler scheduler;
    std::unique_ptr<NotepadModel> model;
    std::unique_ptr<NotepadView> view;
    QStringList ran;

    Paper()
    {
        registerAppCommands(registry);
        model = std::make_unique<NotepadModel>(registry);
        view = std::make_unique<NotepadView>(*model, scheduler);
        // Motion is switched on explicitly, since the reduced look has neither the tilt nor the
        // shrinking that the tests of swings and folded paper expect.
        view->setReduceMotion(false);
        // Records the id instead of running anything, so a test can see which commands were asked
        // for, in what order and how often.
        view->onRun = [this](const CommandID& id) { ran << id.rawValue; };
        view->setShortcutHints({{CommandID("clipboard-history"), QStringLiteral("Super+Shift+V")},
                                {CommandID("screenshot"), QStringLiteral("Super+Shift+S")}});
    }

    // Dereferences without a check, so it relies on the view having its command content from
    // construction on.
    NotepadCommandContent& content() const { return *view->commandContent(); }

    QImage render() const
    {
        // The image starts fully transparent, so after rendering the alpha of a pixel tells
        // whether anything was drawn there.
        QImage image(view->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // The flags leave out DrawWindowBackground. With it the window's own background could fill
        // the image and hide the difference between paper and nothing.
        view->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }

    // Returns a list and not one id, so a comparison with a single id also fails when two cells
    // are marked at once. It looks only at cells now in the grid, not at commands scrolled out of
    // it.
    QStringList selectedCells() const
    {
        QStringList out;
        for (const CommandCell* cell : content().cells())
            if (cell->isSelected())
                out << cell->command().id.rawValue;
        return out;
    }
};

// Pixels (of `image`, in `rect`) that are nearly the given colour.
int pixelsLike(const QImage& image, const QRect& rect, const QColor& colour, int tolerance = 40)
{
    int count = 0;
    // Clips to the image first, because reading a pixel outside it is not valid. A rectangle
    // wholly outside gives a count of 0.
    const QRect inside = rect.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            // The differences in red, green and blue are added up and compared with the tolerance.
            // With 40, being off by 10 in each channel makes 30 and counts; off by 15 makes 45 and
            // does not. Pixels with an alpha of 200 or less are skipped, so faint edges do not
            // count.
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() > 200 && std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green())
                                           + std::abs(c.blue() - colour.blue())
                                       < tolerance)
                ++count;
        }
    return count;
}

// Counts every pixel with any alpha above zero, so faint and half-transparent ones are included,
// not just fully opaque ones.
int opaquePixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() > 0)
                ++count;
    return count;
}

} // namespace

// One set of slots for the whole view. The tests share no state through members; each builds what
// it needs, so they can be run singly or in another order.
class NotepadViewTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void stageEnds_data();
    void stageEnds();
    void transitionIsSampled();
    void followsTheAnimator();
    void swingKeepsThePicture_data();
    void swingKeepsThePicture();
    void swingRepaintsOnlyWhereThePaperIs_data();
    void swingRepaintsOnlyWhereThePaperIs();
    void drawnByStage_data();
    void drawnByStage();
    void contentByMode_data();
    void contentByMode();
    void commandsKeepTheirCornerWhenExpanded();
    void searchFocusFollowsStageAndMode();
    void typingKeepsCaretAcrossModelChanges();
    void swashAndChoices();
    void clickOnlyWhileOpen();
    void renderScreenshots();
};

void NotepadViewTest::initTestCase()
{
    // Qt Test calls this once before the other tests and runs none of them if it fails. Without
    // the paper's fonts, text would be measured and drawn differently.
    QVERIFY(PaperFonts::ensureLoaded());
}

void NotepadViewTest::stageEnds_data()
{
    QTest::addColumn<PaperStage>("stage");
    QTest::addColumn<bool>("leading");
    QTest::addColumn<bool>("reduce");
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<qreal>("rotation");
    QTest::addColumn<qreal>("opacity");
    QTest::addColumn<qreal>("folded");
    QTest::addColumn<qreal>("sheet");
    QTest::addColumn<QSizeF>("frame");

    // Only the expanded stage uses the wide size. The other stages keep the small frame, even
    // though the test passes 400 by 480 for each row.
    const QSizeF small(260, 232);
    const QSizeF wide(400, 480);
    // The rotation changes sign with the side the paper opens to: -30 and -14 when trailing, 30
    // and 14 when leading. Scale and opacities are the same on both sides.
    QTest::newRow("hidden, trailing") << PaperStage::hidden << false << false << 0.05 << -30.0 << 0.0 << 0.0 << 0.0 << small;
    QTest::newRow("folded, trailing") << PaperStage::folded << false << false << 0.22 << -14.0 << 1.0 << 1.0 << 0.0 << small;
    QTest::newRow("open, trailing") << PaperStage::open << false << false << 1.0 << 0.0 << 1.0 << 0.0 << 1.0 << small;
    QTest::newRow("expanded, trailing") << PaperStage::expanded << false << false << 1.0 << 0.0 << 1.0 << 0.0 << 1.0 << wide;
    QTest::newRow("hidden, leading") << PaperStage::hidden << true << false << 0.05 << 30.0 << 0.0 << 0.0 << 0.0 << small;
    QTest::newRow("folded, leading") << PaperStage::folded << true << false << 0.22 << 14.0 << 1.0 << 1.0 << 0.0 << small;
    // Reduced motion: upright at full size; hidden is invisible, not shrunk.
    QTest::newRow("hidden, reduced") << PaperStage::hidden << false << true << 1.0 << 0.0 << 0.0 << 0.0 << 0.0 << small;
    QTest::newRow("folded, reduced") << PaperStage::folded << true << true << 1.0 << 0.0 << 1.0 << 1.0 << 0.0 << small;
    QTest::newRow("expanded, reduced") << PaperStage::expanded << false << true << 1.0 << 0.0 << 1.0 << 0.0 << 1.0 << wide;
}

void NotepadViewTest::stageEnds()
{
    QFETCH(PaperStage, stage);
    QFETCH(bool, leading);
    QFETCH(bool, reduce);
    // The resting look is a static function of its arguments, so no view, model or clock is needed
    // here.
    const NotepadView::Presentation look = NotepadView::presentation(stage, leading, reduce, QSizeF(400, 480));
    // QTEST looks up the expected value in the column of that name, so these strings must match
    // the ones in stageEnds_data.
    QTEST(look.scale, "scale");
    QTEST(look.rotation, "rotation");
    QTEST(look.opacity, "opacity");
    QTEST(look.foldedOpacity, "folded");
    QTEST(look.sheetOpacity, "sheet");
    QTEST(look.frameSize, "frame");
}

void NotepadViewTest::transitionIsSampled()
{
    Paper paper;
    paper.view->setExpandedSize(QSizeF(400, 480));
    // The last value is the elapsed time: 0.2 of 0.4 seconds is half way, and an ease that is
    // symmetric gives a progress of 0.5 there. The numbers below are then plain averages of folded
    // and open.
    PaperTransition move{PaperStage::folded, PaperStage::open, PoseCurve::easeInOut(), 0.4, 10.0, 0.2};
    QCOMPARE(move.progress(), 0.5);
    paper.view->setStage(PaperStage::open, move);
    NotepadView::Presentation look = paper.view->currentPresentation();
    // Half way from 0.22 to 1 is 0.61, and from -14 to 0 degrees is -7. The folded picture and the
    // sheet cross-fade, each at 0.5.
    QCOMPARE(look.scale, 0.61);
    QCOMPARE(look.rotation, -7.0);
    QCOMPARE(look.foldedOpacity, 0.5);
    QCOMPARE(look.sheetOpacity, 0.5);
    QVERIFY(!paper.view->isInteractive());

    // Opening wide grows the frame; a spring passing its end is not clamped.
    PaperTransition widen{PaperStage::open, PaperStage::expanded, PoseCurve::easeInOut(), 0.4, 10.0, 0.2};
    paper.view->setStage(PaperStage::expanded, widen);
    // The frame is halfway between the two sizes: (260 + 400) / 2 is 330 and (232 + 480) / 2 is
    // 356. That it follows the expanded size depends on setExpandedSize having been called above.
    QCOMPARE(paper.view->currentPresentation().frameSize, QSizeF(330, 356));
    QCOMPARE(paper.view->paperRect(), QRectF(NotepadView::margin, NotepadView::margin, 330, 356));

    // Settled, it rests where the stage says and takes clicks.
    widen.elapsed = widen.settleTime();
    paper.view->setStage(PaperStage::expanded, widen);
    QVERIFY(!paper.view->transition());
    QVERIFY(paper.view->isInteractive());
    QCOMPARE(paper.view->currentPresentation().frameSize, QSizeF(400, 480));
}

void NotepadViewTest::followsTheAnimator()
{
    Paper paper;
    ManualFrameClock clock;
    // Declared after the paper, the animator is destroyed before it, so the view has to let go of
    // it first. follow(nullptr) further down does that.
    CharacterAnimator animator(CharacterPose{}, clock, paper.scheduler);
    animator.snapToPose(CharacterPose{}, CharacterPhase::idling, PaperStage::folded);
    paper.view->follow(&animator);
    QCOMPARE(paper.view->stage(), PaperStage::folded);

    // The unfolding plays on the animator's clock; the view samples each frame.
    ChoreographyStep unfold;
    unfold.duration = 0.4;
    unfold.paper = PaperStage::open;
    animator.play({unfold}, AnimationPriority::notepad);
    // The second tick comes 0.2 seconds after the first, inside a step of 0.4 seconds. The check
    // therefore asks only for a scale between folded and open, not for an exact value.
    QVERIFY(clock.tick(1.0));
    QVERIFY(clock.tick(1.2));
    QCOMPARE(paper.view->stage(), PaperStage::open);
    QVERIFY(paper.view->transition());
    const qreal halfway = paper.view->currentPresentation().scale;
    QVERIFY(halfway > 0.22 && halfway < 1);
    QVERIFY(!paper.view->isInteractive());
    // Ticks on in steps of 0.05 until the animator stops the clock. The limit of 2.5 ends the loop
    // even if it does not stop, and the checks below then fail instead of the test hanging.
    for (double t = 1.25; t < 2.5 && clock.isRunning(); t += 0.05)
        clock.tick(t);
    QVERIFY(!paper.view->transition());
    QVERIFY(paper.view->isInteractive());

    // Once let go, the view keeps its last stage.
    paper.view->follow(nullptr);
    // The animator goes to hidden, but the view no longer follows it and stays open.
    animator.snapToPose(CharacterPose{}, CharacterPhase::idling, PaperStage::hidden);
    QCOMPARE(paper.view->stage(), PaperStage::open);
}

void NotepadViewTest::swingKeepsThePicture_data()
{
    QTest::addColumn<PaperStage>("to"); // from folded to open, or back
    QTest::addColumn<QList<int>>("keysAt"); // frames at which a letter is typed
    QTest::addColumn<QList<int>>("shownAt"); // frames whose picture shows the field anew

    // Frames of the swing draw the same picture of the page elsewhere; the
    // sheet and the fields are painted again only when something on them
    // changed while the paper comes out, and then at once, or (while it
    // keeps changing) every sixth frame, so what is typed shows within a
    // tenth of a second. A paper on its way back keeps its picture.
    const PaperStage open = PaperStage::open;
    QTest::newRow("nothing changes") << open << QList<int>{} << QList<int>{};
    QTest::newRow("one letter") << open << QList<int>{10} << QList<int>{10};
    // Frame 10 is painted at once, and with a letter in each frame the next pictures come six
    // frames apart, at 16 and 22. The letters between them are in the field but not yet in the
    // picture.
    QTest::newRow("a letter every frame") << open << QList<int>{10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22}
                                          << QList<int>{10, 16, 22};
    // The letter of frame 12 comes two frames after a repaint, so it waits until 16, six frames
    // after 10, although nothing more is typed.
    QTest::newRow("two letters close together") << open << QList<int>{10, 12} << QList<int>{10, 16};
    QTest::newRow("a letter while folding away") << PaperStage::folded << QList<int>{10} << QList<int>{};
}

void NotepadViewTest::swingKeepsThePicture()
{
    QFETCH(PaperStage, to);
    QFETCH(QList<int>, keysAt);
    QFETCH(QList<int>, shownAt);

    // A blinking caret would repaint the field on its own.
    const int flashTime = QGuiApplication::styleHints()->cursorFlashTime();
    QGuiApplication::styleHints()->setCursorFlashTime(0);
    // The flash time belongs to the whole application. The guard puts it back even when a failed
    // check returns early, so that later tests are not affected.
    const auto restore = qScopeGuard([flashTime] { QGuiApplication::styleHints()->setCursorFlashTime(flashTime); });

    Paper paper;
    // The list settles at once after a search, not over wall-clock time.
    paper.content().setReduceMotion(true);
    paper.view->show();
    QVERIFY(QTest::qWaitForWindowExposed(paper.view.get()));
    PaintCounter sheetPaints;
    PaintCounter fieldPaints;
    paper.view->findChild<PaperSheetView*>()->installEventFilter(&sheetPaints);
    PaperSearchField* field = paper.content().searchField();
    field->installEventFilter(&fieldPaints);
    // The swing starts at the opposite stage, so one test covers both unfolding and folding away.
    const PaperStage from = to == PaperStage::open ? PaperStage::folded : PaperStage::open;
    PaperTransition swing{from, to, PoseCurve::easeInOut(), 2.0, 0, 0.02};
    paper.view->setStage(to, swing);
    QCoreApplication::processEvents();
    QVERIFY(sheetPaints.paints >= 1);
    // The first picture of the page has to be painted in any case. It is taken before the loop and
    // left out of the count.
    const int sheetBefore = sheetPaints.paints;

    QList<int> shown;
    for (int frame = 1; frame <= 30; ++frame) {
        if (keysAt.contains(frame))
            QTest::keyClick(field, Qt::Key_A);
        // Read after the key is sent and before the event loop runs, so the comparison covers the
        // painting done for this frame.
        const int before = fieldPaints.paints;
        // Frame 30 reaches 0.02 + 30 * 0.03 = 0.92 of a 2 second swing. The paper is thus still
        // moving in the last frame, and settling cannot cause a repaint of its own.
        swing.elapsed = 0.02 + frame * 0.03;
        paper.view->setStage(to, swing);
        QCoreApplication::processEvents();
        QVERIFY(!paper.view->isInteractive());
        if (fieldPaints.paints > before)
            shown << frame;
    }
    QVERIFY2(shown == shownAt, qPrintable(QDebug::toString(shown)));
    // The sheet must be painted again exactly as often as the field: both belong to one kept
    // picture, and a new picture needs both.
    QCOMPARE(sheetPaints.paints - sheetBefore, shownAt.size());
    // Typing is not lost while the picture is kept. In the folding row the field holds the "a"
    // although no frame ever showed it.
    QCOMPARE(field->text(), QString(keysAt.size(), u'a'));
}

void NotepadViewTest::swingRepaintsOnlyWhereThePaperIs_data()
{
    QTest::addColumn<PaperStage>("from");
    QTest::addColumn<PaperStage>("to");
    QTest::addColumn<double>("elapsed"); // of a 0.4 s swing; none at rest
    QTest::addColumn<bool>("leading");
    QTest::addColumn<double>("bounce"); // a spring's, past its end; none eases in and out

    // At rest the from column plays no part, since a negative elapsed time makes the test call
    // setStage without a transition.
    QTest::newRow("hidden") << PaperStage::hidden << PaperStage::hidden << -1.0 << false << -1.0;
    QTest::newRow("folded") << PaperStage::folded << PaperStage::folded << -1.0 << false << -1.0;
    QTest::newRow("folded, leading") << PaperStage::folded << PaperStage::folded << -1.0 << true << -1.0;
    QTest::newRow("unfolding") << PaperStage::folded << PaperStage::open << 0.14 << false << -1.0;
    QTest::newRow("unfolding, leading") << PaperStage::folded << PaperStage::open << 0.14 << true << -1.0;
    QTest::newRow("nearly open") << PaperStage::folded << PaperStage::open << 0.3 << false << -1.0;
    QTest::newRow("folding away") << PaperStage::open << PaperStage::hidden << 0.1 << false << -1.0;
    QTest::newRow("springing past open") << PaperStage::folded << PaperStage::open << 0.3 << false << 0.5;
    QTest::newRow("springing past open, leading") << PaperStage::folded << PaperStage::open << 0.3 << true << 0.5;
    QTest::newRow("open") << PaperStage::open << PaperStage::open << -1.0 << false << -1.0;
}

void NotepadViewTest::swingRepaintsOnlyWhereThePaperIs()
{
    QFETCH(PaperStage, from);
    QFETCH(PaperStage, to);
    QFETCH(double, elapsed);
    QFETCH(bool, leading);
    QFETCH(double, bounce);

    Paper paper;
    paper.view->setOpensToLeading(leading);
    // A bounce of zero or more selects a spring, which can carry the paper past its resting size.
    // The bounds must cover that overshoot as well.
    const PoseCurve curve = bounce >= 0 ? PoseCurve::spring(bounce) : PoseCurve::easeInOut();
    if (elapsed >= 0)
        paper.view->setStage(to, PaperTransition{from, to, curve, 0.4, 0, elapsed});
    else
        paper.view->setStage(to);
    const QImage image = paper.render();
    // Everything drawn lies inside the bounds a frame repaints (else a
    // moving paper would leave traces), and those are not the whole view.
    QRect drawn;
    // Joins single pixels into the smallest rectangle around everything with any alpha. It stays
    // empty if nothing was drawn.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                drawn |= QRect(x, y, 1, 1);
    const QRect bounds = paper.view->drawnBounds();
    // The second condition is needed for the hidden paper: QRect::contains gives false for a null
    // rectangle, though nothing drawn lies outside nothing.
    QVERIFY2(bounds.contains(drawn) || drawn.isEmpty(),
             qPrintable(QStringLiteral("drawn %1,%2 %3x%4 outside %5,%6 %7x%8")
                            .arg(drawn.x()).arg(drawn.y()).arg(drawn.width()).arg(drawn.height())
                            .arg(bounds.x()).arg(bounds.y()).arg(bounds.width()).arg(bounds.height())));
    // The bounds must be empty exactly when nothing is drawn. A hidden paper asks for no repaint
    // at all, and a visible one cannot claim to cover nothing.
    QCOMPARE(bounds.isEmpty(), drawn.isEmpty());
    QVERIFY(bounds != paper.view->rect());
}

void NotepadViewTest::drawnByStage_data()
{
    QTest::addColumn<PaperStage>("stage");
    QTest::addColumn<bool>("leading");
    QTest::addColumn<bool>("drawsAnything");
    QTest::addColumn<bool>("sheetAtFarCorner");
    QTest::addColumn<bool>("foldNearMascot");

    // Hidden draws nothing, folded draws only near the mascot, and open reaches the far corner.
    // The last two columns are never both true, which tells the small note from the full sheet.
    QTest::newRow("hidden") << PaperStage::hidden << false << false << false << false;
    QTest::newRow("folded") << PaperStage::folded << false << true << false << true;
    QTest::newRow("folded, leading") << PaperStage::folded << true << true << false << true;
    QTest::newRow("open") << PaperStage::open << false << true << true << false;
    QTest::newRow("open, leading") << PaperStage::open << true << true << true << false;
}

void NotepadViewTest::drawnByStage()
{
    QFETCH(PaperStage, stage);
    QFETCH(bool, leading);
    QFETCH(bool, drawsAnything);
    QFETCH(bool, sheetAtFarCorner);
    QFETCH(bool, foldNearMascot);

    Paper paper;
    paper.view->setOpensToLeading(leading);
    paper.view->setStage(stage);
    const QImage image = paper.render();
    QCOMPARE(opaquePixels(image) > 0, drawsAnything);

    const QRectF frame = paper.view->paperRect();
    // The corner away from the mascot, well inside the sheet.
    const QRect far = leading ? QRect(frame.left() + 8, frame.bottom() - 30, 20, 20)
                              : QRect(frame.right() - 28, frame.bottom() - 30, 20, 20);
    // The square is 20 by 20, so 400 pixels. More than 100 of them in the sheet's colour is
    // enough, which leaves room for ruled lines and shading.
    QCOMPARE(pixelsLike(image, far, PaperColors::sheet()) > 100, sheetAtFarCorner);

    // Folded, a small note hangs where the mascot holds it, 30 % down its edge.
    const QPointF anchor(leading ? frame.right() : frame.left(), frame.top() + 0.3 * frame.height());
    const QRect nearMascot = QRectF(anchor.x() - 70, anchor.y() - 70, 140, 140).toRect();
    const int folded = pixelsLike(image, nearMascot, PaperColors::sheet());
    // The second limit rules out a full sheet: 260 by 232 is 60320 pixels, far above 6000. At a
    // scale of 0.22 the frame measures about 57 by 51, some 2900 pixels, which fits.
    QCOMPARE(folded > 200 && opaquePixels(image) < 6000, foldNearMascot);
}

void NotepadViewTest::contentByMode_data()
{
    QTest::addColumn<PaperMode>("mode");
    QTest::addColumn<bool>("withModels");
    QTest::addColumn<PaperMode>("shown");
    QTest::addColumn<QSize>("contentSize");
    QTest::addColumn<bool>("limitsRules");

    const QSize small(260, 232);
    const QSize wide(400, 480);
    // The stage is expanded in every row, yet the commands and the screenshot paper keep the small
    // size. The papers that fill the wide sheet are also the ones that limit its ruled lines.
    QTest::newRow("commands") << PaperMode::commands << true << PaperMode::commands << small << false;
    QTest::newRow("clipboard") << PaperMode::clipboard << true << PaperMode::clipboard << wide << true;
    QTest::newRow("screenshot") << PaperMode::screenshot << true << PaperMode::screenshot << small << false;
    QTest::newRow("quick notes") << PaperMode::quickNotes << true << PaperMode::quickNotes << wide << true;
    QTest::newRow("file shelf") << PaperMode::fileShelf << true << PaperMode::fileShelf << wide << true;
    // A paper whose model is absent falls back to the commands.
    QTest::newRow("clipboard without model") << PaperMode::clipboard << false << PaperMode::commands << small << false;
    QTest::newRow("shelf without model") << PaperMode::fileShelf << false << PaperMode::commands << small << false;
    QTest::newRow("notes without model") << PaperMode::quickNotes << false << PaperMode::commands << small << false;
}

void NotepadViewTest::contentByMode()
{
    QFETCH(PaperMode, mode);
    QFETCH(bool, withModels);
    QFETCH(PaperMode, shown);
    QFETCH(QSize, contentSize);
    QFETCH(bool, limitsRules);

    Paper paper;
    FakeClipboardHistorySource source;
    ClipboardHistoryModel clipboard(source, paper.scheduler);
    ScreenshotPaperModel screenshot;
    // Declared before the notes service, so the folder is deleted only after the service and its
    // store are gone.
    QTemporaryDir folder;
    QuickNotesService notes(std::make_unique<QuickNotesStore>(folder.path()), paper.scheduler.wallClock(),
                            paper.scheduler, 500ms);
    QuickNotesPaperModel notesModel(notes);
    FileShelfFixture shelf;
    FileShelfPaperModel shelfModel(*shelf.service);
    QStringList calls;
    // When this is skipped the setters are not called at all, which is the state of a view that
    // has not been given any feature paper.
    if (withModels) {
        ClipboardPaperActions clipActions;
        clipActions.back = [&] { calls << "clipboard back"; };
        paper.view->setClipboard(&clipboard, clipActions);
        paper.view->setScreenshot(&screenshot, {});
        paper.view->setQuickNotes(&notesModel, QuickNotesPaperActions{[&] { calls << "notes back"; }});
        FileShelfPaperActions shelfActions;
        shelfActions.back = [&] { calls << "shelf back"; };
        paper.view->setFileShelf(&shelfModel, shelfActions);
    }
    paper.view->setExpandedSize(QSizeF(400, 480));
    paper.view->setStage(PaperStage::expanded);
    paper.view->setMode(mode);

    QCOMPARE(paper.view->shownMode(), shown);
    QWidget* content = paper.view->shownContent();
    QVERIFY(content);
    // The view has not been shown yet, so isVisible would be false for each piece. isVisibleTo
    // asks whether a piece would show if the view did.
    QVERIFY(content->isVisibleTo(paper.view.get()));
    QCOMPARE(content->size(), contentSize);
    int visible = 0;
    for (QWidget* piece : std::initializer_list<QWidget*>{paper.view->commandContent(), paper.view->clipboardPaper(),
                                                          paper.view->screenshotPaper(), paper.view->quickNotesPaper(),
                                                          paper.view->fileShelfPaper()})
        if (piece && piece->isVisibleTo(paper.view.get()))
            ++visible;
    // Switching must hide the old content as well as show the new one. Papers without a model can
    // be null, hence the check in the loop.
    QCOMPARE(visible, 1);
    const auto* sheet = paper.view->findChild<PaperSheetView*>();
    QVERIFY(sheet);
    QCOMPARE(sheet->ruledLineLimit().has_value(), limitsRules);

    // The feature papers act through the actions they were handed.
    if (shown == PaperMode::clipboard) {
        // Being presented follows the stage and not just the mode: hiding the view ends it while
        // the clipboard stays the chosen mode.
        QVERIFY(paper.view->clipboardPaper()->isPresented());
        paper.view->clipboardPaper()->actions().back();
        QCOMPARE(calls, QStringList{"clipboard back"});
        paper.view->setStage(PaperStage::hidden);
        QVERIFY(!paper.view->clipboardPaper()->isPresented());
    }
    if (shown == PaperMode::fileShelf) {
        paper.view->fileShelfPaper()->actions().back();
        QCOMPARE(calls, QStringList{"shelf back"});
    }

    // Put away, nothing of the paper is on the accessibility bus as
    // showing: a screen reader finds no heading, field or tile to press.
    paper.view->show();
    // Set again because the clipboard rows have just been put into the hidden stage.
    paper.view->setStage(PaperStage::expanded);
    QVERIFY(!QAccessible::queryAccessibleInterface(content)->state().invisible);
    paper.view->setStage(PaperStage::hidden);
    QVERIFY(QAccessible::queryAccessibleInterface(content)->state().invisible);
    // The search field is checked too, whatever the mode, as it must not be found on a hidden
    // paper even where the commands were not the content shown.
    QVERIFY(QAccessible::queryAccessibleInterface(paper.content().searchField())->state().invisible);
    // Coming out again, it is there from the first frame.
    paper.view->setStage(PaperStage::folded,
                         PaperTransition{PaperStage::hidden, PaperStage::folded, PoseCurve::easeInOut(), 0.4, 0, 0.1});
    QVERIFY(!QAccessible::queryAccessibleInterface(content)->state().invisible);
}

void NotepadViewTest::commandsKeepTheirCornerWhenExpanded()
{
    for (const bool leading : {false, true}) {
        Paper paper;
        paper.view->setExpandedSize(QSizeF(400, 480));
        paper.view->setOpensToLeading(leading);
        // The size hint takes in the expanded size and the margins, so the view is resized after
        // both were set. Otherwise the frame might not fit in it.
        paper.view->resize(paper.view->sizeHint());
        paper.view->setStage(PaperStage::expanded);
        QCOMPARE(paper.view->size(), QSize(400 + 2 * NotepadView::margin, 480 + 2 * NotepadView::margin));
        const QRect frame = paper.view->paperRect().toRect();
        QCOMPARE(frame.size(), QSize(400, 480));
        // The commands stay 260 by 232 inside the 400 by 480 frame. They share its top edge, and
        // its left edge when trailing or its right edge when leading, so they do not jump as the
        // sheet grows.
        const QRect commands(paper.content().mapTo(paper.view.get(), QPoint()), paper.content().size());
        QCOMPARE(commands.size(), QSize(260, 232));
        // The corner nearest the mascot.
        QCOMPARE(commands.top(), frame.top());
        if (leading)
            QCOMPARE(commands.right(), frame.right());
        else
            QCOMPARE(commands.left(), frame.left());

        // Placed by the paper's frame: that frame is where the paper lies.
        const QRect placed(500, 40, 400, 480);
        // geometryFor goes from the paper's frame to the view's geometry. The view has to begin
        // above and to the left of (500, 40) by the frame's offset, so that the frame itself lands
        // exactly on the given place.
        const QRect geometry = paper.view->geometryFor(placed);
        QCOMPARE(frame.translated(geometry.topLeft()), placed);
    }
}

void NotepadViewTest::searchFocusFollowsStageAndMode()
{
    Paper paper;
    ScreenshotPaperModel screenshot;
    paper.view->setScreenshot(&screenshot, {});
    paper.view->show();
    paper.view->activateWindow();
    // A widget has the focus only in an active window, so the focus checks below mean nothing
    // before this wait has succeeded.
    QVERIFY(QTest::qWaitForWindowActive(paper.view.get()));
    PaperSearchField* search = paper.content().searchField();

    QVERIFY(!paper.view->isSearchFocused());
    // Focused as soon as the paper starts to fold out.
    paper.view->setStage(PaperStage::folded);
    QVERIFY(paper.view->isSearchFocused());
    QVERIFY(search->hasFocus());
    paper.view->setStage(PaperStage::open);
    QVERIFY(search->hasFocus());

    // Another paper takes the keyboard for its own keys.
    paper.view->setMode(PaperMode::screenshot);
    QVERIFY(!paper.view->isSearchFocused());
    QVERIFY(!search->hasFocus());
    // The focus must move to the other paper, not merely leave the search field, or that paper's
    // keys would reach nothing.
    QVERIFY(paper.view->screenshotPaper()->hasFocus());
    paper.view->setMode(PaperMode::commands);
    QVERIFY(search->hasFocus());

    // Put away, the paper gives up the keyboard, so keys typed later do not end up in an unseen
    // field.
    paper.view->setStage(PaperStage::hidden);
    QVERIFY(!paper.view->isSearchFocused());
    QVERIFY(!search->hasFocus());
}

void NotepadViewTest::typingKeepsCaretAcrossModelChanges()
{
    Paper paper;
    paper.view->show();
    paper.view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(paper.view.get()));
    paper.view->setStage(PaperStage::open);
    PaperSearchField* search = paper.content().searchField();
    QVERIFY(search->hasFocus());

    QTest::keyClicks(search, QStringLiteral("s"));
    QCOMPARE(paper.model->query(), QStringLiteral("s"));
    QVERIFY(paper.content().cells().size() > 1);
    // The caret is moved off its usual place at the end. If a model change set the text again, the
    // caret would jump and the checks below would notice.
    search->setCursorPosition(0);
    // The controller moves the selection and the grid changes under the field.
    paper.model->moveSelection(1);
    paper.model->setQuery(QStringLiteral("s"));
    QVERIFY(search->hasFocus());
    QCOMPARE(search->cursorPosition(), 0);
    QTest::keyClicks(search, QStringLiteral("t"));
    // The letter goes in at the caret, before the "s". With the caret back at the end the query
    // would be "st".
    QCOMPARE(paper.model->query(), QStringLiteral("ts"));
    QCOMPARE(search->cursorPosition(), 1);

    // A query with no match says so.
    QTest::keyClicks(search, QStringLiteral("zzz"));
    QCOMPARE(paper.content().empty()->isVisibleTo(paper.view.get()), true);
    QCOMPARE(paper.content().empty()->text(), QStringLiteral("Hmm, nothing by that name."));
    // The text is now "tzzzs", since the caret stood behind the "t". No command matches, so the
    // message stands in place of the cells.
    QVERIFY(paper.content().cells().isEmpty());
}

void NotepadViewTest::swashAndChoices()
{
    Paper paper;
    paper.view->setStage(PaperStage::open);
    // Nine commands listed (the speed test waits for a search): four columns, two rows shown.
    QCOMPARE(paper.content().cells().size(), 8);
    QCOMPARE(paper.selectedCells(), QStringList{"clipboard-history"});
    // Index 0 plus 5 is prompter, in the second row, so the grid does not scroll and still shows
    // the same eight commands.
    paper.model->moveSelection(5);
    QCOMPARE(paper.selectedCells(), QStringList{"prompter"});
    // The marker stroke is drawn behind the selected cell only.
    const QImage image = paper.render();
    const QColor marker = PaperColors::highlight(0.38);
    auto swashIn = [&](const CommandCell* cell) {
        const QRect r(cell->mapTo(paper.view.get(), QPoint()), cell->size());
        int orange = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // The stroke is blended with the sheet, so this accepts a range of orange and not
                // one exact colour: strong red, middling green, little blue.
                if (c.red() > 230 && c.green() > 170 && c.green() < 225 && c.blue() < 150)
                    ++orange;
            }
        return orange;
    };
    Q_UNUSED(marker);
    // Up to 200 such pixels are allowed in the other cells, which leaves room for orange in a
    // drawn symbol. The selected cell must have more.
    for (const CommandCell* cell : paper.content().cells())
        QCOMPARE(swashIn(cell) > 200, cell->command().id.rawValue == u"prompter");

    // The timer's choices: its title, the way back and the key hint.
    QVERIFY(paper.model->presentCommand(CommandID("timer")));
    QCOMPARE(paper.content().header()->text(), QStringLiteral("Timer"));
    QVERIFY(paper.content().backButton()->isVisibleTo(paper.view.get()));
    // The title takes the place of the search field, since typing does not filter the choices.
    QVERIFY(!paper.content().searchField()->isVisibleTo(paper.view.get()));
    QVERIFY(paper.content().showsHint());
    QCOMPARE(NotepadCommandContent::choicesHint(), QStringLiteral("←→ choose · Enter start · Esc back"));
    QCOMPARE(paper.content().cells().size(), 6);
    QCOMPARE(paper.selectedCells(), QStringList{"timer-5"});
    // The button has the same effect as leaveChoices: back in the list, with the timer selected
    // and not the first command.
    QTest::mouseClick(paper.content().backButton(), Qt::LeftButton);
    QVERIFY(!paper.model->choosing());
    QCOMPARE(paper.model->selectedCommand()->id, CommandID("timer"));
}

void NotepadViewTest::clickOnlyWhileOpen()
{
    Paper paper;
    paper.view->show();
    QVERIFY(QTest::qWaitForWindowExposed(paper.view.get()));
    // Gives null for a command without a cell. clickAt does not check for that, so it may only be
    // asked for commands in the visible rows; the timer, at index 6, is one.
    auto cellFor = [&](const char* id) -> CommandCell* {
        for (CommandCell* cell : paper.content().cells())
            if (cell->command().id.rawValue == QLatin1String(id))
                return cell;
        return nullptr;
    };
    // Asks the view which child lies at the middle of the cell and clicks that one. Sending the
    // click straight to the cell would pass by the hit test, which is what is being checked. A
    // null result means that no click was sent.
    auto clickAt = [&](CommandCell* cell) {
        const QPoint at = cell->mapTo(paper.view.get(), cell->rect().center());
        QWidget* target = paper.view->childAt(at);
        if (target)
            QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(paper.view.get(), at));
        return target;
    };

    paper.view->setStage(PaperStage::folded);
    QVERIFY(paper.view->testAttribute(Qt::WA_TransparentForMouseEvents));
    QCOMPARE(clickAt(cellFor("timer")), nullptr);
    QVERIFY(paper.ran.isEmpty());

    PaperTransition opening{PaperStage::folded, PaperStage::open, PoseCurve::easeInOut(), 0.4, 0, 0.1};
    paper.view->setStage(PaperStage::open, opening);
    // A quarter of the time into the opening the stage is already open, but the cells must not
    // take clicks until the paper is at rest.
    QCOMPARE(clickAt(cellFor("timer")), nullptr);

    paper.view->setStage(PaperStage::open);
    QVERIFY(!paper.view->testAttribute(Qt::WA_TransparentForMouseEvents));
    QVERIFY(clickAt(cellFor("timer")));
    // One click both runs the command, exactly once, and selects it.
    QCOMPARE(paper.ran, QStringList{"timer"});
    QCOMPARE(paper.model->selectedCommand()->id, CommandID("timer"));
}

// Writes the command paper, a filtered query and the timer's choices as PNG
// files into $PINDLE_RENDER_DIR, to be looked at; skipped without it.
void NotepadViewTest::renderScreenshots()
{
    const QString folder = qEnvironmentVariable("PINDLE_RENDER_DIR");
    if (folder.isEmpty())
        QSKIP("PINDLE_RENDER_DIR is not set");
    QVERIFY(QDir().mkpath(folder));
    Paper paper;
    paper.view->setStage(PaperStage::open);
    paper.view->show();
    QVERIFY(QTest::qWaitForWindowExposed(paper.view.get()));
    // Each picture shows the grid at rest, not on its way.
    paper.content().setReduceMotion(true);
    auto save = [&](const QString& name) {
        const qreal ratio = 2;
        // Two image pixels per unit in each direction give a sharper picture. Setting the ratio on
        // the image makes the view paint in its own coordinates, so it fills the larger image.
        QImage image((QSizeF(paper.view->size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(QColor(0x6b, 0x7a, 0x8f)); // a desktop behind the paper
        paper.view->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        // Inside a lambda QVERIFY returns from the lambda only. A failed save marks the test as
        // failed, but the remaining pictures are still attempted.
        QVERIFY(image.save(QDir(folder).filePath(name)));
    };
    paper.model->moveSelection(1);
    save(QStringLiteral("command-paper.png"));
    QTest::keyClicks(paper.content().searchField(), QStringLiteral("no"));
    save(QStringLiteral("command-paper-filtered.png"));
    // The typed text is cleared before the choices are presented, and selecting 2 then marks the
    // 15 minutes choice.
    paper.model->setQuery({});
    paper.model->presentCommand(CommandID("timer"));
    paper.model->moveSelection(2);
    save(QStringLiteral("command-paper-choices.png"));
    paper.model->leaveChoices();
    // The list was restored just above, so this picture shows the commands and not the choices,
    // 0.14 seconds into an opening of 0.4.
    PaperTransition opening{PaperStage::folded, PaperStage::open, PoseCurve::easeInOut(), 0.4, 0, 0.14};
    paper.view->setStage(PaperStage::open, opening);
    save(QStringLiteral("command-paper-unfolding.png"));
    paper.view->setStage(PaperStage::folded);
    save(QStringLiteral("command-paper-folded.png"));

    // The feature papers on the same sheet, beside a mascot on the right.
    FakeClipboardHistorySource source;
    ClipboardHistoryModel clipboard(source, paper.scheduler);
    ScreenshotPaperModel screenshot;
    paper.view->setClipboard(&clipboard, {});
    paper.view->setScreenshot(&screenshot, {});
    paper.view->setExpandedSize(QSizeF(400, 480));
    // The view must grow along with the expanded size; at its old size the wide paper would be cut
    // off in the picture.
    paper.view->resize(paper.view->sizeHint());
    paper.view->setOpensToLeading(true);
    paper.view->setMode(PaperMode::clipboard);
    paper.view->setStage(PaperStage::expanded);
    save(QStringLiteral("notepad-clipboard.png"));
    paper.view->setMode(PaperMode::screenshot);
    // The screenshot paper has the small size, so the sheet goes back from expanded to open for
    // its picture.
    paper.view->setStage(PaperStage::open);
    save(QStringLiteral("notepad-screenshot.png"));
}

// Widgets need a QApplication, which this main creates.
QTEST_MAIN(NotepadViewTest)
#include "tst_notepad_view.moc"
