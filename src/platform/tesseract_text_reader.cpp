#include "platform/tesseract_text_reader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QFileInfo>
#include <QLocale>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>

#include <memory>

namespace pindle {

namespace {

// Interface text is 11–16 pixels high; the engine reads best at about
// twice that. Only small areas (a line or a paragraph) are enlarged: beyond
// this the time grows faster than what is gained, and a capture of large
// displays has to stay within memory and its deadline.
constexpr qint64 upscaleLimit = 300'000;

QThreadPool& readerPool()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool(QCoreApplication::instance());
        p->setMaxThreadCount(1);
        // An idle worker ends after this long, taking its engine with it.
        p->setExpiryTimeout(60'000);
        return p;
    }();
    return *pool;
}

struct Engine
{
    std::unique_ptr<tesseract::TessBaseAPI> api;
    bool failed = false;
};

tesseract::TessBaseAPI* engineForThisThread()
{
    thread_local Engine engine;
    if (engine.api || engine.failed)
        return engine.api.get();
    const QString folder = TesseractTextReader::dataFolder();
    if (folder.isEmpty()) {
        engine.failed = true;
        return nullptr;
    }
    const QString languages = TesseractTextReader::languages(
        folder, QLocale::languageToCode(QLocale::system().language(), QLocale::ISO639Part2));
    auto api = std::make_unique<tesseract::TessBaseAPI>();
    if (api->Init(QFile::encodeName(folder).constData(), languages.toLatin1().constData(),
                  tesseract::OEM_LSTM_ONLY)
        != 0) {
        engine.failed = true;
        return nullptr;
    }
    api->SetPageSegMode(tesseract::PSM_AUTO);
    api->SetVariable("debug_file", "/dev/null");
    engine.api = std::move(api);
    return engine.api.get();
}

} // namespace

QString TesseractTextReader::dataFolder()
{
    QStringList candidates;
    const QString prefix = qEnvironmentVariable("TESSDATA_PREFIX");
    if (!prefix.isEmpty())
        candidates << prefix << prefix + QStringLiteral("/tessdata");
    candidates << QStringLiteral("/usr/share/tesseract-ocr/5/tessdata")
               << QStringLiteral("/usr/share/tesseract-ocr/4.00/tessdata")
               << QStringLiteral("/usr/share/tessdata") << QStringLiteral("/usr/local/share/tessdata");
    for (const QString& folder : candidates) {
        if (QFileInfo::exists(folder + QStringLiteral("/eng.traineddata")))
            return QDir::cleanPath(folder);
    }
    return {};
}

QString TesseractTextReader::languages(const QString& dataFolder, const QString& localeLanguage)
{
    QString result = QStringLiteral("eng");
    const QString code = localeLanguage.toLower();
    static const QRegularExpression plain(QStringLiteral("^[a-z]{3}$"));
    if (code != QLatin1String("eng") && plain.match(code).hasMatch()
        && QFileInfo::exists(dataFolder + QLatin1Char('/') + code + QStringLiteral(".traineddata")))
        result += QLatin1Char('+') + code;
    return result;
}

TesseractTextReader::Reading TesseractTextReader::read(const QImage& image, std::chrono::milliseconds deadline)
{
    Reading reading;
    tesseract::TessBaseAPI* api = engineForThisThread();
    if (!api) {
        reading.engineUnavailable = true;
        return reading;
    }
    if (image.isNull())
        return reading;
    QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    const bool upscaled = qint64(gray.width()) * gray.height() <= upscaleLimit;
    if (upscaled)
        gray = gray.scaled(gray.size() * 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    api->SetImage(gray.constBits(), gray.width(), gray.height(), 1, int(gray.bytesPerLine()));
    // Screens say nothing of their resolution; interface text is 96 dpi or so.
    api->SetSourceResolution(upscaled ? 192 : 96);
    tesseract::ETEXT_DESC monitor;
    monitor.set_deadline_msecs(int(deadline.count()));
    api->Recognize(&monitor);
    std::unique_ptr<char[]> text(api->GetUTF8Text());
    api->Clear();
    if (!text)
        return reading;
    QStringList lines;
    const QStringList raw = QString::fromUtf8(text.get()).split(QLatin1Char('\n'));
    for (const QString& line : raw) {
        QString kept = line;
        while (!kept.isEmpty() && kept.back().isSpace())
            kept.chop(1);
        if (!kept.trimmed().isEmpty())
            lines << kept;
    }
    reading.text = lines.join(QLatin1Char('\n'));
    return reading;
}

void TesseractTextReader::readInBackground(const QImage& image, QObject* context, std::function<void(Reading)> done)
{
    QPointer<QObject> guard(context);
    readerPool().start([image, guard, done = std::move(done)]() mutable {
        Reading reading = read(image);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, done = std::move(done), reading = std::move(reading)]() mutable {
                if (guard)
                    done(std::move(reading));
            },
            Qt::QueuedConnection);
    });
}

} // namespace pindle
