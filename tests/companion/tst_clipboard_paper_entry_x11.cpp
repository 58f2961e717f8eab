// The two ways a user opens the clipboard history in the assembled program:
// the tray menu's "Clipboard History" and the clipboard hot key. Both open
// the paper with the keyboard in its search field; the hot key again closes it.

#include "app/app_delegate.h"
#include "app/coordinator_fixture.h"
#include "app/menu_bar_item.h"
#include "clipboard/clipboard_history_model.h"
#include "clipboard/clipboard_paper_view.h"
#include "companion/paper_host_window.h"
#include "paper/paper_search_field.h"
#include "platform/x11_key_poster.h"
#include "settings/app_settings.h"

#include <QApplication>
#include <QMenu>
#include <QtTest>

#include <X11/keysym.h>

using namespace pindle;
using namespace pindle::testing;

class TestClipboardPaperEntry : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void menuEntryAndHotKeyOpenThePaper();
};

void TestClipboardPaperEntry::menuEntryAndHotKeyOpenThePaper()
{
    CoordinatorFixture fixture({.honourTestGuard = false, .systemHotKeys = true});
    AppDelegate delegate(std::move(fixture.coordinator));
    AppCoordinator& app = delegate.coordinator();
    app.settings().setHasSeenWelcome(true);
    delegate.applicationDidFinishLaunching(); // registers the global shortcuts
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("No system tray is available"));
    MenuBarItem item(delegate);

    QAction* entry = nullptr;
    item.menu()->popup(QPoint(10, 10)); // the menu's entries are made as it opens
    QTRY_VERIFY(item.menu()->isVisible());
    for (QAction* action : item.menu()->actions())
        if (action->text().startsWith("Clipboard History"))
            entry = action;
    QVERIFY(entry);
    item.menu()->hide();
    entry->trigger();

    PaperHostWindow* paper = app.companion().clipboardPaper();
    QVERIFY(paper);
    QVERIFY(QTest::qWaitForWindowActive(paper));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(paper->paper().searchField()));
    QCOMPARE(&paper->paper().model(), &app.clipboardHistory());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!paper->isVisible());

    // The clipboard hot key toggles it.
    X11KeyPoster poster;
    QVERIFY(poster.postChord({XK_Super_L, XK_Shift_L}, XK_v));
    QTRY_VERIFY(paper->isVisible());
    QVERIFY(QTest::qWaitForWindowActive(paper));
    QVERIFY(poster.postChord({XK_Super_L, XK_Shift_L}, XK_v));
    QTRY_VERIFY(!paper->isVisible());
}

QTEST_MAIN(TestClipboardPaperEntry)
#include "tst_clipboard_paper_entry_x11.moc"
