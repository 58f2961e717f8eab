// The clipboard paper over the whole clipboard stack on a real X display, as
// a user meets it: copies made with xclip show up, the paper searches,
// filters, stars, pins, deletes twice, shows a picture's thumbnail, and
// pastes a clip into the text field that was in front.

#include "clipboard/clip_list_view.h"
#include "clipboard/clipboard_history_model.h"
#include "clipboard/clipboard_paper_view.h"
#include "clipboard/clipboard_service_history.h"
#include "companion/paper_host_window.h"
#include "paper/paper_search_field.h"
#include "companion/system_clipboard_returning.h"
#include "support/clipboard_service_fixture.h"
#include "support/fake_window_manager.h"
#include "support/run_shell.h"
#include "support/system_clipboard_stack.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

using namespace pindle;
using namespace pindle::testing;

class TestClipboardPaperStack : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void aUsersFirstSession();
};

void TestClipboardPaperStack::aUsersFirstSession()
{
    // This process also plays the app in front: our own process is named otherwise.
    SystemClipboardStack stack(/*ownProcessId=*/1);
    startAndWait(*stack.service);

    QTemporaryDir files;
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(QColor(255, 136, 0));
    const QString picturePath = files.filePath("picture.png");
    QVERIFY(picture.save(picturePath));
    const QStringList copies{"printf 'first note' | xclip -selection clipboard",
                             "printf 'colour #1E90FF for the links' | xclip -selection clipboard",
                             "printf 'https://example.com/docs/start' | xclip -selection clipboard",
                             "xclip -selection clipboard -t image/png -i '" + picturePath + "'",
                             "printf 'last thing copied' | xclip -selection clipboard"};
    for (int i = 0; i < copies.size(); ++i) {
        runShell(copies[i]);
        QTRY_COMPARE_WITH_TIMEOUT(entriesNow(*stack.service).size(), i + 1, 5000);
    }

    // A text field in front, where pastes should go.
    QLineEdit field;
    field.setWindowTitle("Text field");
    field.resize(300, 40);
    field.move(40, 600);
    FakeWindowManager manager;
    QVERIFY(manager.showInFront(field, "gedit", "Gedit"));
    QTRY_VERIFY(stack.actions->environment().frontmostTarget().has_value());

    ClipboardServiceHistory history(*stack.service);
    ClipboardHistoryModel model(history, stack.scheduler);
    SystemClipboardReturning returning(*stack.actions, 1);
    PaperHostWindow host({model, stack.settings, stack.scheduler, returning, [&] { stack.service->updateRecording(); }});
    auto key = [](Qt::Key k, Qt::KeyboardModifiers m = {}) { QTest::keyClick(QApplication::focusWidget(), k, m); };

    host.toggleClipboardHistory();
    QVERIFY(QTest::qWaitForWindowActive(&host));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(host.paper().searchField()));
    QTRY_COMPARE(model.results().size(), 5);
    QCOMPARE(model.results().first().preview, QStringLiteral("last thing copied"));
    QCOMPARE(host.paper().recordingText(), QStringLiteral("Recording"));
    // The picture's thumbnail is read from its file once its row is in view.
    QTRY_COMPARE(model.thumbnails().size(), 1);

    // Search, then back to everything.
    QTest::keyClicks(QApplication::focusWidget(), "colour");
    QTRY_COMPARE(model.results().size(), 1);
    key(Qt::Key_Escape);
    QTRY_COMPARE(model.results().size(), 5);

    // Chips by keyboard.
    key(Qt::Key_3, Qt::ControlModifier);
    QTRY_COMPARE(model.results().size(), 1);
    QCOMPARE(model.results().first().kind, ClipKind::url);
    key(Qt::Key_4, Qt::ControlModifier);
    QTRY_COMPARE(model.results().first().kind, ClipKind::image);
    QCOMPARE(model.results().size(), 1);
    key(Qt::Key_1, Qt::ControlModifier);
    QTRY_COMPARE(model.results().size(), 5);

    // Star and pin the second clip; the store keeps both.
    key(Qt::Key_Down);
    const QUuid second = model.selectedEntry()->id;
    key(Qt::Key_D, Qt::ControlModifier);
    key(Qt::Key_P, Qt::ControlModifier);
    QTRY_COMPARE(model.pinnedEntries().size(), 1);
    QTRY_VERIFY(model.pinnedEntries().first().isFavorite);
    QCOMPARE(model.pinnedEntries().first().id, second);
    key(Qt::Key_5, Qt::ControlModifier);
    QTRY_COMPARE(model.results().size(), 1);
    key(Qt::Key_1, Qt::ControlModifier);
    QTRY_COMPARE(model.results().size(), 5);

    // Delete twice.
    model.select(model.recentEntries().last().id);
    const QUuid doomed = *model.selectedID();
    key(Qt::Key_Backspace, Qt::ControlModifier);
    QCOMPARE(model.pendingDeletionID(), std::optional(doomed));
    key(Qt::Key_Backspace, Qt::ControlModifier);
    QTRY_COMPARE(entriesNow(*stack.service).size(), 4);

    // Paste the link into the field.
    stack.settings.setClipboardReturnAction(ClipboardReturnAction::paste);
    QVERIFY(host.paper().hintText().startsWith("Enter paste"));
    QTest::keyClicks(QApplication::focusWidget(), "example");
    QTRY_COMPARE(model.results().size(), 1);
    key(Qt::Key_Return);
    QTRY_VERIFY(!host.isVisible());
    QTRY_COMPARE(field.text(), QStringLiteral("https://example.com/docs/start"));
    // The copy moved the link to the top of the recent clips.
    QTRY_COMPARE(entriesNow(*stack.service).at(1).preview, QStringLiteral("https://example.com/docs/start"));
}

QTEST_MAIN(TestClipboardPaperStack)
#include "tst_clipboard_paper_stack_x11.moc"
