// The tray icon on a real X display without a tray host (Xvfb has none):
// Pindle says so once and keeps its menu, so it still quits cleanly.

#include "app/app_delegate.h"
#include "app/menu_bar_item.h"

#include <QtTest>

#include <QMenu>
#include <QSystemTrayIcon>

using namespace pindle;

class MenuBarItemTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void withoutATrayHostItKeepsRunning();
};

void MenuBarItemTest::withoutATrayHostItKeepsRunning()
{
    QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
    AppDelegate delegate;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("No system tray is available"));
    MenuBarItem item(delegate);

    QStringList titles;
    Q_EMIT item.menu()->aboutToShow();
    for (QAction* action : item.menu()->actions())
        titles << action->text();
    QCOMPARE(titles.last(), QStringLiteral("Quit Pindle"));

    bool quit = false;
    connect(qApp, &QCoreApplication::aboutToQuit, this, [&] { quit = true; });
    QTimer::singleShot(0, item.menu()->actions().last(), &QAction::trigger);
    QCoreApplication::exec(); // returns once the quit entry has asked to quit
    QVERIFY(quit);
}

QTEST_MAIN(MenuBarItemTest)
#include "tst_menu_bar_item_x11.moc"
