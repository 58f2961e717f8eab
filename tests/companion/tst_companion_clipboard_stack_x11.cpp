// The clipboard paper on the companion over the whole clipboard stack on a
// real X display, as a user meets it: copies made with xclip show up, the
// paper searches, filters, stars, pins, deletes twice, shows a picture's
// thumbnail, and pastes a clip into the text field that was in front.

#include "clipboard/clipboard_history_model.h"
#include "clipboard/clipboard_paper_view.h"
#include "clipboard/clipboard_service_history.h"
#include "clipboard/system_clipboard_returning.h"
#include "paper/paper_search_field.h"
#include "support/clipboard_service_fixture.h"
#include "support/companion_x11_fixture.h"
#include "support/fake_window_manager.h"
#include "support/run_shell.h"
#include "support/system_clipboard_stack.h"

#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>

using namespace pindle;
using namespace pindle::testing;
using namespace std::chrono_literals;

class TestCompanionClipboardStack : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void aUsersFirstSession();
};

void TestCompanionClipboardStack::aUsersFirstSession()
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
    CompanionX11Fixture f;
    f.clipboard = &model;
    f.clipboardActions = stack.actions.get();
    f.returning = &returning;
    f.make();
    auto window = [&] { return f.panel()->window()->windowHandle(); };
    auto key = [&](Qt::Key k, Qt::KeyboardModifiers m = {}) {
        QTest::keyClick(window(), k, m);
        f.settle();
    };
    auto type = [&](const char* text) {
        for (const char* c = text; *c; ++c)
            QTest::keyClick(window(), *c);
    };

    f.c->openClipboardHistory();
    f.settle();
    QVERIFY(f.view());
    ClipboardPaperView& paper = *f.view()->clipboardPaper();
    QVERIFY(f.waitForKeyboard(paper.searchField()));
    QTRY_COMPARE(model.results().size(), 5);
    QCOMPARE(model.results().first().preview, QStringLiteral("last thing copied"));
    // The picture's thumbnail is read from its file once its row is in view.
    QTRY_COMPARE(model.thumbnails().size(), 1);

    // Search, then back to everything.
    type("colour");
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

    // Paste the link into the field that was in front: it gets the keyboard
    // back before the keys go out.
    f.settings.setClipboardReturnAction(ClipboardReturnAction::paste);
    QTRY_VERIFY(paper.hintText().startsWith("Enter paste"));
    type("example");
    QTRY_COMPARE(model.results().size(), 1);
    key(Qt::Key_Return);
    const bool pasted = QTest::qWaitFor([&] {
        f.pass(50ms);
        return field.text() == QStringLiteral("https://example.com/docs/start");
    });
    QVERIFY2(pasted, qPrintable(model.note().value_or("no note") + " / field: " + field.text()));
    QVERIFY(!f.hasPaper(PaperMode::clipboard));
    // The copy moved the link to the top of the recent clips.
    QTRY_COMPARE(entriesNow(*stack.service).at(1).preview, QStringLiteral("https://example.com/docs/start"));
}

QTEST_MAIN(TestCompanionClipboardStack)
#include "tst_companion_clipboard_stack_x11.moc"
