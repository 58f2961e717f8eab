// From a real press of the screenshot hot key (Super+Shift+S) to the dimmed
// screen, in the running program: the benchmark starts Pindle with a home of
// its own, shows a busy desktop, presses the keys through XTest and watches
// a patch of the root window from its own connection until its pixels
// change. Esc cancels each selection, and the screen must be back as it was
// before the next press. The goal is 25 ms (the median) at 1920 × 1080.
//
// Run under a bare X server of that size:
//   Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>display &
//   DISPLAY=:$(cat display) build/bin/bench_screenshot_hot_key [--repeat N] [--pindle PATH]
// Also prints how many threads the program has before the first press and
// after the last. With --awake the paperclip is woken first (Super+Shift+Space),
// so each picture is read with the paperclip put out of the way. With
// --memory, the program's resident size as the system counts it: settled
// before the first press, right after the last, and after a while at rest
// (the memory kept for the next capture goes back by then). With --window,
// another program's window lies across the top of the screen, under the
// notch, as a maximised one would, and draws itself whenever the server
// asks; the screen can be read only once it has drawn what the notch
// covered. Run a compositing manager (xcompmgr &) for the other common case.

#include "busy_screen.h"
#include "root_picture.h"
#include "platform/x11_connection.h"
#include "support/temporary_home.h"
#include "support/x11_foreign_window.h"
#include "timings.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QProcess>
#include <QScreen>
#include <QThread>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <X11/keysym.h>

#include <cstdio>
#include <optional>

using namespace pindle;

namespace {

class RootPatch
{
public:
    RootPatch(const x11::Connection& connection, QRect rect) : connection_(connection), rect_(rect) {}

    QByteArray read() const
    {
        xcb_connection_t* c = connection_.get();
        x11::Reply<xcb_get_image_reply_t> reply(xcb_get_image_reply(
            c,
            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, connection_.root(), int16_t(rect_.x()), int16_t(rect_.y()),
                          uint16_t(rect_.width()), uint16_t(rect_.height()), ~0u),
            nullptr));
        if (!reply)
            return {};
        return QByteArray(reinterpret_cast<const char*>(xcb_get_image_data(reply.get())),
                          xcb_get_image_data_length(reply.get()));
    }

    // Milliseconds from `since` until the patch differs from (or, with
    // `same`, equals) `pixels`; none past `timeoutMs`.
    std::optional<double> waitFor(const QByteArray& pixels, bool same, const QElapsedTimer& since,
                                  double timeoutMs) const
    {
        while (bench::milliseconds(since) < timeoutMs) {
            const QByteArray now = read();
            if (!now.isEmpty() && (now == pixels) == same)
                return bench::milliseconds(since);
            QThread::usleep(200);
        }
        return std::nullopt;
    }

private:
    const x11::Connection& connection_;
    QRect rect_;
};

void key(xcb_connection_t* c, uint32_t keysym, bool press)
{
    const uint8_t code = x11::keycodeForKeysym(c, keysym);
    xcb_test_fake_input(c, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
}

// Super+Shift+`keysym`, pressed and let go; `pressedAt` starts as the key
// itself goes down (the modifiers are down before).
void chord(xcb_connection_t* c, uint32_t keysym, QElapsedTimer* pressedAt = nullptr)
{
    key(c, XK_Super_L, true);
    key(c, XK_Shift_L, true);
    x11::sync(c);
    key(c, keysym, true);
    xcb_flush(c);
    if (pressedAt)
        pressedAt->start();
    key(c, keysym, false);
    key(c, XK_Shift_L, false);
    key(c, XK_Super_L, false);
    xcb_flush(c);
}

double residentMiBOf(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

int threadsOf(qint64 pid)
{
    return int(QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int repeat = 20;
    QString program = QStringLiteral(PINDLE_EXECUTABLE);
    bool awake = false;
    bool memory = false;
    bool window = false;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--awake"))
            awake = true;
        else if (args[i] == QLatin1String("--memory"))
            memory = true;
        else if (args[i] == QLatin1String("--window"))
            window = true;
        else if (i + 1 == args.size())
            break;
        else if (args[i] == QLatin1String("--repeat"))
            repeat = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--pindle"))
            program = args[++i];
    }
    x11::Connection connection;
    if (!connection.isOpen()) {
        std::fprintf(stderr, "No X display.\n");
        return 1;
    }
    xcb_connection_t* c = connection.get();

    // Something busy on the screen, as a desktop would be: the root
    // window's own picture, which the server puts back by itself wherever
    // the selection panels were.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    bench::showOnRoot(connection, bench::busyScreen(screen.size()));
    std::optional<pindle::testing::ForeignWindow> otherWindow;
    if (window) {
        otherWindow.emplace(QRect(0, 0, screen.width(), 120), QColor(236, 236, 240));
        if (!otherWindow->showDrawn()) {
            std::fprintf(stderr, "The other program's window did not show.\n");
            return 1;
        }
    }

    // A home of its own, where the welcome has been seen.
    const pindle::testing::TemporaryHome home;
    QDir(home.path()).mkpath(QStringLiteral("config/Pindle"));
    QFile settings(home.path() + QStringLiteral("/config/Pindle/settings.json"));
    if (!settings.open(QIODevice::WriteOnly) || settings.write("{\"hasSeenWelcome\": true}\n") < 0)
        return 1;
    settings.close();
    QProcess pindle;
    pindle.setProcessEnvironment(home.environment());
    pindle.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    pindle.start(program, {});
    if (!pindle.waitForStarted()) {
        std::fprintf(stderr, "Pindle did not start: %s\n", qPrintable(program));
        return 1;
    }
    // Settled once its start-up work is done.
    QThread::msleep(3000);
    if (awake) {
        chord(c, XK_space);
        QThread::msleep(3000);
    }
    const int threadsBefore = threadsOf(pindle.processId());
    const double residentBefore = residentMiBOf(pindle.processId());

    // A patch away from the top, where the paperclip and the hints live.
    const RootPatch patch(connection, QRect(screen.center() + QPoint(-100, 100), QSize(64, 64)));
    QList<double> times;
    std::optional<double> first;
    int lost = 0;
    for (int run = 0; run <= repeat; ++run) {
        const QByteArray before = patch.read();
        QElapsedTimer since;
        chord(c, XK_s, &since);
        const std::optional<double> shown = patch.waitFor(before, false, since, 5000);
        if (!shown) {
            ++lost;
            continue;
        }
        if (run == 0)
            first = shown;
        else
            times << *shown;
        QThread::msleep(100);
        key(c, XK_Escape, true);
        key(c, XK_Escape, false);
        xcb_flush(c);
        QElapsedTimer back;
        back.start();
        if (!patch.waitFor(before, true, back, 5000)) {
            std::fprintf(stderr, "The screen did not come back after Esc.\n");
            break;
        }
        // The paperclip's reaction, and the program, come to rest.
        QThread::msleep(400);
    }
    const int threadsAfter = threadsOf(pindle.processId());
    const double residentAfter = residentMiBOf(pindle.processId());
    double residentAtRest = 0;
    if (memory) {
        QThread::msleep(15'000);
        residentAtRest = residentMiBOf(pindle.processId());
    }
    const uint32_t none = XCB_BACK_PIXMAP_NONE;
    xcb_change_window_attributes(c, connection.root(), XCB_CW_BACK_PIXMAP, &none);
    xcb_clear_area(c, 0, connection.root(), 0, 0, 0, 0);
    x11::sync(c);
    pindle.terminate();
    pindle.waitForFinished(5000);

    std::printf("display %dx%d%s, %lld timed presses after a first one%s\n", screen.width(), screen.height(),
                window ? ", another program's window under the notch" : "",
                (long long)times.size(), lost ? qPrintable(QStringLiteral(" (%1 without an answer)").arg(lost)) : "");
    if (first)
        std::printf("first press to dimmed screen: %.1f ms\n", *first);
    std::printf("press to dimmed screen: %.1f ms (median), %.1f ms (worst)\n", bench::median(times),
                bench::worst(times));
    std::printf("threads: %d before the first press, %d after the last\n", threadsBefore, threadsAfter);
    if (memory)
        std::printf("resident: %.1f MiB before the first press, %.1f MiB after the last, %.1f MiB 15 s later\n",
                    residentBefore, residentAfter, residentAtRest);
    return times.isEmpty() ? 1 : 0;
}
