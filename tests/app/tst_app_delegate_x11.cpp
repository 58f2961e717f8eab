// Quitting on a real X display while an area is being selected: the
// selection, which covers the display and holds the keyboard and the
// pointer, ends first, so the question about unsaved screenshot edits shows
// and can be answered.

#include "annotation/editor/annotation_editor_coordinator.h"
#include "app/app_delegate.h"
#include "coordinator_fixture.h"
#include "screenshots/screen_selection_overlay.h"
#include "screenshots/screenshot_service.h"
#include "screenshots/screenshot_stack.h"
#include "screenshots/selection_panel.h"
#include "settings/app_settings.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QtTest>

using namespace pindle;
using namespace pindle::testing;

// Takes one coordinator through three steps in a fixed order: an unexported edit is opened, an
// area selection is started on top of it, and a quit is requested. The outcomes arrive through
// callbacks and the event loop, so the test waits for each stage before it relies on it. The quit
// is answered with a refusal at the end, which lets the test check that both the application and
// the edit survive.
class AppDelegateX11Test : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void aQuitEndsTheSelectionBeforeAsking();
};

void AppDelegateX11Test::aQuitEndsTheSelectionBeforeAsking()
{
    CoordinatorFixture fixture({.honourTestGuard = false});
    bool terminated = false;
    // The coordinator is moved out of the fixture here, so everything below reaches it through the
    // delegate. The callback only sets a flag, which keeps the test process alive and shows
    // whether a quit went through.
    AppDelegate delegate(std::move(fixture.coordinator), [&] { terminated = true; });
    AppCoordinator& app = delegate.coordinator();
    app.settings().setHasSeenWelcome(true);

    AnnotationEditorCoordinator& editor = app.annotations();
    openUnexportedEdit(editor);

    // Then an area selection, waiting for the user.
    std::optional<ScreenshotRunOutcome> outcome;
    app.screenshots().run(CaptureMode::area, ScreenshotDestination::copy,
                          [&](const ScreenshotRunOutcome& o) { outcome = o; });
    ScreenSelectionOverlay& selection = app.screenshotStack().overlay();
    // Both conditions must hold before the quit. Without the grabs, the later check that they were
    // released would prove nothing.
    QTRY_VERIFY(selection.isPresenting() && selection.holdsGrabs());

    delegate.applicationShouldTerminate();
    QTRY_VERIFY(outcome.has_value());
    QCOMPARE(outcome->kind(), ScreenshotRunOutcome::Kind::cancelled);
    QVERIFY(!selection.isPresenting());
    QVERIFY(!selection.holdsGrabs());
    // The overlay's own state says nothing about its windows, so the panels are looked up among
    // the application's widgets.
    for (QWidget* window : QApplication::topLevelWidgets())
        QVERIFY2(!qobject_cast<SelectionPanel*>(window) || !window->isVisible(), "a selection panel is still up");

    QMessageBox* question = nullptr;
    // This runs again on each poll until a visible box turns up.
    QTRY_VERIFY([&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
                question = box;
        return question != nullptr;
    }());
    QCOMPARE(question->text(), QStringLiteral("Quit and discard your screenshot edits?"));
    QVERIFY(QTest::qWaitForWindowExposed(question));
    // The button is found by its text. If no label matched, nothing would be clicked and the wait
    // below would time out.
    for (QAbstractButton* button : question->buttons())
        if (button->text() == QStringLiteral("Keep Editing"))
            button->click();
    QTRY_VERIFY(!delegate.isQuitPending());
    QVERIFY(!terminated);
    QVERIFY(editor.editor() && editor.editor()->hasUnexportedChanges());
}

QTEST_MAIN(AppDelegateX11Test)
#include "tst_app_delegate_x11.moc"
