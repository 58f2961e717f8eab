#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

class QObject;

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

    // On the calling thread. Stops at the deadline with what it has.
    static Reading read(const QImage& image, std::chrono::milliseconds deadline = std::chrono::seconds(20));

    // On a worker; `done` runs on the main thread unless `context` is gone.
    static void readInBackground(const QImage& image, QObject* context, std::function<void(Reading)> done);
};

} // namespace pindle
