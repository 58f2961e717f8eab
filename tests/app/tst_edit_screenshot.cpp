// A capture edited from the companion: the editor opens on its own window,
// and Ctrl+C puts the flattened picture on the clipboard and a "Pindle
// Screenshot" row in the clipboard history.

#include "annotation/editor/annotation_editor_coordinator.h"
#include "annotation/editor/annotation_editor_view.h"
#include "annotation/editor/annotation_window_controller.h"
#include "clipboard/clipboard_service.h"
#include "coordinator_fixture.h"
#include "support/clipboard_service_fixture.h"

#include <QtTest>

using namespace pindle;
using namespace pindle::testing;

// Follows one capture through editing, copying and quitting: a single redaction is drawn on a
// blank white image, the result is copied, and the traces of that copy are checked in the editor,
// the pasteboard and the history. The editor reference stays in use until the final reset, so
// closing has to come last.
class EditScreenshotTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void copiedEditsReachTheHistory()
    {
        CoordinatorFixture f;
        AppCoordinator& app = *f.coordinator;
        startAndWait(app.clipboardService());
        QImage image(500, 400, QImage::Format_RGB32);
        image.fill(Qt::white);
        const CapturedScreenshot shot{QUuid::createUuid(), CaptureMode::area, image, {}, 1, f.scheduler->wallNow()};
        app.companion().editScreenshot(shot, false, {});
        QTRY_VERIFY(app.annotations().editor());
        AnnotationEditor& editor = *app.annotations().editor();
        editor.setTool(AnnotationTool::redact);
        // A press and a release at different points make one annotation; these two lie 100 apart
        // across and 50 down, well inside the 500 by 400 image.
        editor.pointerDown({10, 10}, 1);
        editor.pointerUp({110, 60}, false);
        QCOMPARE(editor.annotations().size(), 1);

        bool copied = false;
        app.annotations().copy([&copied](bool ok) { copied = ok; });
        // The status, the pasteboard and the history are looked at only once the callback has
        // reported success.
        QTRY_VERIFY(copied);
        QCOMPARE(*app.annotations().status(), QStringLiteral("✓ Copied. Press Ctrl+V to paste it."));
        QVERIFY(!editor.hasUnexportedChanges());
        QVERIFY(!f.pasteboard->lastWrite.isEmpty());

        const QList<ClipEntry> entries = entriesNow(app.clipboardService());
        // Exactly one row: a copy recorded twice would fail here just like one not recorded.
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first().kind, ClipKind::image);
        QCOMPARE(entries.first().source->name, QStringLiteral("Pindle Screenshot"));

        // Nothing left to lose: quitting asks nothing.
        bool mayQuit = false;
        // There is no wait after this call, so the answer has to arrive before confirmQuit
        // returns.
        app.annotations().confirmQuit([&mayQuit](bool q) { mayQuit = q; });
        QVERIFY(mayQuit);
        app.annotations().closeAndReset();
    }
};

QTEST_MAIN(EditScreenshotTest)
#include "tst_edit_screenshot.moc"
