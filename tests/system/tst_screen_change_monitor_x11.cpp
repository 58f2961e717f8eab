// A panel that appears at the top of the screen changes the part of the
// display left free: the companion must hear of it to move its mascot.

#include "system/screen_change_monitor.h"

#include <QtTest>

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>

using namespace pindle;

namespace {

// Sets the root window's work area, as a window manager does for its panels.
bool setWorkArea(int x, int y, int width, int height)
{
    const QString value = QStringLiteral("%1, %2, %3, %4").arg(x).arg(y).arg(width).arg(height);
    return QProcess::execute(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("-f"),
                                                       QStringLiteral("_NET_WORKAREA"), QStringLiteral("32c"),
                                                       QStringLiteral("-set"), QStringLiteral("_NET_WORKAREA"), value})
           == 0;
}

} // namespace

class ScreenChangeMonitorTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt follows the work area only where the window manager says it keeps
    // one; a bare X server has none, so say it here. A real window manager
    // would keep the work area itself and overwrite ours.
    void initTestCase()
    {
        QProcess probe;
        probe.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTED")});
        QVERIFY(probe.waitForFinished());
        if (!probe.readAllStandardOutput().contains("not found"))
            QSKIP("A window manager keeps the work area on this display.");
        QCOMPARE(QProcess::execute(QStringLiteral("xprop"), {"-root", "-f", "_NET_SUPPORTED", "32a", "-set",
                                                             "_NET_SUPPORTED", "_NET_WORKAREA"}),
                 0);
    }
    void cleanupTestCase()
    {
        QProcess::execute(QStringLiteral("xprop"), {"-root", "-remove", "_NET_WORKAREA"});
        QProcess::execute(QStringLiteral("xprop"), {"-root", "-remove", "_NET_SUPPORTED"});
    }
    void aPanelAppearingIsReportedOnce();
};

void ScreenChangeMonitorTest::aPanelAppearingIsReportedOnce()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    QVERIFY(screen);
    const QRect frame = screen->geometry();

    ScreenChangeMonitor monitor;
    QSignalSpy changed(&monitor, &ScreenChangeMonitor::screensChanged);
    QVERIFY(setWorkArea(0, 32, frame.width(), frame.height() - 32));
    QTRY_COMPARE(screen->availableGeometry().top(), 32);
    QTRY_COMPARE(changed.count(), 1);
    // Nothing further arrives for the same change.
    QTest::qWait(100);
    QCOMPARE(changed.count(), 1);

    QVERIFY(setWorkArea(0, 0, frame.width(), frame.height()));
    QTRY_COMPARE(changed.count(), 2);
}

QTEST_MAIN(ScreenChangeMonitorTest)
#include "tst_screen_change_monitor_x11.moc"
