// The editor window on a real display: placed on the screen, titled for the
// capture, with Ctrl chords reaching the editor before the text field, the
// two-press close, the close button's question, and the custom colour
// dialog drawn on screen, however it is opened.

#include "annotation/editor/annotation_editor_view.h"
#include "annotation/editor/annotation_surface.h"
#include "annotation/editor/annotation_canvas_view.h"
#include "annotation/editor/annotation_window_controller.h"
#include "platform/user_defaults.h"
#include "screenshots/bookmarked_screenshot_folder.h"
#include "settings/app_settings.h"
#include "support/annotation_fakes.h"
#include "support/annotation_fixtures.h"
#include "support/x11_screen_pixels.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QColorDialog>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

using namespace pindle;
using namespace pindle::test;

namespace {

// Members are built from top to bottom and destroyed from bottom to top. Each one takes those
// above it, so the coordinator is gone before the window, saver and clipboard it was given. Keep
// this order when adding a member.
struct Fixture
{
    InMemoryDefaults defaults;
    AppSettings settings{defaults};
    BookmarkedScreenshotFolder folder{settings};
    FakeClipboardWriter clipboard;
    FakeSaver saver{folder};
    AnnotationWindowController window;
    AnnotationEditorCoordinator coordinator{clipboard, saver, [] { return ScreenshotSaveLocation::folder; }, window};

    // Goes through the coordinator rather than building a window directly, so a second call on the
    // same fixture follows the path of a capture opened over another.
    void open(int width = 500, int height = 400)
    {
        coordinator.openScreenshot(CapturedScreenshot{QUuid::createUuid(), CaptureMode::area,
                                                      plainImage(width, height), {}, 1, QDateTime::currentDateTime()},
                                   false);
        // Size, position and focus are settled with the window system, so the checks that follow
        // have to wait until the window is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(window.window()));
    }
    // Looks the window up again on every call and dereferences it, so call it only while a window
    // is open; after a close the controller's pointer becomes null.
    AnnotationEditorView& view() { return *window.window()->view(); }
};

} // namespace

class TestAnnotationEditorX11 : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void placedAndTitled()
    {
        Fixture f;
        f.open();
        AnnotationEditorWindow* w = f.window.window();
        // The numbers in the title are the size of the capture, here the defaults of open(), and
        // not the size of the window.
        QCOMPARE(w->windowTitle(), QStringLiteral("Edit Screenshot — 500 × 400"));
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY(screen.contains(w->geometry()));
        QVERIFY(w->width() >= 760 && w->height() >= 480);
        // QRect::center() rounds to whole pixels, so one pixel of difference is allowed. On a
        // screen 1920 wide with centre 959, a window 761 wide may start at 579 or 580, which puts
        // its centre at 959 or 960.
        QCOMPARE(qAbs(w->geometry().center().x() - screen.center().x()) <= 1, true);
    }

    void anotherCaptureKeepsTheWholeToolbar()
    {
        // A smaller capture opened over the first reuses the window: it must
        // still be wide enough for the toolbar, not squeezed to the least size.
        Fixture f;
        f.open(500, 400);
        f.open(300, 300);
        AnnotationEditorWindow* w = f.window.window();
        QCOMPARE(w->windowTitle(), QStringLiteral("Edit Screenshot — 300 × 300"));
        QTRY_VERIFY(f.view().isVisible());
        // The window cannot be asked to be wider than the screen: a toolbar needing 1200 on a
        // screen with 1024 available only has to get 1024.
        const int needed = std::min(f.view().minimumSizeHint().width(),
                                    QGuiApplication::primaryScreen()->availableGeometry().width());
        QVERIFY2(w->width() >= needed, qPrintable(QStringLiteral("%1 < %2").arg(w->width()).arg(needed)));
    }

    void ctrlChordsReachTheEditorFirst()
    {
        Fixture f;
        f.open();
        AnnotationEditor& editor = *f.coordinator.editor();
        editor.setTool(AnnotationTool::text);
        // With the text tool chosen, a click on the picture starts a new text, and the surface
        // then puts up the field looked for below.
        click(editor, {50, 50});
        QPlainTextEdit* field = f.view().canvas().surface().textField();
        QVERIFY(field);
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClicks(field, QStringLiteral("Fix 1"));
        // Typing reaches the editor at once, before anything commits the text.
        QCOMPARE(editor.editingText(), QStringLiteral("Fix 1"));
        // Ctrl+S while typing: the text is committed and saved.
        QTest::keyClick(field, Qt::Key_S, Qt::ControlModifier);
        QVERIFY(!editor.isEditingText());
        // The fake saver notes one suffix for each save asked for, so the size shows that the
        // chord saved exactly once.
        QCOMPARE(f.saver.suffixes.size(), 1);
        // The save stays pending until the test ends it, which lets the test choose the outcome
        // and read the status it leads to.
        f.saver.finish(ScreenshotSaveResult::cancelled());
        QCOMPARE(*f.coordinator.status(), QStringLiteral("Not saved."));
    }

    void closeWarnsOnceThenCloses()
    {
        Fixture f;
        f.open();
        // A mark that was neither copied nor saved is what makes closing ask; without it there
        // would be no edits to lose.
        f.coordinator.editor()->setAnnotations({rectangleMark(QRectF(10, 10, 40, 40))});
        QTRY_VERIFY(f.view().hasFocus());
        QTest::keyClick(&f.view(), Qt::Key_W, Qt::ControlModifier);
        // The notice is read from the editor itself, so this also shows that the first press left
        // the editor open.
        QCOMPARE(*f.coordinator.editor()->notice(), AnnotationEditorView::unexportedNotice);
        QTest::keyClick(&f.view(), Qt::Key_W, Qt::ControlModifier);
        // The editor must be gone as soon as the second key press returns, while the window may
        // need a turn of the event loop to go, hence the retry on the next check.
        QVERIFY(!f.coordinator.editor());
        QTRY_VERIFY(!f.window.window());
    }

    void closeButtonAsks()
    {
        Fixture f;
        f.open();
        f.coordinator.editor()->setAnnotations({rectangleMark(QRectF(10, 10, 40, 40))});
        // close() sends the same close event as the title bar's button, so this takes the route
        // with the message box and not the two-press notice of Ctrl+W.
        f.window.window()->close();
        QMessageBox* box = nullptr;
        // The search is repeated on each try, because the box may appear later. It is found only
        // as a child of the editor window, and once the check passes the pointer is set.
        QTRY_VERIFY((box = f.window.window()->findChild<QMessageBox*>()) && box->isVisible());
        QCOMPARE(box->text(), QStringLiteral("Close without copying or saving your edits?"));
        QCOMPARE(box->windowModality(), Qt::WindowModal);
        // The default button is the one that keeps the edits, so pressing Return by habit loses
        // nothing: editor and window must both still be there.
        box->defaultButton()->click();
        QVERIFY(f.coordinator.editor());
        QVERIFY(f.window.windowVisible());
    }

    void customColourDialogIsDrawn_data();
    void customColourDialogIsDrawn();
};

void TestAnnotationEditorX11::customColourDialogIsDrawn_data()
{
    // Qt Test runs the test once for each row, with a new Fixture each time, so neither way of
    // opening the dialog can lean on the other.
    QTest::addColumn<bool>("byScreenReader");
    QTest::newRow("clicked") << false;
    QTest::newRow("pressed by a screen reader") << true;
}

void TestAnnotationEditorX11::customColourDialogIsDrawn()
{
    QFETCH(bool, byScreenReader);
    Fixture f;
    f.open();
    QAbstractButton* well = nullptr;
    // The button is found by its accessible name, the one a screen reader is given, so changing
    // that name breaks this search.
    for (QAbstractButton* button : f.view().findChildren<QAbstractButton*>())
        if (button->accessibleName() == QStringLiteral("Custom colour"))
            well = button;
    QVERIFY(well);
    // The press action goes through the accessibility interface and sends no mouse events, so a
    // dialog opened only from a mouse handler would fail the second row.
    if (byScreenReader)
        QAccessible::queryAccessibleInterface(well)->actionInterface()->doAction(
            QAccessibleActionInterface::pressAction());
    else
        QTest::mouseClick(well, Qt::LeftButton);
    QColorDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = f.window.window()->findChild<QColorDialog*>()) && dialog->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(dialog));

    // What the screen shows where the dialog is: its own light face and
    // controls, not a black box.
    const QRect shown = dialog->geometry().intersected(dialog->screen()->geometry());
    QImage pixels;
    int dark = 0;
    // A window can be exposed before its contents are painted, so the screen is read again until
    // it looks right or three seconds pass. The lambda captures by reference, which leaves the
    // last image in pixels for the corner check below.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            pixels = pindle::testing::screenImage(shown);
            if (pixels.isNull())
                return false;
            // The count starts again with each image; otherwise dark samples from an early,
            // unpainted one would add up over the tries.
            dark = 0;
            for (int y = 0; y < pixels.height(); y += 4)
                for (int x = 0; x < pixels.width(); x += 4)
                    if (qGray(pixels.pixel(x, y)) < 24)
                        ++dark;
            // Every fourth pixel in both directions is sampled, so each sample stands for 16
            // pixels, and under a quarter may be nearly black. For 640 × 480 that is 19200
            // samples, of which fewer than 4800 may be dark.
            return dark * 16 < pixels.width() * pixels.height() / 4;
        }(),
        3000);
    const QColor face = dialog->palette().color(QPalette::Window);
    // A point near the bottom left corner should show the plain face of the dialog. Grey levels
    // are compared with some slack, since the screen need not give back the exact palette colour.
    QVERIFY2(qAbs(qGray(pixels.pixel(4, pixels.height() - 4)) - qGray(face.rgb())) < 40,
             qPrintable(QStringLiteral("corner %1, face %2").arg(QColor(pixels.pixel(4, pixels.height() - 4)).name(),
                                                                   face.name())));
    dialog->close();
}

QTEST_MAIN(TestAnnotationEditorX11)
#include "tst_annotation_editor_x11.moc"
