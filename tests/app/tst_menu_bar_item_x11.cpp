// The tray menu on a real X display without a tray host (Xvfb has none):
// Pindle says so once, the summon shortcut pops the same menu up with live
// titles, and it quits cleanly from it.

#include "app/app_delegate.h"
#include "app/menu_bar_item.h"
#include "commands/command_registry.h"
#include "coordinator_fixture.h"
#include "platform/x11_key_poster.h"
#include "settings/app_settings.h"

#include <QtTest>

#include <QMenu>
#include <QSystemTrayIcon>

#include <X11/keysym.h>

using namespace pindle;
using namespace pindle::testing;

class MenuBarItemTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void withoutATrayHostTheMenuPopsUp();
};

namespace {
QStringList titles(const QMenu& menu)
{
    QStringList out;
    for (QAction* action : menu.actions())
        out << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return out;
}
} // namespace

void MenuBarItemTest::withoutATrayHostTheMenuPopsUp()
{
    QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
    CoordinatorFixture fixture({.honourTestGuard = false, .systemHotKeys = true});
    AppDelegate delegate(std::move(fixture.coordinator));
    delegate.coordinator().settings().setHasSeenWelcome(true);
    delegate.applicationDidFinishLaunching(); // registers the global shortcuts
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("No system tray is available"));
    MenuBarItem item(delegate);

    // A five-minute timer started as a command shows in the menu.
    delegate.coordinator().commands().run(CommandID("timer-5"), CommandInvocation::notepad);
    // The summon shortcut pops the menu up where there is no tray.
    X11KeyPoster poster;
    QVERIFY(poster.postChord({XK_Super_L, XK_Shift_L}, XK_space));
    QTRY_VERIFY(item.menu()->isVisible());
    const QStringList shown = titles(*item.menu());
    QVERIFY2(shown.contains("Cancel Timer (5 min left)"), qPrintable(shown.join(" | ")));
    QCOMPARE(shown.first(), "Put Companion to Sleep  Super+Shift+Space");
    QVERIFY(shown.contains("Clipboard History  Super+Shift+V"));
    QCOMPARE(shown.last(), "Quit Pindle");
    if (qEnvironmentVariableIsSet("PINDLE_MENU_SCREENSHOT"))
        item.menu()->grab().save(qEnvironmentVariable("PINDLE_MENU_SCREENSHOT"));
    item.menu()->hide();

    bool quit = false;
    connect(qApp, &QCoreApplication::aboutToQuit, this, [&] { quit = true; });
    QTimer::singleShot(0, item.menu()->actions().last(), &QAction::trigger);
    QCoreApplication::exec(); // returns once the quit entry has asked to quit
    QVERIFY(quit);
}

QTEST_MAIN(MenuBarItemTest)
#include "tst_menu_bar_item_x11.moc"
