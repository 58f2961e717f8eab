// The two ways a user opens the clipboard history in the assembled program:
// the tray menu's "Clipboard History" and the clipboard hot key. Both bring
// the mascot out with the clipboard paper, the keyboard in its search field;
// Esc and the hot key again put it away.

#include "app/app_delegate.h"
#include "app/coordinator_fixture.h"
#include "app/menu_bar_item.h"
#include "clipboard/clipboard_history_model.h"
#include "clipboard/clipboard_paper_view.h"
#include "companion/companion_controller.h"
#include "companion/companion_paper.h"
#include "companion/notch_overlay_panel.h"
#include "companion/notepad_view.h"
#include "paper/paper_search_field.h"
#include "platform/x11_key_poster.h"
#include "settings/app_settings.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QtTest>

#include <X11/keysym.h>

using namespace pindle;
using namespace pindle::testing;

class TestCompanionClipboardEntry : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void menuEntryAndHotKeyOpenThePaper();
};

void TestCompanionClipboardEntry::menuEntryAndHotKeyOpenThePaper()
{
    CoordinatorFixture fixture({.honourTestGuard = false, .systemHotKeys = true, .showsCompanion = true});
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

    // A wake alone does not make the paper; it is made as it first comes out.
    CompanionController& companion = app.companion();
    companion.toggleAwake();
    QTRY_COMPARE(companion.state(), CompanionState::idle);
    QVERIFY(companion.panel());
    QVERIFY(!app.companionPaper().view());

    entry->trigger();

    auto open = [&] {
        return companion.state() == CompanionState::notepad && companion.paperMode() == PaperMode::clipboard;
    };
    QTRY_VERIFY(open());
    auto* panel = static_cast<NotchOverlayPanel*>(companion.panel());
    QVERIFY(panel && panel->isShown());
    QTRY_VERIFY(app.companionPaper().view());
    NotepadView* paper = app.companionPaper().view();
    QVERIFY(paper && paper->clipboardPaper());
    QCOMPARE(&paper->clipboardPaper()->model(), &app.clipboardHistory());
    QTRY_VERIFY(panel->isKey());
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(paper->clipboardPaper()->searchField()));
    // With the pointer over the paper, a display without a window manager
    // lets the keyboard follow the pointer back into the panel once it is
    // given up; the panel must still stop counting as the keyboard's.
    QCursor::setPos(paper->mapToGlobal(paper->rect().center()));
    QTRY_COMPARE(QCursor::pos(), paper->mapToGlobal(paper->rect().center()));
    QTest::keyClick(panel->window()->windowHandle(), Qt::Key_Escape);
    QTRY_VERIFY(!open());
    QTRY_VERIFY(!panel->isKey());

    // The clipboard hot key toggles it.
    X11KeyPoster poster;
    QVERIFY(poster.postChord({XK_Super_L, XK_Shift_L}, XK_v));
    QTRY_VERIFY(open());
    QTRY_VERIFY(panel->isKey());
    QVERIFY(poster.postChord({XK_Super_L, XK_Shift_L}, XK_v));
    QTRY_VERIFY(!open());
}

QTEST_MAIN(TestCompanionClipboardEntry)
#include "tst_companion_clipboard_entry_x11.moc"
