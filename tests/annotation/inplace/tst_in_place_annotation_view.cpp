/*
 * Drives the in-place annotation view over a made-up screen and checks what it draws, where it
 * puts its parts and which keys it takes. A Stage begins a session on a crop, hands the view
 * actions that just count, and builds the view over both. Tests then change the session or its
 * editor, or send keys and mouse events, and read the result from the view's frame, toolbar,
 * surface and shortcuts panel. The traffic also runs the other way: the view measures its toolbar
 * and writes the size back to the session, which answers with a position. Unless a test sets a
 * stage scale, picture, display and widget share the same coordinates.
 */
#include "annotation/editor/annotation_shortcuts_panel.h"
#include "annotation/editor/annotation_surface.h"
#include "annotation/inplace/in_place_annotation_session.h"
#include "annotation/inplace/in_place_annotation_view.h"
#include "annotation/inplace/in_place_region_frame.h"
#include "annotation/inplace/in_place_toolbar.h"
#include "support/annotation_fixtures.h"
#include "support/fake_scheduler.h"

#include <QGraphicsEffect>
#include <QPainter>
#include <QSignalSpy>
#include <QAbstractButton>
#include <QApplication>
#include <QtTest>

using namespace pindle;
using namespace pindle::test;
using pindle::testing::FakeScheduler;
using namespace std::chrono_literals;
using End = InPlaceAnnotationSession::End;

Q_DECLARE_METATYPE(QRectF)

namespace {

// The display sits at the origin with scale 1, so display points and desktop pixels agree. The
// default safeTop of 30 reappears in the shortcuts test, where the panel starts at y 30 and is 770
// high on an 800 high screen.
InPlaceScreen screen(double width, double height, double safeTop = 30)
{
    CaptureDisplay display;
    display.id = 3;
    display.frame = DesktopRect{0, 0, width, height};
    display.scale = 1;
    display.name = QStringLiteral("Screen");
    return InPlaceScreen{display, safeTop};
}

// Something that looks like a desktop: a wallpaper and a window of text.
QImage desktop(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient wallpaper(0, 0, width, height);
    wallpaper.setColorAt(0, QColor(52, 88, 120));
    wallpaper.setColorAt(1, QColor(120, 78, 110));
    p.fillRect(image.rect(), wallpaper);
    p.fillRect(0, 0, width, 30, QColor(30, 30, 34));
    // Integer arithmetic in proportion to the picture: for 1280 × 800 the window starts at (160,
    // 114) and measures 960 × 571.
    const QRect window(width / 8, height / 7, width * 3 / 4, height * 5 / 7);
    p.fillRect(window, QColor(246, 246, 242));
    p.fillRect(window.left(), window.top(), window.width(), 34, QColor(222, 222, 216));
    p.setPen(QColor(40, 40, 48));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(16);
    p.setFont(font);
    // Raising the bottom edge by the window's height less 34 leaves a rectangle 34 high, the same
    // as the title bar filled above, so the text is centred in the bar and not in the window.
    p.drawText(window.adjusted(0, 0, 0, -window.height() + 34), Qt::AlignCenter, QStringLiteral("notes.txt — Editor"));
    const QStringList lines{QStringLiteral("Release checklist"), QString(),
                            QStringLiteral("1. Tag the build and push the tag."),
                            QStringLiteral("2. Upload the packages to the mirror."),
                            QStringLiteral("3. Announce the release on the list."),
                            QStringLiteral("4. Close the milestone."), QString(),
                            QStringLiteral("Known issue: the tray icon flickers on resume.")};
    // drawText with a point takes the baseline, so the first line stands 70 below the window's
    // top, clear of the 34 high title bar. Empty strings in the list still advance y by 28 and so
    // make blank lines.
    int y = window.top() + 70;
    for (const QString& line : lines) {
        p.drawText(window.left() + 40, y, line);
        y += 28;
    }
    return image;
}

// Everything one test needs to run a view. The session and the actions are handed to the view when
// it is built, so a test that needs other actions must set them and build the view again, as
// toolbarButtonsAreReachedByTab does.
struct Stage
{
    // Without an image the picture is a plain one of the display's size times the stage scale:
    // 1280 × 800 at 2 gives 2560 × 1600. An image passed in is used as it is, so its size has to
    // suit the display.
    Stage(QRectF crop, double width = 1280, double height = 800, InPlaceAnnotationView::Options options = {},
          QImage image = {})
        : session(screen(width, height),
                  image.isNull() ? plainImage(int(width * options.stageScale), int(height * options.stageScale))
                                 : image,
                  QDateTime(QDate(2026, 3, 4), QTime(9, 5, 7)))
    {
        // Annotating begins before the view exists, so the view is built over a session that
        // already has an editor and a region. editor() below dereferences that editor without a
        // check and relies on this too.
        session.beginAnnotating(crop);
        actions.copy = [this] { ++copies; };
        actions.copyAndClose = [this] { ++copiesAndCloses; };
        actions.save = [this] { ++saves; };
        // A test may bring its own scheduler; otherwise the stage's own is used, and time stands
        // still until the test advances it.
        if (!options.scheduler)
            options.scheduler = &scheduler;
        // Motion is reduced unless the test has chosen. toolbarFadesInOnTheScheduler passes false
        // and needs it to stay false here, so the condition has to mean "not set" and must not
        // become a test of the value.
        if (!options.reduceMotion)
            options.reduceMotion = true;
        view = std::make_unique<InPlaceAnnotationView>(session, actions, options);
    }

    AnnotationEditor& editor() { return *session.editor(); }
    void show()
    {
        // QVERIFY leaves the function with a plain return, which is why this helper returns void.
        // By default a failure here ends the helper and marks the test as failed, while the
        // calling test carries on.
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    }
    bool key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {})
    {
        // Hands the event straight to the view, so neither focus nor a shown window is needed. The
        // result tells whether the view took the key; false leaves it to whatever else has the
        // focus, such as a text being typed.
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        return view->handleKeyEvent(&event);
    }

    // Members are destroyed from the last to the first: the view goes before the actions, session
    // and scheduler it was built on. Keep the view below them.
    FakeScheduler scheduler;
    InPlaceAnnotationSession session;
    InPlaceAnnotationActions actions;
    std::unique_ptr<InPlaceAnnotationView> view;
    int copies = 0;
    int copiesAndCloses = 0;
    int saves = 0;
};

// Compares red and green with 55 % of the original and leaves blue out. White gives 255 × 0.55 =
// 140.25, cut to 140, and the margin of 2 takes up rounding in the painting, so 138 to 142 pass.
bool isDimmed(QRgb pixel, QRgb original)
{
    // Black at 45 % over the picture.
    return std::abs(qRed(pixel) - int(qRed(original) * 0.55)) <= 2
           && std::abs(qGreen(pixel) - int(qGreen(original) * 0.55)) <= 2;
}

void saveShot(QWidget& widget, const QString& name)
{
    // With the variable unset or empty nothing is written and nothing fails. The folder has to
    // exist already, because saving a pixmap creates no directories.
    const QString folder = qEnvironmentVariable("PINDLE_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    QVERIFY(widget.grab().save(folder + QLatin1Char('/') + name));
}

} // namespace

// QtTest runs the private slots as tests. A slot ending in _data fills the table for the slot of
// the same name, which then runs once for each row, with a new Stage or frame each time.
class TestInPlaceAnnotationView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void toolbarButtonsAreReachedByTab_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("Open in Full Editor") << "Open in Full Editor";
        QTest::newRow("Copy Text") << "Copy Text";
    }
    void toolbarButtonsAreReachedByTab()
    {
        QFETCH(QString, button);
        Stage stage(QRectF(300, 200, 400, 240));
        QStringList called;
        // The callbacks write the button's own name, so the list compared at the end shows which
        // action ran and how many times.
        stage.actions.openFullEditor = [&] { called << "Open in Full Editor"; };
        stage.actions.copyText = [&] { called << "Copy Text"; };
        // Builds the view again, now with the two callbacks in its actions. The new view is
        // complete before the assignment destroys the old one, so for a moment both stand on the
        // same session.
        stage.view = std::make_unique<InPlaceAnnotationView>(stage.session, stage.actions,
                                                             InPlaceAnnotationView::Options{.reduceMotion = true,
                                                                                            .scheduler = &stage.scheduler});
        stage.show();
        stage.view->activateWindow();
        // Without an active window QApplication has no focus widget, and the search below would
        // find nothing.
        QVERIFY(QTest::qWaitForWindowActive(stage.view.get()));
        // A button may carry its name as text or, when it shows an icon, as its accessible name,
        // so either counts. The cast gives null for a null widget and for one that is not a
        // button, and both mean "not there yet".
        const auto isButton = [&](QWidget* widget) {
            auto* pressable = qobject_cast<QAbstractButton*>(widget);
            return pressable && (pressable->accessibleName() == button || pressable->text() == button);
        };
        bool reached = false;
        // The bound ends the search when the button is not in the tab chain, since Tab would
        // otherwise go round for ever.
        for (int tab = 0; tab < 60 && !reached; ++tab) {
            // The key goes to the window and not to a chosen widget, so Qt delivers it to whatever
            // has the focus, and each Tab moves on from where the last one landed.
            QTest::keyClick(stage.view->windowHandle(), Qt::Key_Tab);
            reached = isButton(QApplication::focusWidget());
        }
        QVERIFY2(reached, qPrintable(button));
        QTest::keyClick(stage.view->windowHandle(), Qt::Key_Space);
        // Comparing the whole list also catches a second call or the other button's action. The
        // comparison is retried, so the action may arrive after the key event has returned.
        QTRY_COMPARE(called, QStringList{button});
    }
    void frameDimsOutsideTheRegionOnly_data()
    {
        QTest::addColumn<QRectF>("region");
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<bool>("dimmed");
        // Covers x from 100 to 300 and y from 60 to 180 in a frame of 400 × 300. The point (103,
        // 63) lies 3 pixels inside the corner, and (399, 299) is the frame's last pixel.
        const QRectF region(100, 60, 200, 120);
        QTest::newRow("inside") << region << QPoint(200, 120) << false;
        QTest::newRow("inside, by the edge") << region << QPoint(103, 63) << false;
        QTest::newRow("left") << region << QPoint(50, 120) << true;
        QTest::newRow("below") << region << QPoint(200, 250) << true;
        QTest::newRow("corner of the widget") << region << QPoint(399, 299) << true;
        // A region with no width or height has no inside, so dimming must cover the points next to
        // it as well as those far away.
        QTest::newRow("zero width: beside") << QRectF(100, 60, 0, 120) << QPoint(105, 120) << true;
        QTest::newRow("zero width: far") << QRectF(100, 60, 0, 120) << QPoint(300, 20) << true;
        QTest::newRow("zero size") << QRectF(100, 60, 0, 0) << QPoint(100, 200) << true;
    }
    void frameDimsOutsideTheRegionOnly()
    {
        QFETCH(QRectF, region);
        QFETCH(QPoint, point);
        QFETCH(bool, dimmed);
        InPlaceRegionFrame frame;
        frame.resize(400, 300);
        frame.setRegion(region);
        QImage image(400, 300, QImage::Format_RGB32);
        const QRgb white = qRgb(255, 255, 255);
        image.fill(white);
        // DrawChildren without DrawWindowBackground keeps the widget from filling its background
        // first, so the white image stays as the thing being dimmed.
        frame.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        // The two comparisons together leave no middle ground: a dimmed pixel must be about 140 in
        // red and green, and any other must still be exactly white. A faint tint inside the region
        // would pass the first and fail the second.
        QCOMPARE(isDimmed(image.pixel(point), white), dimmed);
        QCOMPARE(image.pixel(point) == white, !dimmed);
    }

    void stageDimsOutsideAndShowsThePictureInside()
    {
        QImage picture(1280, 800, QImage::Format_RGB32);
        picture.fill(qRgb(200, 180, 160));
        Stage stage(QRectF(300, 200, 400, 300), 1280, 800, {}, picture);
        stage.show();
        // RGB32 on both sides lets the pixels be compared as whole values. The shot's pixel
        // positions match the widget's as long as the device pixel ratio is 1.
        const QImage shot = stage.view->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // (500, 350) lies inside the region, which spans 300 to 700 by 200 to 500, and must come
        // through unchanged. The two points after it lie outside, where 200 and 180 should drop to
        // about 110 and 99.
        QCOMPARE(shot.pixel(500, 350), picture.pixel(500, 350));
        QVERIFY(isDimmed(shot.pixel(100, 100), picture.pixel(100, 100)));
        QVERIFY(isDimmed(shot.pixel(1200, 700), picture.pixel(1200, 700)));
        // With the crop tool the frame gives way to the surface's crop overlay.
        stage.editor().setTool(AnnotationTool::crop);
        // isHidden asks whether the frame itself was hidden, whatever the state of its parents, so
        // it is exact here where isVisible would also depend on the window.
        QVERIFY(stage.view->regionFrame()->isHidden());
        stage.editor().setTool(AnnotationTool::arrow);
        QVERIFY(!stage.view->regionFrame()->isHidden());
    }

    void stageScaleScalesEveryLayer_data()
    {
        QTest::addColumn<double>("stageScale");
        QTest::addColumn<QRectF>("crop");
        // The crops are chosen for where they leave room. With the whole display covered there is
        // no space outside. In the last row the picture is 640 × 400 and the crop ends at y 395,
        // so the bar has to go above.
        QTest::newRow("1, toolbar below") << 1.0 << QRectF(100, 100, 400, 300);
        QTest::newRow("1, toolbar inside") << 1.0 << QRectF(0, 0, 1280, 800);
        QTest::newRow("2, toolbar below") << 2.0 << QRectF(200, 200, 800, 600);
        QTest::newRow("0.5, toolbar above") << 0.5 << QRectF(100, 300, 300, 95);
    }
    void stageScaleScalesEveryLayer()
    {
        QFETCH(double, stageScale);
        QFETCH(QRectF, crop);
        InPlaceAnnotationView::Options options;
        options.stageScale = stageScale;
        Stage stage(crop, 1280, 800, options);
        stage.show();
        // The view has stageScale pixels for each display point, and the session has scale()
        // picture pixels for each point. Their quotient is the view pixels for one picture pixel,
        // which the surface uses as its zoom.
        const double zoom = stageScale / stage.session.scale();
        QCOMPARE(stage.view->size(), QSize(int(1280 * stageScale), int(800 * stageScale)));
        QCOMPARE(stage.view->surface()->viewport().zoom, zoom);
        // The inverse of the zoom: how many picture pixels one view pixel covers, which the editor
        // needs to relate sizes on screen to the picture.
        QCOMPARE(stage.editor().pixelsPerPoint(), 1 / zoom);
        // The session gives the region in display points, so corner and size are both multiplied
        // to reach the frame's view pixels.
        const QRectF region = *stage.session.region();
        QCOMPARE(stage.view->regionFrame()->region(), QRectF(region.topLeft() * stageScale, region.size() * stageScale));
        // The bar is measured, written back in display points, placed by the
        // session and put where the session says.
        InPlaceToolbar* toolbar = stage.view->toolbar();
        QVERIFY(toolbar->isVisible());
        QCOMPARE(stage.session.toolbarSize(), toolbar->barSize() / stageScale);
        const QRectF frame = *stage.session.toolbarFrame();
        QCOMPARE(toolbar->barTopLeft(), frame.topLeft() * stageScale);
        // The toolbar widget is larger than the visible bar by shadowMargin at the left and top,
        // so the bar's corner is the widget's position plus that margin. Widget positions are
        // whole numbers, hence the rounding on the right.
        QCOMPARE(toolbar->pos() + QPoint(InPlaceToolbar::shadowMargin, InPlaceToolbar::shadowMargin),
                 (frame.topLeft() * stageScale).toPoint());
    }

    void toolbarSizeIsWrittenOnlyWhenItChanges()
    {
        Stage stage(QRectF(200, 200, 500, 300));
        stage.show();
        // The spy starts after show(), so the first measurement is not counted, and the check on
        // the plain size below proves that it has already replaced the initial one.
        QSignalSpy written(&stage.session, &InPlaceAnnotationSession::toolbarSizeChanged);
        const QSizeF plain = stage.session.toolbarSize();
        QVERIFY(plain != InPlaceAnnotationSession::initialToolbarSize);
        // Changes that keep the bar's size write nothing.
        stage.editor().setTool(AnnotationTool::arrow);
        stage.editor().setColor(AnnotationColor::presets()[2]);
        stage.session.setShowsStylePicker(false);
        QCOMPARE(written.count(), 0);
        // The style row adds its height once, and takes it away once.
        stage.session.setShowsStylePicker(true);
        QCOMPARE(written.count(), 1);
        // The style row accounts for 34 of height. Changing the tool while the row is open must
        // not write again, and closing it must return exactly to the plain size.
        QCOMPARE(stage.session.toolbarSize().height(), plain.height() + 34);
        stage.editor().setTool(AnnotationTool::freehand);
        QCOMPARE(written.count(), 1);
        stage.session.setShowsStylePicker(false);
        QCOMPARE(written.count(), 2);
        QCOMPARE(stage.session.toolbarSize(), plain);
    }

    void rowsFollowTheToolAndTheMessages()
    {
        Stage stage(QRectF(200, 200, 500, 300));
        stage.show();
        InPlaceToolbar& toolbar = *stage.view->toolbar();
        QVERIFY(!toolbar.isShowingCropRow());
        QVERIFY(!toolbar.message());
        // The style row hides while cropping and comes back after.
        stage.session.setShowsStylePicker(true);
        // The session's wish to show the style row is kept while cropping; the crop tool just
        // overrides it. That is why the row returns with the text tool without being asked for
        // again.
        QVERIFY(toolbar.isShowingStyleRow());
        stage.editor().setTool(AnnotationTool::crop);
        QVERIFY(toolbar.isShowingCropRow());
        QVERIFY(!toolbar.isShowingStyleRow());
        stage.editor().setTool(AnnotationTool::text);
        QVERIFY(toolbar.isShowingStyleRow());
        // The notice wins over a crop problem, which wins over the status.
        stage.session.markExported(std::nullopt, QStringLiteral("status"));
        QCOMPARE(toolbar.message(), QStringLiteral("status"));
        stage.editor().setCropProblem(QStringLiteral("problem"));
        stage.editor().setNotice(QStringLiteral("notice"));
        QCOMPARE(toolbar.message(), QStringLiteral("notice"));
        // Each side is rounded to the nearest whole number: 799.5 becomes 800 and 450.4 becomes
        // 450. Growing the rectangle outwards to whole pixels would give 451 for the height.
        QCOMPARE(InPlaceToolbar::pendingCropText(QRectF(10, 10, 799.5, 450.4)), QStringLiteral("800 × 450 px"));
    }

    void toolbarNamesItsKeysAsLinuxDoes()
    {
        Stage stage(QRectF(200, 200, 500, 300));
        QStringList tips;
        // findChildren goes through all levels and includes hidden widgets. The tips of the crop
        // row, Apply and Cancel, are therefore found although the crop tool is not chosen and the
        // stage is never shown.
        for (const QWidget* child : stage.view->toolbar()->findChildren<QWidget*>())
            if (!child->toolTip().isEmpty())
                tips << child->toolTip();
        for (const char* expected :
             {"Undo (Ctrl+Z)", "Redo (Ctrl+Shift+Z)", "Save as PNG (Ctrl+S)", "Copy and close (Ctrl+C or Ctrl+Enter)",
              "Apply (Enter)", "Cancel (Esc)", "Open in Full Editor (Ctrl+E)", "Colour and width (1–6, [ ])",
              "Copy the text in this area instead of the picture (Ctrl+Shift+C)"})
            QVERIFY2(tips.contains(QString::fromUtf8(expected)), expected);
    }

    void toolbarFadesInOnTheScheduler()
    {
        InPlaceAnnotationView::Options options;
        options.reduceMotion = false;
        Stage stage(QRectF(200, 200, 500, 300), 1280, 800, options);
        stage.show();
        InPlaceToolbar& toolbar = *stage.view->toolbar();
        // Fake time has not moved, so the bar is still at the very start: entrance 0 and a
        // graphics effect in place.
        QCOMPARE(toolbar.entrance(), 0.0);
        QVERIFY(toolbar.graphicsEffect());
        // At stage scale 1 the widget rests one shadow margin above the bar's top. The entrance
        // begins 4 pixels lower and must end exactly here.
        const int restingY = int(toolbar.barTopLeft().y()) - InPlaceToolbar::shadowMargin;
        QCOMPARE(toolbar.y(), restingY + 4);
        // After 80 ms the entrance is past the middle but not complete. Another 96 ms, 176 in all,
        // must finish it.
        stage.scheduler.advance(80ms);
        QVERIFY(toolbar.entrance() > 0.5 && toolbar.entrance() < 1);
        stage.scheduler.advance(96ms);
        QCOMPARE(toolbar.entrance(), 1.0);
        // The effect is dropped once the entrance is over, and the empty scheduler shows that no
        // further tick was left waiting.
        QVERIFY(!toolbar.graphicsEffect());
        QCOMPARE(toolbar.y(), restingY);
        QCOMPARE(stage.scheduler.pendingCount(), 0);
        // Another row does not play the entrance again.
        stage.editor().setTool(AnnotationTool::crop);
        QCOMPARE(toolbar.entrance(), 1.0);
    }

    void shortcutsShowOnTopAndEscClosesThemFirst()
    {
        Stage stage(QRectF(200, 200, 500, 300));
        stage.show();
        drag(stage.editor(), QPointF(300, 300), QPointF(400, 380));
        QCOMPARE(stage.editor().annotations().size(), 1);
        QVERIFY(stage.key(Qt::Key_Question, Qt::ShiftModifier, QStringLiteral("?")));
        AnnotationShortcutsPanel* panel = stage.view->shortcutsPanel();
        QVERIFY(panel->isVisible());
        // Qt keeps child widgets in stacking order with the topmost last, so the panel must be the
        // last child to cover the surface and the toolbar.
        QCOMPARE(stage.view->children().last(), panel);
        QCOMPARE(panel->geometry(), QRect(0, 30, 1280, 770));
        // It lists no zoom or pan keys (the whole display is in view), and
        // Ctrl+C closes here as it does.
        QStringList titles;
        // Keyed by the text of the keys, so two items with the same keys would leave just the
        // later one to compare.
        QHash<QString, QString> actions;
        for (const AnnotationShortcutSection& section : panel->sections()) {
            titles << section.title;
            for (const AnnotationShortcutItem& item : section.items)
                actions.insert(item.keys, item.action);
        }
        QCOMPARE(titles, QStringList({"Tools", "Edit", "Style", "Finish"}));
        QCOMPARE(actions.value(QStringLiteral("Ctrl+C")), QStringLiteral("Copy and close"));
        // The bar's Copy Text and Open in Full Editor are listed by their keys.
        QCOMPARE(actions.value(QStringLiteral("Ctrl+Shift+C")), QStringLiteral("Copy text"));
        QCOMPARE(actions.value(QStringLiteral("Ctrl+E")), QStringLiteral("Open in full editor"));
        // Undo goes on underneath; the panel stays.
        QVERIFY(stage.key(Qt::Key_Z, Qt::ControlModifier, QStringLiteral("\x1a")));
        QVERIFY(stage.editor().annotations().isEmpty());
        QVERIFY(panel->isVisible());
        // Redo brings the mark back. Without it the editor would hold nothing unexported, and the
        // second Esc further down would have nothing to warn about.
        QVERIFY(stage.key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("\x1a")));
        // Starts the Esc sequence with nothing selected, so that the three presses below are spent
        // on the panel, the warning and the discard.
        stage.editor().setSelectedID({});
        // Esc: closes the panel, then warns about the mark, then discards.
        QVERIFY(stage.key(Qt::Key_Escape));
        QVERIFY(panel->isHidden());
        // One press does one thing: closing the panel must not raise the warning as well.
        QVERIFY(!stage.editor().notice());
        QVERIFY(stage.key(Qt::Key_Escape));
        QCOMPARE(stage.editor().notice(), InPlaceAnnotationSession::unexportedNotice);
        QVERIFY(stage.session.isAnnotating());
        QVERIFY(stage.key(Qt::Key_Escape));
        QVERIFY(stage.session.phase() == InPlaceAnnotationSession::Phase::finished(End::cancelled));
        // The view lets go of its surface as soon as the session finishes, and from then on it
        // takes no keys.
        QVERIFY(!stage.view->surface());
        QVERIFY(!stage.key(Qt::Key_Escape));
    }

    void shortcutsCloseOnTheirBackdrop()
    {
        Stage stage(QRectF(200, 200, 500, 300));
        stage.show();
        QVERIFY(stage.key(Qt::Key_Question, Qt::ShiftModifier, QStringLiteral("?")));
        AnnotationShortcutsPanel* panel = stage.view->shortcutsPanel();
        // The click lands 10 pixels from the left and bottom edges, on the backdrop. It must clear
        // the editor's own flag too, and must leave the session running.
        QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(10, panel->height() - 10));
        QVERIFY(panel->isHidden());
        QVERIFY(!stage.editor().showsShortcuts());
        QVERIFY(stage.session.isAnnotating());
    }

    void keysReachTheActionsAndTheEditor_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("copies");
        QTest::addColumn<int>("copiesAndCloses");
        QTest::addColumn<int>("saves");
        QTest::addColumn<int>("tool");
        // Ctrl+C counts as copy and Ctrl+Enter as copyAndClose: the view reports which was asked
        // for and ends nothing itself. The last column stays at rectangle, the tool a new editor
        // starts with, unless the key chooses another.
        QTest::newRow("Ctrl+C") << int(Qt::Key_C) << int(Qt::ControlModifier) << QStringLiteral("\x03") << 1 << 0 << 0
                                << int(AnnotationTool::rectangle);
        QTest::newRow("Ctrl+S") << int(Qt::Key_S) << int(Qt::ControlModifier) << QStringLiteral("\x13") << 0 << 0 << 1
                                << int(AnnotationTool::rectangle);
        QTest::newRow("Ctrl+Enter") << int(Qt::Key_Return) << int(Qt::ControlModifier) << QStringLiteral("\r") << 0
                                    << 1 << 0 << int(AnnotationTool::rectangle);
        QTest::newRow("L: arrow") << int(Qt::Key_L) << 0 << QStringLiteral("l") << 0 << 0 << 0
                                  << int(AnnotationTool::arrow);
    }
    void keysReachTheActionsAndTheEditor()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        Stage stage(QRectF(200, 200, 500, 300));
        QVERIFY(stage.key(key, Qt::KeyboardModifiers(modifiers), text));
        // QTEST compares with the column of the given name in the current row, so the counters are
        // checked for the actions that must not run as well.
        QTEST(stage.copies, "copies");
        QTEST(stage.copiesAndCloses, "copiesAndCloses");
        QTEST(stage.saves, "saves");
        QTEST(int(stage.editor().tool()), "tool");
    }

    void typingKeepsTheKeysForTheText()
    {
        Stage stage(QRectF(200, 200, 500, 300));
        stage.show();
        stage.editor().setTool(AnnotationTool::text);
        // Pressing and releasing on the same point with the text tool places a text and starts
        // typing, without a drag.
        stage.editor().pointerDown(QPointF(300, 300), 1);
        stage.editor().pointerUp(QPointF(300, 300), false);
        QVERIFY(stage.editor().isEditingText());
        // Space and Ctrl+C belong to the text; Ctrl+S commits and saves.
        QVERIFY(!stage.key(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" ")));
        QVERIFY(!stage.editor().temporaryHand());
        QVERIFY(!stage.key(Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03")));
        QCOMPARE(stage.copies, 0);
        QVERIFY(stage.key(Qt::Key_S, Qt::ControlModifier, QStringLiteral("\x13")));
        QCOMPARE(stage.saves, 1);
        QVERIFY(!stage.editor().isEditingText());
        QVERIFY(stage.session.isAnnotating());
    }

    void drawingOutsideTheRegionIsRefused()
    {
        Stage stage(QRectF(400, 300, 300, 200));
        stage.show();
        AnnotationSurface* surface = stage.view->surface();
        // The region covers 400 to 700 by 300 to 500. The first drag stays wholly outside it; the
        // second, from (450, 350) to (550, 420), stays inside and must leave exactly one mark.
        QTest::mousePress(surface, Qt::LeftButton, {}, QPoint(100, 100));
        QTest::mouseMove(surface, QPoint(200, 200));
        QTest::mouseRelease(surface, Qt::LeftButton, {}, QPoint(200, 200));
        QVERIFY(stage.editor().annotations().isEmpty());
        QTest::mousePress(surface, Qt::LeftButton, {}, QPoint(450, 350));
        QTest::mouseMove(surface, QPoint(550, 420));
        QTest::mouseRelease(surface, Qt::LeftButton, {}, QPoint(550, 420));
        QCOMPARE(stage.editor().annotations().size(), 1);
    }

    void aFinishedSessionLeavesAnEmptyStage()
    {
        Stage stage(QRectF(200, 200, 500, 300));
        stage.show();
        stage.session.finish(End::done);
        QVERIFY(!stage.view->surface());
        QVERIFY(!stage.view->toolbar());
        QVERIFY(!stage.view->handleCommand(AnnotationCommand::of(AnnotationCommand::Kind::copy)));
        // The surface is removed through a deferred delete, which runs when its event is
        // delivered. Sending those events by hand lets the last check see that the widget is
        // really gone and not merely forgotten by the view.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(stage.view->findChildren<AnnotationSurface*>().isEmpty());
    }

    // Pictures of the stage over a desktop, for looking at (written only
    // when PINDLE_SCREENSHOTS names a folder).
    void screenshots()
    {
        if (qEnvironmentVariableIsEmpty("PINDLE_SCREENSHOTS"))
            QSKIP("PINDLE_SCREENSHOTS is not set");
        const QImage picture = desktop(1280, 800);
        {
            // The block ends this stage, and with it the window, before the second one is built.
            Stage stage(QRectF(200, 140, 700, 300), 1280, 800, {}, picture);
            stage.show();
            AnnotationEditor& editor = stage.editor();
            drag(editor, QPointF(230, 200), QPointF(520, 300));
            editor.setTool(AnnotationTool::arrow);
            drag(editor, QPointF(760, 400), QPointF(560, 320));
            editor.setTool(AnnotationTool::highlight);
            drag(editor, QPointF(240, 380), QPointF(600, 380));
            editor.setTool(AnnotationTool::rectangle);
            // Lets queued layout and paint work run, so that the grab shows the state just set.
            QCoreApplication::processEvents();
            saveShot(*stage.view, QStringLiteral("quick-annotate-marks.png"));
            stage.session.setShowsStylePicker(true);
            QCoreApplication::processEvents();
            saveShot(*stage.view, QStringLiteral("quick-annotate-style-row.png"));
            stage.session.setShowsStylePicker(false);
            // Marks the current drawing as exported. The drag after the next shot adds something
            // newer, and that is what makes Esc warn instead of closing.
            stage.session.markExported(editor.currentSnapshot(), QStringLiteral("✓ Copied. Press Ctrl+V to paste it."));
            QCoreApplication::processEvents();
            saveShot(*stage.view, QStringLiteral("quick-annotate-copied.png"));
            drag(editor, QPointF(650, 200), QPointF(800, 260));
            editor.setSelectedID({});
            QVERIFY(stage.key(Qt::Key_Escape));
            QCoreApplication::processEvents();
            saveShot(*stage.view, QStringLiteral("quick-annotate-unsaved-warning.png"));
            // A notice goes before other messages in the toolbar, so the warning is cleared before
            // the crop picture is taken.
            editor.setNotice(std::nullopt);
            editor.setTool(AnnotationTool::crop);
            // Reaches 20 pixels beyond the current region to the left and top and 40 to the right
            // and bottom, so the picture shows a crop being enlarged.
            editor.setPendingCrop(QRectF(180, 120, 760, 360));
            QCoreApplication::processEvents();
            saveShot(*stage.view, QStringLiteral("quick-annotate-crop.png"));
        }
        {
            // The whole display: the toolbar goes inside, near the bottom.
            Stage stage(QRectF(0, 0, 1280, 800), 1280, 800, {}, picture);
            stage.show();
            drag(stage.editor(), QPointF(300, 200), QPointF(700, 400));
            QVERIFY(stage.key(Qt::Key_Question, Qt::ShiftModifier, QStringLiteral("?")));
            QCoreApplication::processEvents();
            saveShot(*stage.view, QStringLiteral("quick-annotate-shortcuts.png"));
        }
    }
};

// The test class is declared in a .cpp, so its moc output has to be included after it; the slots
// are found through that generated code.
QTEST_MAIN(TestInPlaceAnnotationView)
#include "tst_in_place_annotation_view.moc"
