/*
 * Tests the annotation editor's view from the user's side: keys, hints, what a screen reader
 * hears, typing and pasting, clicks and zoom. The Fixture joins a real editor to a shown view and
 * gives the view callbacks that write their names into a list. Most input goes in through the view
 * or its widgets, and the outcome is read from the editor's state or from that list. Esc, Space
 * and the shortcuts mean different things depending on what is open, so several slots check which
 * part takes a key first.
 */
#include "annotation/editor/annotation_canvas_view.h"
#include "annotation/editor/annotation_chrome.h"
#include "annotation/editor/annotation_editor_view.h"
#include "annotation/editor/annotation_shortcuts_panel.h"
#include "annotation/editor/annotation_surface.h"
#include "annotation/editor/annotation_toolbar.h"
#include "support/annotation_fixtures.h"
#include "support/screen_reader_ear.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QToolButton>
#include <QPlainTextEdit>
#include <QSlider>
#include <QtTest>

using namespace pindle;
using namespace pindle::test;

namespace {

// The view is given the editor, and the callbacks write into actions, so both are declared above
// the view and outlive it. The five callbacks are matched by position, so their order has to
// follow AnnotationEditorActions.
struct Fixture
{
    std::unique_ptr<AnnotationEditor> editor = makeEditor(400, 300);
    QStringList actions;
    AnnotationEditorView view{*editor, AnnotationEditorActions{[this] { actions << "copy"; },
                                                               [this] { actions << "save"; },
                                                               [this] { actions << "close"; },
                                                               [this] { actions << "copyAndClose"; },
                                                               [this] { actions << "requestClose"; }}};
    Fixture()
    {
        view.resize(1000, 700);
        view.show();
        view.setFocus();
    }

    // Hands the event straight to the view and returns once it has been handled, so it doesn't
    // matter which widget has the focus. Tests that depend on the focus click keys on the window
    // or the field instead.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {},
               bool autoRepeat = false)
    {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text, autoRepeat);
        QCoreApplication::sendEvent(&view, &event);
    }
    void release(int key, bool autoRepeat = false)
    {
        QKeyEvent event(QEvent::KeyRelease, key, Qt::NoModifier, QStringLiteral(" "), autoRepeat);
        QCoreApplication::sendEvent(&view, &event);
    }
    void addMark() { editor->setAnnotations({rectangleMark(QRectF(10, 10, 50, 50))}); }
};

} // namespace

class TestAnnotationEditorView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void toolbarControlsWorkByKeys_data()
    {
        QTest::addColumn<QString>("stop");
        QTest::addColumn<QString>("pressed");
        // The stop is found by its accessible name, or by its text.
        QTest::newRow("a tool") << "Rectangle" << "tool";
        QTest::newRow("the custom colour") << "Custom colour" << "colour dialog";
        QTest::newRow("the zoom menu") << "zoom menu" << "menu";
        QTest::newRow("copy") << "Copy" << "copy";
    }
    void toolbarControlsWorkByKeys()
    {
        QFETCH(QString, stop);
        QFETCH(QString, pressed);
        Fixture f;
        // Tab and focusWidget() need an active window, and activation comes from the window
        // system, so the test has to wait for it.
        f.view.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.view));
        // The zoom control is recognised by having a menu, the others by their accessible name or
        // their button text. The focus may be nowhere, hence the check for null.
        const auto isStop = [&](QWidget* widget) {
            if (!widget)
                return false;
            if (stop == QLatin1String("zoom menu")) {
                auto* button = qobject_cast<QToolButton*>(widget);
                return button && button->menu();
            }
            auto* button = qobject_cast<QAbstractButton*>(widget);
            return widget->accessibleName() == stop || (button && button->text() == stop);
        };
        // Tab goes round the window's controls; the stop is among them.
        bool reached = false;
        // The limit of 80 makes the test fail instead of running for ever when Tab goes round
        // without reaching the control.
        for (int tab = 0; tab < 80 && !reached; ++tab) {
            QTest::keyClick(f.view.windowHandle(), Qt::Key_Tab);
            reached = isStop(QApplication::focusWidget());
        }
        QVERIFY2(reached, qPrintable(stop));
        // A menu runs its own loop until it closes: closed here once seen.
        bool menuShown = false;
        // Has to be running before Space is pressed: the open menu holds the test in its own event
        // loop, and only something like a timer still runs in there to close it.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                menuShown = true;
                menu->close();
            }
        });
        poll.start(20);
        QTest::keyClick(f.view.windowHandle(), Qt::Key_Space);
        if (pressed == QLatin1String("tool")) {
            QCOMPARE(f.editor->tool(), AnnotationTool::rectangle);
        } else if (pressed == QLatin1String("copy")) {
            QTRY_COMPARE(f.actions, QStringList{"copy"});
        } else if (pressed == QLatin1String("menu")) {
            QTRY_VERIFY(menuShown);
        } else {
            // The colour dialog comes up over the editor.
            QTRY_VERIFY(QApplication::activeWindow() && QApplication::activeWindow() != &f.view);
            QApplication::activeWindow()->close();
        }
    }
    void hints_data()
    {
        QTest::addColumn<int>("tool");
        QTest::addColumn<bool>("hand");
        QTest::addColumn<QString>("hint");
        QTest::newRow("select") << int(AnnotationTool::select) << false
                                << "Click to select · drag to move · handles resize · ? shortcuts";
        QTest::newRow("rectangle") << int(AnnotationTool::rectangle) << false
                                   << "Drag to draw · Shift constrains · hold Space to move · ? shortcuts";
        // Holding Space replaces the whole hint, so the rectangle's own words are gone while the
        // hand is on.
        QTest::newRow("rectangle with Space") << int(AnnotationTool::rectangle) << true
                                              << "Drag a mark to move it · drag empty space to pan";
        QTest::newRow("text") << int(AnnotationTool::text) << false
                              << "Click for a line · drag for a wrapping box · ? shortcuts";
        QTest::newRow("crop") << int(AnnotationTool::crop) << false
                              << "Drag the handles or draw a new area · Enter apply · Esc cancel";
    }
    void hints()
    {
        QFETCH(int, tool);
        QFETCH(bool, hand);
        QFETCH(QString, hint);
        const auto editor = makeEditor();
        editor->setTool(AnnotationTool(tool));
        editor->setTemporaryHand(hand);
        QCOMPARE(AnnotationEditorView::hintText(*editor), hint);
    }

    void markCounts()
    {
        QCOMPARE(AnnotationEditorView::markCount(0), QStringLiteral("0 marks"));
        QCOMPARE(AnnotationEditorView::markCount(1), QStringLiteral("1 mark"));
        QCOMPARE(AnnotationEditorView::markCount(2), QStringLiteral("2 marks"));
    }

    void zoomLabels()
    {
        QCOMPARE(AnnotationToolbar::zoomLabel(std::nullopt), QStringLiteral("Fit"));
        // Shown as a whole per cent, rounded: 12.5 becomes 13 and, below, 33.3 becomes 33. Having
        // no zoom factor is what reads as Fit.
        QCOMPARE(AnnotationToolbar::zoomLabel(0.125), QStringLiteral("13 %"));
        QCOMPARE(AnnotationToolbar::zoomLabel(0.333), QStringLiteral("33 %"));
        QCOMPARE(AnnotationToolbar::zoomLabel(1), QStringLiteral("100 %"));
        // The index counts from 0 but the number in the label from 1.
        QCOMPARE(AnnotationToolbar::swatchLabel(0), QStringLiteral("Red (1)"));
    }

    void controlsReadWhatIsInUse_data()
    {
        QTest::addColumn<int>("tool");
        QTest::addColumn<int>("preset");
        QTest::addColumn<QString>("sizeName");
        QTest::newRow("arrow, red") << int(AnnotationTool::arrow) << 0 << "Width";
        QTest::newRow("highlighter, third colour") << int(AnnotationTool::highlight) << 2 << "Width";
        QTest::newRow("text, last colour") << int(AnnotationTool::text) << 5 << "Font size";
    }
    void controlsReadWhatIsInUse()
    {
        QFETCH(int, tool);
        QFETCH(int, preset);
        QFETCH(QString, sizeName);
        Fixture f;
        f.editor->setTool(AnnotationTool(tool));
        f.editor->setColor(AnnotationColor::presets()[std::size_t(preset)]);
        // Readers hear the tool in use and the style's colour as checked, the others as not.
        const auto checked = [](QWidget* widget) {
            // A control that can't be checked gives nullopt, which equals neither true nor false,
            // so it fails the comparisons below even where unchecked is expected.
            const QAccessible::State state = QAccessible::queryAccessibleInterface(widget)->state();
            return state.checkable ? std::optional<bool>(state.checked) : std::nullopt;
        };
        const QList<AnnotationToolButton*> tools = f.view.findChildren<AnnotationToolButton*>();
        QVERIFY(!tools.isEmpty());
        for (AnnotationToolButton* button : tools)
            QCOMPARE(checked(button), std::optional(button->tool() == AnnotationTool(tool)));
        int swatches = 0;
        for (AnnotationSwatchButton* swatch : f.view.findChildren<AnnotationSwatchButton*>()) {
            // Hidden swatches and the custom colour, which is no preset, are passed over. The six
            // that remain have to match the presets, indexes 0 to 5.
            if (!swatch->isVisibleTo(&f.view) || swatch->accessibleName() == QStringLiteral("Custom colour"))
                continue;
            ++swatches;
            QCOMPARE(checked(swatch),
                     std::optional(swatch->accessibleName() == AnnotationToolbar::swatchLabel(preset)));
        }
        QCOMPARE(swatches, 6);
        // A click on the tool in use leaves it on.
        for (AnnotationToolButton* button : tools)
            if (button->tool() == AnnotationTool(tool))
                button->click();
        // A checkable button normally switches off when clicked a second time; here neither the
        // tool nor the checked state may change.
        QCOMPARE(f.editor->tool(), AnnotationTool(tool));
        for (AnnotationToolButton* button : tools)
            QCOMPARE(checked(button), std::optional(button->tool() == AnnotationTool(tool)));
        // The size slider is named for what it sets.
        auto* slider = f.view.findChild<QSlider*>();
        QVERIFY(slider);
        QCOMPARE(QAccessible::queryAccessibleInterface(slider)->text(QAccessible::Name), sizeName);
    }

    void spaceHoldsTheHandUntilTheRealRelease()
    {
        Fixture f;
        f.editor->setTool(AnnotationTool::rectangle);
        f.press(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QVERIFY(f.editor->temporaryHand());
        // Auto-repeat sends a release before each repeated press.
        f.release(Qt::Key_Space, true);
        QVERIFY(f.editor->temporaryHand());
        f.press(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
        // Only this release, without the repeat flag, ends the hand. If the repeated ones did too,
        // the hand would flicker for as long as the key is held down.
        f.release(Qt::Key_Space);
        QVERIFY(!f.editor->temporaryHand());
        QCOMPARE(f.editor->tool(), AnnotationTool::rectangle);
    }

    void escClosesTwiceWithUnexportedMarks()
    {
        Fixture f;
        f.addMark();
        f.press(Qt::Key_Escape);
        QCOMPARE(*f.editor->notice(), AnnotationEditorView::unexportedNotice);
        QVERIFY(f.actions.isEmpty());
        // The notice from the first press is up, so this one closes. It calls close and not
        // requestClose, the warning having been given already.
        f.press(Qt::Key_Escape);
        QCOMPARE(f.actions, QStringList{"close"});
    }

    void statusWordsAreHeard_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("message");
        QTest::newRow("the discard warning") << "esc" << AnnotationEditorView::unexportedNotice;
        QTest::newRow("the host's status") << "status" << QStringLiteral("Saved to Pictures");
    }
    void statusWordsAreHeard()
    {
        QFETCH(QString, cause);
        QFETCH(QString, message);
        Fixture f;
        f.addMark();
        // Listens only from here on, after the mark was added, so the change to "1 mark" is not
        // among what it hears.
        ScreenReaderEar ear;
        if (cause == QLatin1String("esc"))
            f.press(Qt::Key_Escape);
        else
            f.view.setStatus(message);
        // The line is read whole, its new message told as it comes up, once.
        const QString line = QStringLiteral("400 × 300 px, 1 mark, ") + message + QStringLiteral(", ")
                             + AnnotationEditorView::hintText(*f.editor);
        QCOMPARE(ear.renamed(), QStringList{line});
        // Another tool changes the hint, and with it the words of the line, yet the count stays at
        // 1: hints change without being announced.
        f.editor->setTool(AnnotationTool::arrow);
        QCOMPARE(ear.renamed().size(), 1);
    }

    void shortcutsPanelIsHeard()
    {
        Fixture f;
        ScreenReaderEar ear;
        f.editor->setShowsShortcuts(true);
        QCOMPARE(ear.focused(), QStringList{QStringLiteral("Keyboard Shortcuts")});
        auto* panel = f.view.findChild<AnnotationShortcutsPanel*>();
        QVERIFY(panel);
        // The whole list is read as one description: the name of a group, then pairs of action and
        // key parted by semicolons. The two checks below pin its start and its end.
        const QString words = QAccessible::queryAccessibleInterface(panel)->text(QAccessible::Description);
        QVERIFY2(words.startsWith(QStringLiteral("Tools. Select: V; ")), qPrintable(words));
        QVERIFY2(words.endsWith(QStringLiteral("Close (twice if not exported): Esc; This list: ?")), qPrintable(words));
    }

    void escWithNothingToLoseClosesAtOnce()
    {
        Fixture f;
        f.press(Qt::Key_Escape);
        QCOMPARE(f.actions, QStringList{"close"});
    }

    void escCancelsBeforeClosing()
    {
        Fixture f;
        f.addMark();
        // Esc gives up one thing at a time, first the selection and then the crop tool. The mark
        // is unexported, so a press that got as far as closing would leave the notice; its absence
        // shows that the selection took the key.
        f.editor->setSelectedID(f.editor->annotations().first().id);
        f.press(Qt::Key_Escape);
        QVERIFY(f.editor->selectedID().isNull());
        QVERIFY(!f.editor->notice());
        f.editor->setTool(AnnotationTool::crop);
        f.press(Qt::Key_Escape);
        QCOMPARE(f.editor->tool(), AnnotationTool::select);
        QVERIFY(f.actions.isEmpty());
    }

    void shortcutsPanelTakesEscAndQuestionMark()
    {
        Fixture f;
        f.press(Qt::Key_Question, Qt::ShiftModifier, QStringLiteral("?"));
        QVERIFY(f.editor->showsShortcuts());
        // The open panel takes Esc for itself. There is nothing to lose here, so a press that got
        // past it would have closed the editor at once.
        f.press(Qt::Key_Escape);
        QVERIFY(!f.editor->showsShortcuts());
        QVERIFY(f.actions.isEmpty());
    }

    void keysWhileTyping()
    {
        Fixture f;
        f.editor->setTool(AnnotationTool::text);
        click(*f.editor, {50, 50});
        QVERIFY(f.editor->isEditingText());
        using K = AnnotationCommand::Kind;
        // Digits, arrows and Ctrl+C belong to the text field.
        QVERIFY(!f.view.handleCommand(AnnotationCommand::color(2)));
        // False means that the view didn't take the command, which leaves the key to the text
        // field.
        QVERIFY(!f.view.handleCommand(AnnotationCommand::of(K::copy)));
        QVERIFY(!f.view.handleCommand(AnnotationCommand::of(K::deleteSelection)));
        f.press(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QVERIFY(!f.editor->temporaryHand());
        f.editor->setEditingText(QStringLiteral("typed"));
        // Ctrl+S ends the typing and saves.
        QVERIFY(f.view.handleCommand(AnnotationCommand::of(K::save)));
        // The typing has to end before the save, or the text still in the field would not yet be a
        // finished mark.
        QVERIFY(!f.editor->isEditingText());
        QCOMPARE(f.actions, QStringList{"save"});
        QCOMPARE(f.editor->annotations().first().shape.text, QStringLiteral("typed"));
    }

    void inlineTextFieldFollowsTyping()
    {
        Fixture f;
        f.editor->setTool(AnnotationTool::text);
        click(*f.editor, {50, 50});
        QPlainTextEdit* field = f.view.canvas().surface().textField();
        QVERIFY(field);
        QTest::keyClicks(field, QStringLiteral("Hello"));
        QCOMPARE(f.editor->editingText(), QStringLiteral("Hello"));
        // Esc in the field ends the typing; the view has the keyboard again.
        QTest::keyClick(field, Qt::Key_Escape);
        QVERIFY(!f.editor->isEditingText());
        QCOMPARE(f.editor->annotations().first().shape.text, QStringLiteral("Hello"));
        // The five letters and the end of the typing make a single undo step, so one undo takes
        // back the whole text.
        QCOMPARE(f.editor->undoStack().size(), 1);
    }

    void pastesArrivePlain()
    {
        Fixture f;
        f.editor->setTool(AnnotationTool::text);
        // Dragging makes a box that wraps, here 300 - 20 = 280 wide, instead of a line that grows;
        // the long paste below depends on that.
        drag(*f.editor, {20, 20}, {300, 60});
        QPlainTextEdit* field = f.view.canvas().surface().textField();
        QVERIFY(field);
        // The clipboard takes ownership in setMimeData(), so this must not be deleted here. It
        // offers both forms, and only the plain one may arrive.
        auto* rich = new QMimeData;
        rich->setHtml(QStringLiteral("<b>bold</b> <i>words</i>"));
        rich->setText(QStringLiteral("bold words"));
        QGuiApplication::clipboard()->setMimeData(rich);
        field->paste();
        QCOMPARE(f.editor->editingText(), QStringLiteral("bold words"));
        // A long paste goes in whole and the mark measures it.
        const QString longText = QString(QStringLiteral("0123456789")).repeated(10000);
        QGuiApplication::clipboard()->setText(longText);
        // Selected first so that the paste replaces "bold words"; added to them, the length would
        // be 100010 instead of 100000.
        field->selectAll();
        field->paste();
        QCOMPARE(f.editor->editingText().size(), longText.size());
        f.editor->endTextEditing();
        // Text of 100000 characters without a space fits the box only by breaking over many lines,
        // and the height shows that it did.
        QVERIFY(f.editor->annotations().first().textFrame().height() > 1000);
    }

    void clickCounting()
    {
        Fixture f;
        AnnotationSurface& surface = f.view.canvas().surface();
        QCOMPARE(surface.registerClick({10, 10}), 1);
        // Two pixels off in each direction still counts as the same place, so this makes a double
        // click. A third click stays at 2, and one that lands 8 pixels away starts again at 1.
        QCOMPARE(surface.registerClick({12, 12}), 2);
        QCOMPARE(surface.registerClick({12, 12}), 2);
        QCOMPARE(surface.registerClick({20, 12}), 1);
    }

    void canvasReportsItsMeasures()
    {
        Fixture f;
        // Lets pending layout and resize events through first, since the fit depends on the size
        // of the canvas.
        QCoreApplication::processEvents();
        // 400 × 300 fits at actual size in a large canvas.
        QCOMPARE(f.editor->pixelsPerPoint(), 1.0);
        QCOMPARE(f.editor->fitFactor(), 1.0);
        // At zoom 2 one point on the screen covers half a pixel of the picture, 1 / 2 = 0.5, and
        // the surface grows to 400 × 2 by 300 × 2.
        f.editor->setZoom(2);
        QCOMPARE(f.editor->pixelsPerPoint(), 0.5);
        QCOMPARE(f.view.canvas().surface().size(), QSize(800, 600));
        // The pinch multiplies the zoom that was in use when it began: 2 × 1.5 = 3.
        f.view.canvas().pinchChanged(1.5);
        QCOMPARE(*f.editor->zoomFactor(), 3.0);
        f.view.canvas().pinchEnded();
    }
};

QTEST_MAIN(TestAnnotationEditorView)
#include "tst_annotation_editor_view.moc"
