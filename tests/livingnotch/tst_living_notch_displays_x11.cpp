// The living notch on two monitors of a real X server: a pill on each, the
// workspace opening where it is clicked, and monitors switched off, back on
// or given another mode while it is open. Xvfb gives Qt only one screen, so
// this test starts its own X server with the dummy video driver, whose
// outputs are real RandR outputs, and arranges them with xrandr.

#include "livingnotch/living_notch_controller.h"
#include "livingnotch/living_notch_panel.h"
#include "support/dummy_x_server.h"
#include "support/living_notch_fixture.h"
#include "support/run_shell.h"

#include <QApplication>
#include <QScreen>
#include <QtTest>

using namespace pindle;
using pindle::testing::DummyXServer;

namespace {

DummyXServer* server = nullptr;

// A 1920 × 1080 primary with a 1280 × 800 monitor on its left, bottoms
// aligned: in desktop points (y up) the left one spans x −1280 … 0.
const QStringList sideBySide{"--output", "DUMMY0", "--mode", "1920x1080", "--pos", "1280x0", "--primary",
                             "--output", "DUMMY1", "--mode", "1280x800",  "--pos", "0x280"};

struct Fixture : testing::LivingNotchFixture
{
    QStringList ids() const
    {
        QStringList out;
        for (const auto& surface : notch->surfaces())
            out << surface->display.id;
        return out;
    }

    // Where the X server shows each panel, by display.
    QMap<QString, QRect> panels() const
    {
        QMap<QString, QRect> out;
        for (const auto& surface : notch->surfaces())
            out.insert(surface->display.id, surface->panel->window()->geometry());
        return out;
    }

    // A real click on the middle of a display's resting pill.
    void clickPill(const QString& id)
    {
        LivingNotchController::Surface* surface = notch->surfaceOn(id);
        QVERIFY(surface);
        QVERIFY(QTest::qWaitForWindowExposed(surface->panel->window()));
        const QPoint at = surface->panel->window()->geometry().center();
        testing::runShell(QStringLiteral("xdotool mousemove %1 %2").arg(at.x()).arg(at.y()));
        notch->trackPointer(LivingNotchController::systemPointerLocation());
        testing::runShell(QStringLiteral("xdotool click 1"));
    }
};

bool arranged(const QStringList& arguments)
{
    return server->xrandr(arguments);
}

} // namespace

class TestLivingNotchDisplaysX11 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(server->problem.isEmpty(), qPrintable(server->problem));
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("xdotool is needed");
    }

    void init()
    {
        QVERIFY2(arranged(sideBySide), qPrintable(server->problem));
        QTRY_COMPARE(QGuiApplication::screens().size(), 2);
        QTRY_COMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(1280, 0, 1920, 1080));
        testing::runShell(QStringLiteral("xdotool mousemove 1600 700"));
    }

    void aPillOnEachDisplay()
    {
        Fixture f;
        QCOMPARE(f.ids(), (QStringList{"DUMMY0", "DUMMY1"}));
        QCOMPARE(f.notch->surfaceOn("DUMMY0")->entry.rect, (DesktopRect{868, 1048, 185, 32}));
        QCOMPARE(f.notch->surfaceOn("DUMMY1")->entry.rect, (DesktopRect{-733, 768, 185, 32}));
        QCOMPARE(f.panels(), (QMap<QString, QRect>{{"DUMMY0", QRect(2148, 0, 185, 32)},
                                                    {"DUMMY1", QRect(547, 280, 185, 32)}}));
        QVERIFY(f.companion.active);
    }

    void theWorkspaceFollowsTheClicks()
    {
        Fixture f;
        for (const QString& id : {QStringLiteral("DUMMY1"), QStringLiteral("DUMMY0"), QStringLiteral("DUMMY1")}) {
            f.clickPill(id);
            QTRY_COMPARE(f.notch->hostID(), std::optional<QString>(id));
            f.w.frames();
            QCOMPARE(f.w.model().state(), NotchWorkspaceState::expanded);
            QVERIFY(f.w.c->isShowing());
            // The panel grows on its own display; the other rests as a pill.
            const LivingNotchController::Surface& host = *f.notch->surfaceOn(id);
            QTRY_VERIFY(host.panel->window()->geometry().height() > 32);
            QVERIFY(QGuiApplication::screenAt(host.panel->window()->geometry().center())
                    == LivingNotchController::screenWithIdentifier(id));
            for (const auto& surface : f.notch->surfaces()) {
                if (surface.get() != &host)
                    QCOMPARE(surface->panel->window()->geometry().size(), QSize(185, 32));
            }
        }
    }

    void displaysChangeUnderTheOpenWorkspace_data()
    {
        QTest::addColumn<QString>("openOn");
        QTest::addColumn<QStringList>("change");
        QTest::addColumn<QStringList>("surfaces");
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("staysOpen");
        QTest::addColumn<QRect>("hostScreen"); // after the change, on the X root

        // xrandr moves the screens so the leftmost starts at the root's
        // left edge.
        QTest::newRow("its display off") << "DUMMY1" << QStringList{"--output", "DUMMY1", "--off"}
                                         << QStringList{"DUMMY0"} << "DUMMY0" << false << QRect(0, 0, 1920, 1080);
        QTest::newRow("the primary off") << "DUMMY0" << QStringList{"--output", "DUMMY0", "--off"}
                                         << QStringList{"DUMMY1"} << "DUMMY1" << false << QRect(0, 280, 1280, 800);
        QTest::newRow("the other display off") << "DUMMY0" << QStringList{"--output", "DUMMY1", "--off"}
                                               << QStringList{"DUMMY0"} << "DUMMY0" << true
                                               << QRect(0, 0, 1920, 1080);
        // A smaller mode, still beside the primary with its bottom aligned.
        QTest::newRow("the other display's mode changed")
            << "DUMMY0" << QStringList{"--output", "DUMMY1", "--mode", "1024x768", "--pos", "256x312"}
            << QStringList{"DUMMY0", "DUMMY1"} << "DUMMY0" << true << QRect(1024, 0, 1920, 1080);
    }

    void displaysChangeUnderTheOpenWorkspace()
    {
        QFETCH(QString, openOn);
        QFETCH(QStringList, change);
        QFETCH(QStringList, surfaces);
        QFETCH(QString, host);
        QFETCH(bool, staysOpen);
        QFETCH(QRect, hostScreen);
        Fixture f;
        f.clickPill(openOn);
        QTRY_COMPARE(f.notch->hostID(), std::optional<QString>(openOn));
        f.w.frames();
        QCOMPARE(f.w.model().state(), NotchWorkspaceState::expanded);
        const LivingNotchController::Surface* before = f.notch->surfaceOn(host);

        // The pointer away from the notch, on what stays of the primary: a
        // resting workspace goes to the display under it.
        testing::runShell(QStringLiteral("xdotool mousemove 1500 500"));
        QVERIFY2(arranged(change), qPrintable(server->problem));
        QTRY_COMPARE(QGuiApplication::screens().size(), surfaces.size());
        QTRY_VERIFY(LivingNotchController::screenWithIdentifier(host));
        QTRY_COMPARE(LivingNotchController::screenWithIdentifier(host)->geometry(), hostScreen);
        QTRY_COMPARE(f.notch->displays(), NotchDisplay::currentDisplays());
        QCOMPARE(f.ids(), surfaces);
        QCOMPARE(f.notch->hostID(), std::optional<QString>(host));
        f.w.frames();
        QCOMPARE(f.w.model().state() == NotchWorkspaceState::expanded, staysOpen);
        QCOMPARE(f.w.c->isShowing(), staysOpen);
        // Open or resting, the host's panel hangs from the top of its
        // display, in the middle.
        QWidget& panel = *f.notch->surfaceOn(host)->panel->window();
        if (staysOpen)
            QCOMPARE(f.notch->surfaceOn(host), before); // kept, with its open panel
        else
            QTRY_COMPARE(panel.geometry().size(), QSize(185, 32));
        QTRY_COMPARE(panel.geometry().top(), hostScreen.top());
        QVERIFY2(std::abs(panel.geometry().center().x() - hostScreen.center().x()) <= 1,
                 qPrintable(QStringLiteral("panel at x %1").arg(panel.geometry().x())));
        if (!staysOpen) {
            // It opens again on the display left to it.
            f.clickPill(host);
            QTRY_COMPARE(f.w.model().state(), NotchWorkspaceState::expanded);
        }

        // Back as they were: a pill on each again, the open one collapsed
        // or not as its display was kept or not.
        QVERIFY2(arranged(sideBySide), qPrintable(server->problem));
        QTRY_COMPARE(f.ids(), (QStringList{"DUMMY0", "DUMMY1"}));
        f.w.model().collapseUnlessNoticeHolds();
        f.w.frames();
        QTRY_COMPARE(f.panels(), (QMap<QString, QRect>{{"DUMMY0", QRect(2148, 0, 185, 32)},
                                                        {"DUMMY1", QRect(547, 280, 185, 32)}}));
    }
};

int main(int argc, char** argv)
{
    DummyXServer xserver;
    server = &xserver;
    if (xserver.start() && xserver.xrandr({"--addmode", "DUMMY1", "1280x800"})
        && xserver.xrandr({"--addmode", "DUMMY1", "1024x768"}) && xserver.xrandr(sideBySide)) {
        qputenv("DISPLAY", xserver.display.toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else {
        // Still run, so the failure is reported with the reason.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    TestLivingNotchDisplaysX11 test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_living_notch_displays_x11.moc"
