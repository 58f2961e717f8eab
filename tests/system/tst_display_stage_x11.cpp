// Two monitors side by side on a real X server: the smaller one left of the
// primary and lower down. Xvfb gives Qt only one screen, so this test starts
// its own X server with the dummy video driver, whose outputs are real RandR
// outputs, and arranges them with xrandr before the application is made.

#include "livingnotch/notch_display.h"
#include "system/display_layout.h"
#include "system/display_stage.h"

#include "support/dummy_x_server.h"

#include <QtTest>

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

using namespace pindle;
using pindle::testing::DummyXServer;

namespace {

DummyXServer* server = nullptr;

} // namespace

class DisplayStageX11Test : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void bothDisplaysWithTheirDrawnNotches();
    void identifiersAreStable();
    void pointerFindsTheScreenUnderIt();
};

void DisplayStageX11Test::initTestCase()
{
    QVERIFY2(server->problem.isEmpty(), qPrintable(server->problem));
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QTRY_COMPARE(QGuiApplication::screens().size(), 2);
}

void DisplayStageX11Test::bothDisplaysWithTheirDrawnNotches()
{
    const QList<NotchDisplay> displays = NotchDisplay::currentDisplays();
    QCOMPARE(displays.size(), 2);

    // No EDID on the dummy outputs: they are known by their output names.
    QCOMPARE(displays[0].id, QStringLiteral("DUMMY0"));
    QCOMPARE(displays[0].frame, (DesktopRect{0, 0, 1920, 1080}));
    QVERIFY(displays[0].hasMenuBar);
    QVERIFY(!displays[0].isBuiltIn);
    QVERIFY(!displays[0].hardwareNotch.has_value());
    QVERIFY(!displays[0].mirrors.has_value());

    QCOMPARE(displays[1].id, QStringLiteral("DUMMY1"));
    QCOMPARE(displays[1].name, QStringLiteral("DUMMY1"));
    QCOMPARE(displays[1].frame, (DesktopRect{-1280, 0, 1280, 800}));
    QVERIFY(!displays[1].hasMenuBar);

    // No panel reserves a strip here, so both notches are 185 × 32, centred
    // and touching the top of their display.
    const QList<DisplayStage> stages = DisplayStage::currentStages();
    QCOMPARE(stages.size(), 2);
    QCOMPARE(stages[0].notchRect, (DesktopRect{868, 1048, 185, 32}));
    QCOMPARE(stages[1].notchRect, (DesktopRect{-733, 768, 185, 32}));
    QVERIFY(!stages[0].isHardwareNotch);
    QCOMPARE(stages[1].restingArea(), QRectF(32, 58, 1216, 684));

    for (const DisplayStage& stage : stages) {
        QScreen* screen = screenWithIdentifier(stage.displayID);
        QVERIFY(screen);
        QCOMPARE(displayIdentifier(screen), stage.displayID);
        QCOMPARE(DisplayStage::forScreen(screen), stage);
        QCOMPARE(notchGeometry(screen).rect, stage.notchRect);
    }
}

void DisplayStageX11Test::identifiersAreStable()
{
    // Asked again, and through every look-up, each display keeps its identifier.
    const QList<DisplayStage> first = DisplayStage::currentStages();
    QCOMPARE(DisplayStage::currentStages(), first);
    QCOMPARE(NotchDisplay::currentDisplays().value(1).id, first.value(1).displayID);
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (qsizetype i = 0; i < screens.size(); ++i)
        QCOMPARE(screenWithIdentifier(first[i].displayID), screens[i]);
}

void DisplayStageX11Test::pointerFindsTheScreenUnderIt()
{
    // The very top row of the left-hand monitor, where its notch is.
    QScreen* small = screenWithIdentifier(QStringLiteral("DUMMY1"));
    QVERIFY(small);
    QCursor::setPos(small, QPoint(100, 280));
    QTRY_COMPARE(QCursor::pos(), QPoint(100, 280));
    QCOMPARE(pointerLocation(), (DesktopPoint{-1180, 800}));
    QCOMPARE(screenContaining(pointerLocation()), small);
    // No built-in display: the preferred screen is the one under the pointer.
    QCOMPARE(preferredScreen(DisplayPreference::notchedDisplay), small);
    QCOMPARE(preferredScreen(DisplayPreference::pointerDisplay), small);

    // The bottom row of the primary.
    QCursor::setPos(QPoint(1300, 1079));
    QTRY_COMPARE(QCursor::pos(), QPoint(1300, 1079));
    QCOMPARE(pointerLocation(), (DesktopPoint{20, 1}));
    QCOMPARE(displayIdentifier(screenContaining(pointerLocation())), QStringLiteral("DUMMY0"));
}

int main(int argc, char** argv)
{
    DummyXServer xserver;
    server = &xserver;
    // A 1920×1080 primary with a 1280×800 monitor on its left, bottoms aligned.
    if (xserver.start() && xserver.xrandr({"--addmode", "DUMMY1", "1280x800"})
        && xserver.xrandr({"--output", "DUMMY0", "--mode", "1920x1080", "--pos", "1280x0", "--primary", "--output",
                           "DUMMY1", "--mode", "1280x800", "--pos", "0x280"})) {
        qputenv("DISPLAY", xserver.display.toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else {
        // Still run, so the failure is reported with the reason.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    DisplayStageX11Test test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_display_stage_x11.moc"
