// How long a screenshot takes once the user has chosen: reading the screen
// (over shared memory, and with plain image requests) and encoding the PNG
// (at the fast level used, and at Qt's default level), with the file sizes.
//
// Run under an X server (it shows a busy desktop picture first), e.g.:
//   build/bin/bench_screen_capture [--repeat N] [--picture FILE.png]
// With --picture the encoding is measured on that picture instead of the
// grabbed screen (a busy 1920×1080 screenshot is a fair test).
// --save-root FILE writes what the screen shows now to FILE and exits;
// --show-busy SECONDS only shows the busy desktop for that long.

#include "busy_screen.h"
#include "platform/x11_screen_grabber.h"
#include "screenshots/png_encoding.h"

#include <QBuffer>
#include <QFile>
#include <QApplication>
#include <QLabel>
#include <QElapsedTimer>
#include <QImageWriter>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace pindle;

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

QByteArray defaultPNG(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.write(image);
    return bytes;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int repeat = 10;
    QString picture;
    QString saveRoot;
    bool plainOnly = false;
    int showSeconds = 0;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--repeat") && i + 1 < args.size())
            repeat = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--picture") && i + 1 < args.size())
            picture = args[++i];
        else if (args[i] == QLatin1String("--save-root") && i + 1 < args.size())
            saveRoot = args[++i];
        else if (args[i] == QLatin1String("--plain"))
            plainOnly = true;
        else if (args[i] == QLatin1String("--show-busy") && i + 1 < args.size())
            showSeconds = args[++i].toInt();
    }
    X11ScreenGrabber grabber;
    if (!grabber.isConnected()) {
        std::fprintf(stderr, "No X display.\n");
        return 1;
    }
    const QRect root = QGuiApplication::primaryScreen()->geometry();
    grabber.setSharedMemoryAllowed(!plainOnly);
    // A busy desktop on the screen while it is read.
    QLabel busy;
    if (saveRoot.isEmpty()) {
        busy.setWindowFlags(Qt::FramelessWindowHint);
        // Shown for screenshots, without the photo that would only make them big.
        busy.setPixmap(QPixmap::fromImage(bench::busyScreen(root.size(), nullptr, showSeconds == 0)));
        busy.setGeometry(root);
        busy.show();
        for (int i = 0; i < 20; ++i)
            app.processEvents();
    }
    if (showSeconds > 0) {
        // Only the desktop picture, for a while (to take screenshots over it).
        QTimer::singleShot(showSeconds * 1000, &app, &QCoreApplication::quit);
        return app.exec();
    }
    if (!saveRoot.isEmpty()) {
        const QImage image = grabber.grabRoot(QRect(QPoint(0, 0), QGuiApplication::primaryScreen()->virtualSize()));
        return image.save(saveRoot, "PNG") ? 0 : 1;
    }

    std::vector<double> shm;
    std::vector<double> plain;
    QImage grabbed;
    for (int i = 0; i < repeat; ++i) {
        QElapsedTimer timer;
        timer.start();
        grabbed = grabber.grabRoot(root);
        shm.push_back(timer.nsecsElapsed() / 1e6);
    }
    const bool usedShm = grabber.usesSharedMemory();
    grabber.setSharedMemoryAllowed(false);
    for (int i = 0; i < repeat; ++i) {
        QElapsedTimer timer;
        timer.start();
        grabbed = grabber.grabRoot(root);
        plain.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::printf("screen %dx%d\n", root.width(), root.height());
    std::printf("grab, shared memory%s: %.2f ms (median of %d)\n", usedShm ? "" : " (not offered)", median(shm), repeat);
    std::printf("grab, plain requests: %.2f ms\n", median(plain));

    const QImage image = picture.isEmpty() ? grabbed : QImage(picture).convertToFormat(QImage::Format_RGB32);
    std::vector<double> fast;
    std::vector<double> standard;
    qsizetype fastSize = 0;
    qsizetype standardSize = 0;
    for (int i = 0; i < repeat; ++i) {
        QElapsedTimer timer;
        timer.start();
        fastSize = encodePNG(image, 1)->size();
        fast.push_back(timer.nsecsElapsed() / 1e6);
        timer.restart();
        standardSize = defaultPNG(image).size();
        standard.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::printf("picture %dx%d\n", image.width(), image.height());
    std::printf("PNG, fast level: %.1f ms, %lld bytes\n", median(fast), (long long)fastSize);
    std::printf("PNG, Qt's default: %.1f ms, %lld bytes (fast is %.2f× its size)\n", median(standard),
                (long long)standardSize, double(fastSize) / std::max<qsizetype>(1, standardSize));
    return 0;
}
