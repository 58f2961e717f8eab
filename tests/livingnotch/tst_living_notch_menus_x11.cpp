// A menu opened from the open workspace, on a real X display with the
// pointer watched as the program watches it: the menu takes the keyboard
// and a pointer grab while it shows, yet the workspace stays open under it
// and choosing from it is no click elsewhere. A click beside it closes the
// menu and the workspace.

#include "livingnotch/living_notch_controller.h"
#include "livingnotch/living_notch_panel.h"
#include "support/living_notch_fixture.h"
#include "support/run_shell.h"
#include "system/pointer_monitor.h"

#include <QMenu>
#include <QtTest>

using namespace pindle;
using pindle::testing::NotchWorkspaceFixture;

namespace {

// Clicks watched and the keyboard taken as in the program.
struct Fixture : testing::LivingNotchFixture
{
    Fixture()
        : LivingNotchFixture([](LivingNotchController::Environment& environment, NotchWorkspaceFixture& w) {
              environment.pointerMonitor = std::make_unique<PointerMonitor>(
                  w.scheduler, PointerMonitor::systemPosition(), PointerMonitor::systemMotion());
              environment.watchesClicks = true;
              environment.makesPanelsKey = true;
          })
    {
    }
};

void click(const QPoint& at)
{
    testing::runShell(QStringLiteral("xdotool mousemove %1 %2 click 1").arg(at.x()).arg(at.y()));
}

} // namespace

class TestLivingNotchMenusX11 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("Needs an X display.");
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("xdotool is needed");
    }

    void cleanup() { testing::runShell(QStringLiteral("xdotool mousemove 640 700")); }

    void aMenuOverTheOpenWorkspace_data()
    {
        QTest::addColumn<QString>("then");
        QTest::addColumn<bool>("staysOpen");
        QTest::newRow("menu shown") << QString() << true;
        QTest::newRow("item chosen") << QStringLiteral("choose") << true;
        QTest::newRow("click beside") << QStringLiteral("beside") << false;
    }

    void aMenuOverTheOpenWorkspace()
    {
        QFETCH(QString, then);
        QFETCH(bool, staysOpen);
        Fixture f;
        QCOMPARE(f.notch->surfaces().size(), size_t(1));
        f.w.expand(NotchWorkspaceTab::clipboard);
        LivingNotchPanel& panel = *f.surface().panel;
        QVERIFY(QTest::qWaitForWindowExposed(panel.window()));
        QTRY_VERIFY(panel.isKey());

        // As a card's menu is opened: over the content, which it belongs to.
        QMenu menu(panel.content());
        QAction* pin = menu.addAction(QStringLiteral("Pin"));
        menu.addAction(QStringLiteral("Delete"));
        int chosen = 0;
        QObject::connect(pin, &QAction::triggered, [&chosen] { ++chosen; });
        const DesktopRect e = f.surface().expandedFrame;
        menu.popup(DesktopCoordinates::current().toQt(DesktopPoint{e.midX(), e.maxY() - 120}).toPoint());
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        QTest::qWait(100);
        QCOMPARE(f.w.model().state(), NotchWorkspaceState::expanded);

        if (then == QLatin1String("choose")) {
            click(menu.mapToGlobal(menu.actionGeometry(pin).center()));
            QTRY_COMPARE(chosen, 1);
        } else if (then == QLatin1String("beside")) {
            click(QPoint(int(e.maxX()) + 150, 600));
        }
        if (!then.isEmpty())
            QTRY_VERIFY(!menu.isVisible());
        QTest::qWait(200);
        f.w.frames();
        QCOMPARE(f.w.model().state() == NotchWorkspaceState::expanded, staysOpen);
        QCOMPARE(f.w.c->isShowing(), staysOpen);
        if (staysOpen)
            QVERIFY(panel.isKey());
    }
};

QTEST_MAIN(TestLivingNotchMenusX11)
#include "tst_living_notch_menus_x11.moc"
