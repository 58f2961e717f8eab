// The notch's window on a real X display: a click beside the notch's outline
// reaches the window below, a press the content is not meant to have never
// reaches it, keys of a running input method composition stay with the text
// field, and a file drag is answered with a link when the source allows one
// and with a copy otherwise.

#include "livingnotch/living_notch_panel.h"
#include "support/x11_fake_pointer.h"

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
using pindle::testing::FakePointer;

namespace {

// An ordinary window under the notch that counts the presses it gets.
class Below : public QWidget
{
public:
    int presses = 0;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(0x3a, 0x7d, 0x44)); }
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

// What the notch hosts: it counts the presses that reach it and holds a
// text field.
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

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::black); }
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

// The panel lies at the top of the screen, 400 × 120 at x = 200; only its
// top 280 × 60 in the middle takes the mouse.
const QRect panelRect(200, 0, 400, 120);
const QRectF outline(60, 0, 280, 60);
const QPoint onNotch(400, 20);
const QPoint beside(220, 100);

struct Fixture
{
    Below below;
    Content* content = new Content;
    LivingNotchPanel panel{content};
    int mouseDowns = 0;
    QList<DesktopPoint> mouseDownAt;
    bool passes = false;
    int keyCommands = 0;
    QList<QUrl> dropped;

    Fixture()
    {
        below.setWindowFlag(Qt::FramelessWindowHint);
        below.setGeometry(QGuiApplication::primaryScreen()->geometry());
        below.show();
        panel.setFrame(DesktopCoordinates::current().fromQt(QRectF(panelRect)));
        QPainterPath shape;
        shape.addRoundedRect(outline, 9, 9);
        panel.setMouseShape(shape);
        panel.onMouseDown = [this](DesktopPoint at) {
            ++mouseDowns;
            mouseDownAt.append(at);
        };
        panel.passesMouseToContent = [this](DesktopPoint) { return passes; };
        panel.onKeyCommand = [this](const OverlayKeyCommand&) {
            ++keyCommands;
            return true;
        };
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
        f.panel.setIgnoresMouse(true);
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
