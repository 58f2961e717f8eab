// Quitting while text is read: the benchmark shows a screen full of small
// words, starts Pindle with a home of its own, presses the copy-text hot key
// (Super+Shift+T) through XTest and drags over the whole screen, so the
// program reads it all. A polite quit (SIGTERM, the same sequence as Quit in
// the menu) follows at several moments of the read. For each: the time
// until the single-instance lock is free (a copy started then would run)
// and until the process has ended. The goal is within 1 s of the quit.
//
// Run under a bare X server:
//   Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>display &
//   DISPLAY=:$(cat display) build/bin/bench_text_reading_quit [--repeat N] [--pindle PATH]

#include "busy_screen.h"
#include "root_picture.h"
#include "platform/x11_connection.h"
#include "support/temporary_home.h"
#include "support/x11_fake_pointer.h"
#include "timings.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QScreen>
#include <QThread>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <X11/keysym.h>

#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace pindle;

namespace {

void key(xcb_connection_t* c, uint32_t keysym, bool press)
{
    const uint8_t code = x11::keycodeForKeysym(c, keysym);
    xcb_test_fake_input(c, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
}

void chord(xcb_connection_t* c, uint32_t keysym)
{
    key(c, XK_Super_L, true);
    key(c, XK_Shift_L, true);
    key(c, keysym, true);
    key(c, keysym, false);
    key(c, XK_Shift_L, false);
    key(c, XK_Super_L, false);
    x11::sync(c);
}

QImage denseScreen(QSize size)
{
    QRandomGenerator random(5);
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(250, 250, 250));
    QPainter p(&image);
    const int columns = std::max(1, size.width() / 640);
    for (int column = 0; column < columns; ++column)
        bench::drawTextLines(p, QRect(column * size.width() / columns, 0, size.width() / columns, size.height()),
                             random, 11);
    return image;
}

// Whether the lock is free: taken and let go at once.
bool lockIsFree(const QString& path)
{
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    const bool free = ::flock(descriptor, LOCK_EX | LOCK_NB) == 0;
    ::close(descriptor);
    return free;
}

struct Outcome
{
    double lockFree = -1;
    double ended = -1;
};

Outcome quitDuringRead(xcb_connection_t* c, const QString& program, QRect screen, int quitAfterMs)
{
    const pindle::testing::TemporaryHome home;
    QDir(home.path()).mkpath(QStringLiteral("config/Pindle"));
    QFile settings(home.path() + QStringLiteral("/config/Pindle/settings.json"));
    if (!settings.open(QIODevice::WriteOnly) || settings.write("{\"hasSeenWelcome\": true}\n") < 0)
        return {};
    settings.close();
    const QString lock = home.dataFolder() + QStringLiteral("/Pindle.lock");
    QProcess pindle;
    pindle.setProcessEnvironment(home.environment());
    pindle.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    pindle.start(program, {});
    if (!pindle.waitForStarted())
        return {};
    // Settled once its start-up work is done.
    QThread::msleep(3000);
    chord(c, XK_t);
    QThread::msleep(800);
    pindle::testing::FakePointer pointer;
    const QPoint from = screen.topLeft() + QPoint(2, 2);
    const QPoint to = screen.bottomRight() - QPoint(2, 2);
    pointer.moveTo(from);
    pointer.press(from);
    for (int step = 1; step <= 10; ++step) {
        pointer.moveTo(from + (to - from) * step / 10);
        QThread::msleep(20);
    }
    pointer.release(to);
    QThread::msleep(quitAfterMs);
    QElapsedTimer since;
    since.start();
    pindle.terminate();
    Outcome outcome;
    while (pindle.state() != QProcess::NotRunning && since.elapsed() < 60'000) {
        if (outcome.lockFree < 0 && lockIsFree(lock))
            outcome.lockFree = bench::milliseconds(since);
        pindle.waitForFinished(5);
    }
    outcome.ended = pindle.state() == QProcess::NotRunning ? bench::milliseconds(since) : -1;
    if (outcome.lockFree < 0 && outcome.ended >= 0)
        outcome.lockFree = outcome.ended;
    pindle.kill();
    pindle.waitForFinished(5000);
    return outcome;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    int repeat = 3;
    QString program = QStringLiteral(PINDLE_EXECUTABLE);
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--repeat"))
            repeat = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--pindle"))
            program = args[++i];
    }
    x11::Connection connection;
    if (!connection.isOpen()) {
        std::fprintf(stderr, "No X display.\n");
        return 1;
    }
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    bench::showOnRoot(connection, denseScreen(screen.size()));
    std::printf("display %dx%d of small words\n", screen.width(), screen.height());
    for (const int at : {300, 2000, 6000}) {
        QList<double> lockFree;
        QList<double> ended;
        for (int i = 0; i < repeat; ++i) {
            const Outcome outcome = quitDuringRead(connection.get(), program, screen, at);
            if (outcome.ended >= 0) {
                lockFree << outcome.lockFree;
                ended << outcome.ended;
            }
        }
        std::printf("  quit %5d ms into the read: lock free after %.0f ms, process ended after %.0f ms (median; "
                    "worst %.0f)%s\n",
                    at, bench::median(lockFree), bench::median(ended), bench::worst(ended),
                    ended.size() < repeat ? " (some never ended)" : "");
    }
    const uint32_t none = XCB_BACK_PIXMAP_NONE;
    xcb_change_window_attributes(connection.get(), connection.root(), XCB_CW_BACK_PIXMAP, &none);
    xcb_clear_area(connection.get(), 0, connection.root(), 0, 0, 0, 0);
    x11::sync(connection.get());
    return 0;
}
