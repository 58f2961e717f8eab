// How soon a text read given up on lets go: a 1920 × 1080 screen full of
// small words (the tesseract command needs many seconds for it) is read on a
// worker, and the read is asked to stop at several points of its course.
// For each, the time from the stop to the read's return (median of the
// repeats), and how long the whole read takes when let be (within the
// program's own deadline). The reads run on
// the program's own reader workers, whose engine is started beforehand.
//
// Run: build/bin/bench_text_reading_stop [--repeat N]   (needs tesseract-ocr)

#include "busy_screen.h"
#include "platform/tesseract_text_reader.h"
#include "timings.h"

#include <QGuiApplication>
#include <QPainter>
#include <QThread>

#include <atomic>
#include <cstdio>

using namespace pindle;

namespace {

// Small words from edge to edge, as on a screen of a code editor.
QImage denseScreen()
{
    QRandomGenerator random(5);
    QImage image(1920, 1080, QImage::Format_RGB32);
    image.fill(QColor(250, 250, 250));
    QPainter p(&image);
    for (int column = 0; column < 3; ++column)
        bench::drawTextLines(p, QRect(column * 640, 0, 640, 1080), random, 11);
    return image;
}

struct Outcome
{
    double total = 0;   // from the call to the return
    double afterStop = 0; // from the stop to the return
};

Outcome readStoppingAfter(const QImage& image, int stopAfterMs)
{
    std::atomic_bool stop = false;
    std::atomic_bool done = false;
    QElapsedTimer sinceStart;
    sinceStart.start();
    TesseractTextReader::workers()([&] {
        TesseractTextReader::read(image, TesseractTextReader::defaultDeadline, &stop);
        done = true;
    });
    QElapsedTimer sinceStop;
    if (stopAfterMs >= 0) {
        while (!done && sinceStart.elapsed() < stopAfterMs)
            QThread::msleep(1);
        sinceStop.start();
        stop = true;
    }
    while (!done)
        QThread::msleep(1);
    Outcome outcome;
    outcome.total = bench::milliseconds(sinceStart);
    outcome.afterStop = stopAfterMs >= 0 ? bench::milliseconds(sinceStop) : 0;
    return outcome;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    int repeat = 3;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i)
        if (args[i] == QLatin1String("--repeat"))
            repeat = std::max(1, args[i + 1].toInt());

    const QImage image = denseScreen();
    readStoppingAfter(bench::textPanel(nullptr), -1); // starts the engine
    std::printf("dense screen %dx%d\n", image.width(), image.height());
    QList<double> whole;
    for (int i = 0; i < repeat; ++i)
        whole << readStoppingAfter(image, -1).total;
    std::printf("  whole read, let be: %.0f ms\n", bench::median(whole));
    for (const int at : {300, 1000, 2000, 4000, 6000, 8000}) {
        if (at > bench::median(whole))
            break;
        QList<double> after;
        for (int i = 0; i < repeat; ++i)
            after << readStoppingAfter(image, at).afterStop;
        std::printf("  stopped at %5d ms: returns %.0f ms after the stop (worst %.0f)\n", at, bench::median(after),
                    bench::worst(after));
    }
    return 0;
}
