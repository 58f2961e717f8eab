// The notch's window on a real X display: a click beside the notch's outline
// reaches the window below, a press the content is not meant to have never
// reaches it, keys of a running input method composition stay with the text
// field, a file drag is answered with a link when the source allows one and
// with a copy otherwise, the desktop shows around what it draws with and
// without a compositor, and it keeps its place in the stack.

#include "livingnotch/living_notch_panel.h"
#include "platform/x11_connection.h"
#include "platform/x11_overlay_watcher.h"
#include "platform/x11_overlay_window.h"
#include "support/x11_fake_pointer.h"
#include "support/x11_screen_pixels.h"
#include "support/x11_test_display.h"

#include <xcb/xcb.h>

#include <QDrag>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <QtTest>

using namespace pindle;
using pindle::testing::screenPixel;
using pindle::testing::FakePointer;
using pindle::testing::X11Compositor;

namespace {

// The panel lies at the top of the screen, 400 × 120 at x = 200; only its
// top 280 × 60 in the middle takes the mouse, and only that is drawn.
const QRect panelRect(200, 0, 400, 120);
const QRectF outline(60, 0, 280, 60);
const QPoint onNotch(400, 20);
const QPoint beside(220, 100);
const QColor desktop(0x3a, 0x7d, 0x44);

// An ordinary window under the notch that counts the presses it gets.
class Below : public QWidget
{
public:
    int presses = 0;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), desktop); }
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

// What the notch hosts: a black notch it says it draws, counting the
// presses that reach it, and a text field.
class Content : public QWidget
{
public:
    Content()
    {
        field = new QLineEdit(this);
        field->setGeometry(40, 30, 200, 24);
    }
    int presses = 0;
    QLineEdit* field;

    static QPainterPath notch()
    {
        QPainterPath path;
        path.addRoundedRect(outline, 9, 9);
        return path;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(notch(), Qt::black);
    }
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

// The root's children, bottom first.
QList<uint32_t> stackingOrder()
{
    x11::Connection connection;
    x11::Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection.get(), xcb_query_tree(connection.get(), connection.root()), nullptr));
    if (!tree)
        return {};
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    return QList<uint32_t>(children, children + xcb_query_tree_children_length(tree.get()));
}

uint32_t idOf(QWidget& window)
{
    return uint32_t(window.winId());
}

// Sets a window property of 32-bit values, as a window manager would.
void setWindowProperty(uint32_t window, const char* name, uint32_t type, const QList<uint32_t>& values)
{
    x11::Connection connection;
    xcb_connection_t* c = connection.get();
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window ? window : connection.root(), x11::atom(c, name), type, 32,
                        uint32_t(values.size()), values.constData());
    xcb_flush(c);
}

struct Fixture
{
    Below below;
    Content* content = new Content;
    LivingNotchPanel panel{content};
    int mouseDowns = 0;
    QList<DesktopPoint> mouseDownAt;
    bool passes = false;
    int keyCommands = 0;
    int resigned = 0;
    QList<QUrl> dropped;

    Fixture()
    {
        below.setWindowFlag(Qt::FramelessWindowHint);
        below.setGeometry(QGuiApplication::primaryScreen()->geometry());
        below.show();
        panel.setFrame(DesktopCoordinates::current().fromQt(QRectF(panelRect)));
        panel.setMouseShape(Content::notch());
        panel.drawnDeviceRegion = [this] {
            return x11::deviceRegion(Content::notch(), panel.window()->devicePixelRatioF());
        };
        panel.onMouseDown = [this](DesktopPoint at) {
            ++mouseDowns;
            mouseDownAt.append(at);
        };
        panel.passesMouseToContent = [this](DesktopPoint) { return passes; };
        panel.onKeyCommand = [this](const OverlayKeyCommand&) {
            ++keyCommands;
            return true;
        };
        panel.onResignKey = [this] { ++resigned; };
        panel.onFileDrag = [](DesktopPoint) { return true; };
        panel.onFileDrop = [this](const QList<QUrl>& urls, DesktopPoint) {
            dropped = urls;
            return true;
        };
        panel.orderFront();
    }

    bool ready() { return QTest::qWaitForWindowExposed(&below) && QTest::qWaitForWindowExposed(panel.window()); }
};

} // namespace

class TestLivingNotchPanelX11 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("Needs an X display.");
    }

    // The pointer is left away from the top of the screen, where the next
    // program's windows (a prompter's band) would find it resting on them.
    void cleanup() { FakePointer().moveTo(QPoint(640, 700)); }

    void clickBesideTheNotchReachesTheWindowBelow()
    {
        Fixture f;
        QVERIFY(f.ready());
        FakePointer pointer;
        pointer.click(beside);
        QTRY_COMPARE(f.below.presses, 1);
        QCOMPARE(f.mouseDowns, 0);
        pointer.click(onNotch);
        QTRY_COMPARE(f.mouseDowns, 1);
        QCOMPARE(f.mouseDownAt.first(), DesktopCoordinates::current().fromQt(QPointF(onNotch)));
        QTest::qWait(50);
        QCOMPARE(f.below.presses, 1);
        // Ignoring the mouse, the notch lets even its own clicks through.
        // The new input shape is known to the server before the click, and
        // the pointer comes to the notch afresh, as a hand would, so the
        // server looks again at what lies under it.
        f.panel.setIgnoresMouse(true);
        QVERIFY(x11::sync(x11::qtConnection()));
        pointer.moveTo(beside);
        pointer.click(onNotch);
        QTRY_COMPARE(f.below.presses, 2);
        QCOMPARE(f.mouseDowns, 1);
    }

    void aPressNotPassedOnNeverReachesTheContent()
    {
        Fixture f;
        QVERIFY(f.ready());
        FakePointer pointer;
        pointer.click(onNotch);
        QTRY_COMPARE(f.mouseDowns, 1);
        QCOMPARE(f.content->presses, 0);
        // Taken even with nobody listening.
        f.panel.onMouseDown = nullptr;
        pointer.click(onNotch + QPoint(10, 0));
        QTest::qWait(100);
        QCOMPARE(f.content->presses, 0);
        QCOMPARE(f.below.presses, 0);
        f.passes = true;
        pointer.click(onNotch);
        QTRY_COMPARE(f.content->presses, 1);
        QCOMPARE(f.mouseDowns, 1);
    }

    void keysOfARunningCompositionStayWithTheField()
    {
        Fixture f;
        QVERIFY(f.ready());
        QWindow* window = f.panel.window()->windowHandle();
        // Not allowed: the notch never takes the keyboard.
        f.panel.makeKey();
        QTest::qWait(100);
        QVERIFY(!f.panel.isKey());
        f.panel.allowsKey = true;
        f.panel.makeKey();
        QTRY_VERIFY(f.panel.isKey());
        f.content->field->setFocus();
        QInputMethodEvent composing(QStringLiteral("ni"), {});
        QCoreApplication::sendEvent(f.content->field, &composing);
        QVERIFY(f.panel.isComposing());
        QTest::keyClick(window, Qt::Key_Escape);
        QTest::keyClick(window, Qt::Key_Return);
        QCOMPARE(f.keyCommands, 0);
        QInputMethodEvent committed;
        committed.setCommitString(QStringLiteral("你"));
        QCoreApplication::sendEvent(f.content->field, &committed);
        QVERIFY(!f.panel.isComposing());
        QCOMPARE(f.content->field->text(), QStringLiteral("你"));
        QTest::keyClick(window, Qt::Key_Escape);
        QCOMPARE(f.keyCommands, 1);
        // A key that is no command reaches the field.
        QTest::keyClick(window, Qt::Key_A);
        QCOMPARE(f.keyCommands, 1);
        QCOMPARE(f.content->field->text(), QStringLiteral("你a"));
        f.panel.giveBackKey();
        QTRY_VERIFY(!f.panel.isKey());
    }

    void aLateDeactivationLeavesTheKeyboardWithTheNotch()
    {
        // Qt's word that the window is no longer active can come after the
        // server gave the notch the keyboard again (a busy program reads
        // its focus events late): the notch keeps the keyboard then, and
        // only a real move of the focus ends it.
        Fixture f;
        QVERIFY(f.ready());
        f.panel.allowsKey = true;
        f.panel.makeKey();
        const uint32_t notchWindow = uint32_t(f.panel.window()->winId());
        QTRY_COMPARE(x11::focusedWindow(), notchWindow);
        QTRY_VERIFY(f.panel.isKey());
        QApplication::setActiveWindow(nullptr); // as Qt's late word does, the X focus unmoved
        QCOMPARE(f.resigned, 0);
        QTRY_VERIFY(f.panel.isKey());
        QCOMPARE(x11::focusedWindow(), notchWindow);

        x11::focusOtherWindow(uint32_t(f.below.winId()));
        QTRY_COMPARE(f.resigned, 1);
        QVERIFY(!f.panel.isKey());
    }

    void theDesktopShowsAroundWhatItDrawsWithOrWithoutACompositor()
    {
        if (X11Compositor::runs())
            QSKIP("A compositing manager runs on this display already.");
        Fixture f;
        QVERIFY(f.ready());
        // Cut to its drawing: black only on the notch.
        QVERIFY(!f.panel.isComposited());
        QTRY_COMPARE(screenPixel(beside), desktop);
        QTRY_COMPARE(screenPixel(onNotch), QColor(Qt::black));
        X11Compositor compositor;
        if (!compositor.start())
            QSKIP(qPrintable(compositor.problem()));
        QTRY_VERIFY_WITH_TIMEOUT(f.panel.isComposited(), 10000);
        QTRY_COMPARE(screenPixel(beside), desktop);
        QTRY_COMPARE(screenPixel(onNotch), QColor(Qt::black));
        // The compositor quits while the notch shows: never black.
        compositor.stop();
        QTRY_VERIFY_WITH_TIMEOUT(!f.panel.isComposited(), 10000);
        QTest::qWait(100);
        QCOMPARE(screenPixel(beside), desktop);
        QCOMPARE(screenPixel(onNotch), QColor(Qt::black));
        // What it draws next follows: the notch grows and so does its cut.
        f.panel.drawnDeviceRegion = [] { return QRegion(QRect(QPoint(), panelRect.size())); };
        f.panel.window()->update();
        QTRY_COMPARE(screenPixel(beside), QColor(Qt::black));
    }

    void keepsItsPlaceInTheStack_data()
    {
        QTest::addColumn<bool>("underCompanion");
        QTest::addColumn<bool>("aboveFullScreen");
        QTest::addColumn<bool>("fullScreenActive");
        QTest::addColumn<QString>("expected");
        QTest::newRow("on top") << false << true << false << "top";
        QTest::newRow("under the companion") << true << true << false << "under companion";
        QTest::newRow("full-screen window active") << false << false << true << "under full screen";
        QTest::newRow("full-screen, but hosting the open workspace") << false << true << true << "top";
        QTest::newRow("full-screen window not active") << false << false << false << "top";
    }

    // Ordered in, it goes back to its place when a window is mapped over it;
    // a pill stays under a full-screen active window.
    void keepsItsPlaceInTheStack()
    {
        QFETCH(bool, underCompanion);
        QFETCH(bool, aboveFullScreen);
        QFETCH(bool, fullScreenActive);
        QFETCH(QString, expected);
        Fixture f;
        QVERIFY(f.ready());
        X11OverlayWindow companion;
        companion.setGeometry(0, 0, 10, 10);
        companion.show();
        QVERIFY(QTest::qWaitForWindowExposed(&companion));
        x11::raiseOverlay(idOf(companion));
        f.panel.setAboveFullScreen(aboveFullScreen);
        f.panel.orderBelow(underCompanion ? idOf(companion) : 0);

        // An ordinary window comes up over everything.
        QWidget other;
        other.setGeometry(100, 100, 200, 200);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        setWindowProperty(idOf(other), "_NET_WM_STATE", XCB_ATOM_ATOM,
                    {x11::atom(x11::qtConnection(), fullScreenActive || !aboveFullScreen ? "_NET_WM_STATE_FULLSCREEN"
                                                                                          : "_NET_WM_STATE_ABOVE")});
        setWindowProperty(0, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW, {fullScreenActive ? idOf(other) : 0u});
        x11::raiseOverlay(idOf(other));
        if (underCompanion)
            x11::raiseOverlay(idOf(companion));

        const uint32_t panel = f.panel.windowId();
        const auto placed = [&] {
            const QList<uint32_t> order = stackingOrder();
            const qsizetype at = order.indexOf(panel);
            if (expected == QLatin1String("top"))
                return at > order.indexOf(idOf(other)) && (at > order.indexOf(idOf(companion)));
            if (expected == QLatin1String("under companion"))
                return at + 1 == order.indexOf(idOf(companion)) && at > order.indexOf(idOf(other));
            return at + 1 == order.indexOf(idOf(other));
        };
        QTRY_VERIFY(placed());
        setWindowProperty(0, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW, {0u});
    }

    void fileDragsAreAnsweredWithALinkElseACopy_data()
    {
        QTest::addColumn<int>("allowed");
        QTest::addColumn<QList<QUrl>>("urls");
        QTest::addColumn<int>("answer");
        const QList<QUrl> files{QUrl::fromLocalFile(QStringLiteral("/tmp/one.txt")),
                                QUrl::fromLocalFile(QStringLiteral("/tmp/two.txt"))};
        QTest::newRow("copy or link") << int(Qt::CopyAction | Qt::LinkAction) << files << int(Qt::LinkAction);
        QTest::newRow("copy only") << int(Qt::CopyAction) << files << int(Qt::CopyAction);
        QTest::newRow("move only") << int(Qt::MoveAction) << files << int(Qt::IgnoreAction);
        QTest::newRow("web link") << int(Qt::CopyAction | Qt::LinkAction)
                                  << QList<QUrl>{QUrl(QStringLiteral("https://example.org/a.txt"))}
                                  << int(Qt::IgnoreAction);
    }

    void fileDragsAreAnsweredWithALinkElseACopy()
    {
        QFETCH(int, allowed);
        QFETCH(QList<QUrl>, urls);
        QFETCH(int, answer);
        Fixture f;
        QVERIFY(f.ready());
        FakePointer pointer;
        const QPoint start(beside.x(), 400);
        pointer.moveTo(start);
        pointer.press(start);
        QTRY_COMPARE(f.below.presses, 1);
        auto* data = new QMimeData;
        data->setUrls(urls);
        auto* drag = new QDrag(&f.below);
        drag->setMimeData(data);
        QTimer::singleShot(100, [&] { pointer.moveTo(onNotch + QPoint(-40, 10)); });
        QTimer::singleShot(200, [&] { pointer.moveTo(onNotch + QPoint(-1, 0)); });
        QTimer::singleShot(300, [&] { pointer.moveTo(onNotch); });
        QTimer::singleShot(500, [&] { pointer.release(onNotch); });
        const Qt::DropAction result = drag->exec(Qt::DropActions(allowed), Qt::IgnoreAction);
        QCOMPARE(int(result), answer);
        if (answer != Qt::IgnoreAction)
            QTRY_COMPARE(f.dropped, urls);
        else
            QVERIFY(f.dropped.isEmpty());
    }
};

QTEST_MAIN(TestLivingNotchPanelX11)
#include "tst_living_notch_panel_x11.moc"
