// Posting a chord with XTest reaches the focused window as that chord.

#include "platform/x11_key_poster.h"

#include <QtTest>

#include <QKeyEvent>
#include <QWidget>

#include <X11/keysym.h>

using namespace pindle;

namespace {
// Keeps each press in arrival order. A modifier pressed as part of a chord arrives as a press of
// its own, so a chord can leave several entries and its main key is the last.
class KeyRecorder : public QWidget
{
public:
    QList<QPair<int, Qt::KeyboardModifiers>> presses;

protected:
    void keyPressEvent(QKeyEvent* event) override { presses.append({event->key(), event->modifiers()}); }
};
} // namespace

class X11KeyPosterTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void chordReachesTheFocusedWindow_data();
    void chordReachesTheFocusedWindow();
};

void X11KeyPosterTest::chordReachesTheFocusedWindow_data()
{
    QTest::addColumn<QList<uint32_t>>("modifiers");
    QTest::addColumn<uint32_t>("key");
    QTest::addColumn<int>("qtKey");
    QTest::addColumn<int>("qtModifiers");

    // Keysyms go in and Qt values come out. The enum values are stored as int to match the column
    // types, which QtTest checks when a row is added.
    QTest::newRow("Ctrl+V") << QList<uint32_t>{XK_Control_L} << uint32_t(XK_v) << int(Qt::Key_V)
                            << int(Qt::ControlModifier);
    QTest::newRow("Ctrl+Shift+V, as terminals paste") << QList<uint32_t>{XK_Control_L, XK_Shift_L} << uint32_t(XK_v)
                                                      << int(Qt::Key_V)
                                                      << int(Qt::ControlModifier | Qt::ShiftModifier);
}

void X11KeyPosterTest::chordReachesTheFocusedWindow()
{
    QFETCH(QList<uint32_t>, modifiers);
    QFETCH(uint32_t, key);
    QFETCH(int, qtKey);
    QFETCH(int, qtModifiers);

    KeyRecorder window;
    window.resize(200, 100);
    window.show();
    window.activateWindow();
    // XTest input goes to whichever window has the focus, so posting before this one is active
    // could send the chord elsewhere.
    QVERIFY(QTest::qWaitForWindowActive(&window));

    X11KeyPoster poster;
    QVERIFY(poster.isAvailable());
    QVERIFY(poster.postChord(modifiers, key));
    // The presses come back through the event loop, so this polls. For Ctrl+Shift+V, Control and
    // Shift may be recorded before V; waiting for V as the last entry skips them.
    QTRY_VERIFY(!window.presses.isEmpty() && window.presses.last().first == qtKey);
    QCOMPARE(int(window.presses.last().second), qtModifiers);
}

QTEST_MAIN(X11KeyPosterTest)
#include "tst_x11_key_poster_x11.moc"
