/*
 * Sets up the display a test runs on and checks the pictures taken of it. X11TestDisplay settles
 * DISPLAY first, and runX11Test() then makes the application, which connects to it. X11Compositor
 * runs xcompmgr and judges its state by who owns the compositing selection, not by the process
 * alone. SolidWindow puts known colours on the screen, and the functions at the end compare images
 * with what is expected.
 */
#include "support/x11_test_display.h"

#include "platform/x11_connection.h"
#include "platform/x11_input_shape.h"

#include <QApplication>
#include <QPainter>
#include <QStandardPaths>
#include <QtTest>

#include <xcb/xcb.h>

#include <cstdio>

namespace pindle::testing {

X11TestDisplay::X11TestDisplay(const QList<Monitor>& monitors)
{
    // Without monitors nothing is started: the display in the environment is used as it is. An
    // empty problem_ is what isReady() reports as success.
    if (monitors.isEmpty()) {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            problem_ = QStringLiteral("no X display: $DISPLAY is not set");
        return;
    }
    server_ = std::make_unique<DummyXServer>();
    if (!server_->start()) {
        problem_ = server_->problem;
        return;
    }
    // Each monitor gets its mode first, then all are arranged at once.
    QStringList arrangement;
    for (const Monitor& monitor : monitors) {
        const QString mode = QStringLiteral("%1x%2").arg(monitor.size.width()).arg(monitor.size.height());
        if (monitor.output != QLatin1String("DUMMY0") && !server_->xrandr({"--addmode", monitor.output, mode})) {
            problem_ = QStringLiteral("xrandr could not give %1 the mode %2").arg(monitor.output, mode);
            return;
        }
        // A 1280x720 monitor to the right of a 1920 wide one adds "--mode 1280x720 --pos 1920x0".
        // The arguments pile up over the loop, so a single xrandr call places them all.
        arrangement << "--output" << monitor.output << "--mode" << mode << "--pos"
                    << QStringLiteral("%1x%2").arg(monitor.position.x()).arg(monitor.position.y());
        if (monitor.primary)
            arrangement << "--primary";
    }
    if (!server_->xrandr(arrangement)) {
        problem_ = QStringLiteral("xrandr could not arrange the monitors");
        return;
    }
    // Set only once the arrangement has succeeded, and before any QApplication exists, since Qt
    // reads DISPLAY when it connects.
    qputenv("DISPLAY", server_->display.toLocal8Bit());
}

int runX11Test(int argc, char** argv, QObject& test, const X11TestDisplay& display)
{
    if (!display.isReady()) {
        std::fprintf(stderr, "%s\n", qPrintable(display.problem()));
        return 1;
    }
    // Overrides a platform chosen in the environment, and has to come before the application,
    // which loads the platform plugin.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    return QTest::qExec(&test, argc, argv);
}

X11Compositor::~X11Compositor()
{
    stop();
}

// A compositing manager owns this selection for screen 0. Each call opens a connection of its own,
// so it works without an application. False also when the display cannot be opened.
bool X11Compositor::runs()
{
    x11::Connection connection;
    if (!connection.isOpen())
        return false;
    xcb_connection_t* c = connection.get();
    x11::Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, x11::atom(c, "_NET_WM_CM_S0")), nullptr));
    return owner && owner->owner != XCB_NONE;
}

bool X11Compositor::start()
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xcompmgr"));
    if (program.isEmpty()) {
        problem_ = QStringLiteral("xcompmgr is not installed");
        return false;
    }
    // With another manager there, the wait below would succeed at once whatever xcompmgr did.
    if (runs()) {
        problem_ = QStringLiteral("a compositing manager runs on this display already");
        return false;
    }
    // It reports every X error of its own on the terminal.
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.setStandardErrorFile(QProcess::nullDevice());
    process_.start(program, {});
    // A started process has not yet taken over the screen; owning the selection shows that it has.
    if (!process_.waitForStarted() || !QTest::qWaitFor([] { return runs(); }, 10000)) {
        problem_ = QStringLiteral("xcompmgr did not take the screen");
        stop();
        return false;
    }
    // Its first picture of the screen.
    QTest::qWait(100);
    return true;
}

void X11Compositor::stop()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.terminate();
    process_.waitForFinished(5000);
    // The server drops the selection when the client's connection closes. Waiting for it keeps a
    // following start() from finding the old owner.
    if (!QTest::qWaitFor([] { return !runs(); }, 5000))
        qWarning("xcompmgr still holds the screen");
}

SolidWindow::SolidWindow(const QColor& colour, const QRect& geometry, bool alphaChannel)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint), colour_(colour)
{
    // Set before the native window exists, because its depth is chosen when it is created.
    if (alphaChannel)
        setAttribute(Qt::WA_TranslucentBackground);
    setGeometry(geometry);
}

bool SolidWindow::showDrawn()
{
    show();
    if (!QTest::qWaitForWindowExposed(this))
        return false;
    // An exposed window may not be on the screen yet: this has the server handle what was sent,
    // and the pause leaves a compositor time to draw it.
    QGuiApplication::sync();
    QTest::qWait(100);
    return true;
}

void SolidWindow::cutToNothing()
{
    setX11BoundingRegion(uint32_t(winId()), QList<QRect>{});
    QGuiApplication::sync();
    QTest::qWait(50);
}

void SolidWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Replaces the pixels, alpha included. The default mode would blend a translucent colour with
    // what is there.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), colour_);
}

bool allOpaque(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        // Reads four bytes per pixel without converting, so the image must be in a 32-bit format.
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) != 255)
                return false;
        }
    }
    // A null image skips the loops, and must not pass as opaque.
    return !image.isNull();
}

// Stops halfway, so there is motion with the button held before the end point: from 100,100 to
// 300,200 it passes 200,150.
QString xdotoolDrag(QPoint from, QPoint to)
{
    return QStringLiteral("xdotool mousemove %1 %2 mousedown 1 mousemove %3 %4 mousemove %5 %6 mouseup 1")
        .arg(from.x())
        .arg(from.y())
        .arg((from.x() + to.x()) / 2)
        .arg((from.y() + to.y()) / 2)
        .arg(to.x())
        .arg(to.y());
}

// The limit is inclusive: 128 matches 130 but not 131. Alpha is not compared.
bool nearColour(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2
           && std::abs(a.blue() - b.blue()) <= 2;
}

QString unexpectedPixels(const QImage& image, const QList<ExpectedPixel>& expected)
{
    QStringList wrong;
    for (const ExpectedPixel& e : expected) {
        const QColor got = image.pixelColor(e.at);
        // Every mismatch is gathered, not just the first, as in "pixel at 3,4: #ff0000, not
        // #00ff00". With none, the joined text is empty, which means success.
        if (!nearColour(got, e.colour))
            wrong << QStringLiteral("%1 at %2,%3: %4, not %5")
                         .arg(e.what.isEmpty() ? QStringLiteral("pixel") : e.what)
                         .arg(e.at.x())
                         .arg(e.at.y())
                         .arg(got.name(), e.colour.name());
    }
    return wrong.join(QStringLiteral("; "));
}

} // namespace pindle::testing
