// Reading text on screen against the tesseract command on the same PNG:
// the first call (the engine starts), warm calls, and how many of the words
// shown each one reads right. Two pictures: a 1000 × 600 panel of 13–16
// pixel interface text, and a busy 1920 × 1080 screen.
//
// Run: build/bin/bench_text_recognition [--repeat N]   (needs tesseract-ocr)

#include "busy_screen.h"
#include "platform/tesseract_text_reader.h"

#include <QElapsedTimer>
#include <QGuiApplication>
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

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    int repeat = 3;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i)
        if (args[i] == QLatin1String("--repeat"))
            repeat = std::max(1, args[i + 1].toInt());
    QStringList words;
    const QImage panel = bench::textPanel(&words);
    measure("text panel", panel, words, repeat, true);
    const QImage screen = bench::busyScreen({1920, 1080}, &words);
    measure("busy screen", screen, words, repeat, false);
    return 0;
}
