// Our own windows are taken off the screen for the moment of a grab: those
// on screen and showing something; one kept mapped while it draws nothing
// is left where it is (hiding and showing it would map it afresh and make
// the grab wait for the screen to redraw).

#include "screenshots/own_windows.h"

#include <QtTest>

using namespace pindle;

class OwnWindowsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void hidesWhatShowsSomething_data()
    {
        QTest::addColumn<bool>("visible");
        QTest::addColumn<int>("check"); // -1 none, 0 shows nothing, 1 shows something
        QTest::addColumn<bool>("hidden");
        QTest::newRow("on screen") << true << -1 << true;
        QTest::newRow("on screen, showing something") << true << 1 << true;
        QTest::newRow("on screen, showing nothing") << true << 0 << false;
        QTest::newRow("off screen") << false << -1 << false;
    }

    void hidesWhatShowsSomething()
    {
        QFETCH(bool, visible);
        QFETCH(int, check);
        QFETCH(bool, hidden);
        QWidget window;
        window.resize(40, 30);
        window.setVisible(visible);
        OwnWindows own;
        if (check < 0)
            own.add(&window);
        else
            own.add(&window, [check] { return check == 1; });
        QCOMPARE(own.hide(), hidden);
        QCOMPARE(window.isVisible(), visible && !hidden);
        own.restore();
        QCOMPARE(window.isVisible(), visible);
    }
};

QTEST_MAIN(OwnWindowsTest)
#include "tst_own_windows.moc"
