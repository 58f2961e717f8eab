// Reading text on screen against the tesseract command on the same PNG:
// the first call (the engine starts), warm calls, and how many of the words
// shown each one reads right. Two pictures: a 1000 × 600 panel of 13–16
// pixel interface text, and a busy 1920 × 1080 screen. Then one read of a
// huge 8000 × 6000 capture (busy screens side by side): how long the whole
// read takes against its deadline, and the peak memory it adds.
// With --screens: the screen pictures kept in bench/screen_text/ (a terminal,
// a long listing, a ruled table, prose, a dense screen), each against the
// text it shows: the words read right, how many of them come in the order
// shown (rows kept whole and in order), and the time.
//
// Run: build/bin/bench_text_recognition [--repeat N] [--huge-only | --screens]
// (needs tesseract-ocr)

#include "busy_screen.h"
#include "platform/tesseract_text_reader.h"

#include <QDir>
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

QStringList wordsOf(const QString& text)
{
    return text.toLower().split(QRegularExpression(QStringLiteral("[^a-z0-9]+")), Qt::SkipEmptyParts);
}

int wordsRight(const QStringList& shown, const QString& read)
{
    QStringList found = wordsOf(read);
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

// The longest run of the words shown that the reading holds in the same
// order: a page read column by column keeps few of them.
int wordsInOrder(const QStringList& shown, const QStringList& read)
{
    std::vector<int> previous(size_t(read.size()) + 1, 0), current(previous.size(), 0);
    for (const QString& word : shown) {
        for (qsizetype j = 1; j <= read.size(); ++j)
            current[size_t(j)] = word == read.at(j - 1) ? previous[size_t(j - 1)] + 1
                                                         : std::max(previous[size_t(j)], current[size_t(j - 1)]);
        std::swap(previous, current);
    }
    return previous.back();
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

struct Timed
{
    QString text;
    double ms = 0;
};

Timed commandReading(const QString& file)
{
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.start(QStringLiteral("tesseract"), {file, QStringLiteral("-")});
    process.waitForFinished(120000);
    return {QString::fromUtf8(process.readAllStandardOutput()), timer.nsecsElapsed() / 1e6};
}

Timed ourReading(const QImage& image)
{
    QElapsedTimer timer;
    timer.start();
    const QString text = TesseractTextReader::read(image).text;
    return {text, timer.nsecsElapsed() / 1e6};
}

void printReading(const char* who, const QStringList& shown, const Timed& reading, double ms)
{
    const QStringList read = wordsOf(reading.text);
    std::printf("  %-18s %6.0f ms, %4lld lines, %4d words right, %4d in order\n", who, ms,
                (long long)reading.text.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(),
                wordsRight(shown, reading.text), wordsInOrder(shown, read));
}

void measureScreens(int repeat)
{
    const QDir folder(QStringLiteral(SCREEN_TEXT_DIR));
    // The engine is started before, so its start is not counted.
    TesseractTextReader::read(bench::textPanel(nullptr));
    for (const QString& name : folder.entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name)) {
        const QString file = folder.filePath(name);
        QFile expected(file.chopped(4) + QStringLiteral(".txt"));
        if (!expected.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(expected.readAll());
        const QStringList shown = wordsOf(text);
        const QImage image(file);
        std::vector<double> cliTimes, ourTimes;
        Timed cli, ours;
        for (int i = 0; i < repeat; ++i) {
            cli = commandReading(file);
            cliTimes.push_back(cli.ms);
            ours = ourReading(image);
            ourTimes.push_back(ours.ms);
        }
        std::printf("%s (%dx%d, %lld lines, %lld words)\n", qPrintable(name), image.width(), image.height(),
                    (long long)text.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), (long long)shown.size());
        printReading("tesseract command:", shown, cli, median(cliTimes));
        printReading("ours:", shown, ours, median(ourTimes));
    }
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
    if (args.contains(QLatin1String("--screens"))) {
        measureScreens(repeat);
        return 0;
    }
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
