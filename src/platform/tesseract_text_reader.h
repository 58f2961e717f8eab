#pragma once

#include "platform/background_work.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>

namespace pindle {

// Reads the text in a picture with Tesseract. Each worker thread makes its
// engine on first use and keeps it while it has work; the thread, and its
// engine, go after a while without any. Languages: English, plus the
// locale's language when its data is installed.
class TesseractTextReader
{
public:
    struct Reading
    {
        QString text; // lines joined by line feeds; empty when none was found
        bool engineUnavailable = false;
    };

    // Where the language data is, or empty when English is not installed.
    static QString dataFolder();
    // The language string handed to the engine ("eng", "eng+deu").
    static QString languages(const QString& dataFolder, const QString& localeLanguage);

    static constexpr std::chrono::milliseconds defaultDeadline{20'000};
    // Pictures larger than this are read scaled down to it: finding the
    // lines grows faster than the picture, and is the one step the engine
    // cannot be stopped in (about 3 s at 3840 × 2160, 23 s at 8000 × 6000).
    static constexpr qint64 pixelBudget = 3840 * 2160;

    // On the calling thread. The whole read, from the call on, keeps the
    // deadline: it gives what it has a little before. It also gives up
    // with what it has soon after `stop` turns true.
    static Reading read(const QImage& image, std::chrono::milliseconds deadline = defaultDeadline,
                        const std::atomic_bool* stop = nullptr);

    // Whether a read runs on some thread now, asked to stop or not. A read
    // still finding its lines cannot be stopped; the process then ends
    // without tearing down what the engine uses under it.
    static bool readingNow();

    // The workers that reads run on: one keeps its engine between reads;
    // another starts beside it only while a read given up on still runs.
    static BackgroundWork::Runner workers();
};

} // namespace pindle
