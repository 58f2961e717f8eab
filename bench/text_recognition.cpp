// Reading text on screen against the tesseract command on the same PNG:
// the first call (the engine starts), warm calls, and how many of the words
// shown each one reads right. Two pictures: a 1000 × 600 panel of 13–16
// pixel interface text, and a busy 1920 × 1080 screen. Then one read of a
// huge 8000 × 6000 capture (busy screens side by side): how long the whole
// read takes against its deadline, and the peak memory it adds.
//
// Run: build/bin/bench_text_recognition [--repeat N] [--huge-only]
// (needs tesseract-ocr)

#include "busy_screen.h"
#include "platform/tesseract_text_reader.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace pindle;

namespace {

int wordsRight(const QStringList& shown, const QString& read)
{
    QStringList found = read.toLower().split(QRegularExpression(QStringLiteral("[^a-z]+")), Qt::SkipEmptyParts);
    int right = 0;
    for (const QString& word : shown) {
        const qsizetype at = found.indexOf(word);
        if (at >= 0) {
            ++right;
            found.removeAt(at);
        }
    }
    return right;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void measure(const char* name, const QImage& image, const QStringList& words, int repeat, bool first)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("shot.png"));
    image.save(file, "PNG");
    std::vector<double> cli;
    QString cliText;
    for (int i = 0; i < repeat; ++i) {
        QElapsedTimer timer;
        timer.start();
        QProcess process;
        process.start(QStringLiteral("tesseract"), {file, QStringLiteral("-")});
        process.waitForFinished(120000);
        cli.push_back(timer.nsecsElapsed() / 1e6);
        cliText = QString::fromUtf8(process.readAllStandardOutput());
    }
    std::vector<double> ours;
    QString ourText;
    double firstCall = 0;
    for (int i = 0; i < repeat + (first ? 1 : 0); ++i) {
        QElapsedTimer timer;
        timer.start();
        ourText = TesseractTextReader::read(image).text;
        const double ms = timer.nsecsElapsed() / 1e6;
        if (first && i == 0)
            firstCall = ms;
        else
            ours.push_back(ms);
    }
    std::printf("%s (%dx%d, %lld words)\n", name, image.width(), image.height(), (long long)words.size());
    std::printf("  tesseract command: %.0f ms, %d words right\n", median(cli), wordsRight(words, cliText));
    if (first)
        std::printf("  ours, first call:  %.0f ms (%.2f× the command)\n", firstCall, firstCall / median(cli));
    std::printf("  ours, warm:        %.0f ms (%.2f× the command), %d words right\n", median(ours),
                median(ours) / median(cli), wordsRight(words, ourText));
}

// A memory figure of the process in MiB: "VmHWM" (the peak resident size
// since the last reset) or "VmRSS" (the resident size now).
double statusMiB(const QByteArray& field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(QByteArray(field + ':')))
            return line.mid(field.size() + 1).trimmed().split(' ').first().toDouble() / 1024;
    return 0;
}

void resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

QImage hugeCapture(QStringList* words)
{
    QImage image(8000, 6000, QImage::Format_RGB32);
    QPainter p(&image);
    QStringList all;
    for (int y = 0; y < image.height(); y += 1080)
        for (int x = 0; x < image.width(); x += 1920) {
            QStringList tile;
            p.drawImage(x, y, bench::busyScreen({1920, 1080}, &tile));
            all << tile;
        }
    // The tiles cut at the right and bottom edges hide some of their words;
    // those still count, so the figure is a lower bound.
    *words = all;
    return image;
}

void measureHuge()
{
    QStringList words;
    QImage image = hugeCapture(&words);
    // The engine is started before, so its start is not counted.
    TesseractTextReader::read(bench::textPanel(nullptr));
    const double before = statusMiB("VmRSS");
    resetPeak();
    QElapsedTimer timer;
    timer.start();
    const TesseractTextReader::Reading reading = TesseractTextReader::read(image);
    const double ms = timer.nsecsElapsed() / 1e6;
    std::printf("huge capture (%dx%d, %lld words drawn)\n", image.width(), image.height(),
                (long long)words.size());
    std::printf("  one read: %.0f ms, peak memory +%.0f MiB, %d words right\n", ms, statusMiB("VmHWM") - before,
                wordsRight(words, reading.text));
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    int repeat = 3;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i)
        if (args[i] == QLatin1String("--repeat"))
            repeat = std::max(1, args[i + 1].toInt());
    if (args.contains(QLatin1String("--huge-only"))) {
        measureHuge();
        return 0;
    }
    QStringList words;
    const QImage panel = bench::textPanel(&words);
    measure("text panel", panel, words, repeat, true);
    const QImage screen = bench::busyScreen({1920, 1080}, &words);
    measure("busy screen", screen, words, repeat, false);
    measureHuge();
    return 0;
}
