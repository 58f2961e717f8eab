#include "platform/tesseract_text_reader.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QFileInfo>
#include <QLocale>
#include <QScopeGuard>
#include <QThreadPool>

#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace pindle {

namespace {

// Interface text is 11–16 pixels high; the engine reads best at about
// twice that. Only small areas (a line or a paragraph) are enlarged: beyond
// this the time grows faster than what is gained, and a capture of large
// displays has to stay within memory and its deadline.
constexpr qint64 upscaleLimit = 300'000;

// The engine looks at its deadline only between lines, and putting the text
// together takes a moment after it stops: it stops this long before the
// deadline so that what it read arrives in time.
constexpr std::chrono::milliseconds handBackTime{1'000};

std::atomic_int readsUnderWay{0};

QThreadPool& readerPool()
{
    static QThreadPool* pool = [] {
        // Never destroyed, so quitting does not wait for a read: finding the
        // lines of a big picture cannot be stopped, and the process ends
        // without tearing the engine down under it (readsUnderWay).
        auto* p = new QThreadPool;
        // The recognizer runs one read at a time; more workers start only
        // beside reads it gave up on that are still finding their lines.
        p->setMaxThreadCount(4);
        // An idle worker ends after this long, taking its engine with it.
        p->setExpiryTimeout(60'000);
        return p;
    }();
    return *pool;
}

bool stopRequested(void* stop, int /*words*/)
{
    return static_cast<const std::atomic_bool*>(stop)->load();
}

// What the engine reads: gray, scaled within the budget, or doubled when
// small.
QImage engineImage(const QImage& image, bool* upscaled)
{
    QImage scaled = image;
    const qint64 pixels = qint64(image.width()) * image.height();
    *upscaled = pixels <= upscaleLimit;
    if (*upscaled) {
        scaled = image.scaled(image.size() * 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    } else if (pixels > TesseractTextReader::pixelBudget) {
        const double factor = std::sqrt(double(TesseractTextReader::pixelBudget) / double(pixels));
        const QSize size(std::max(1, int(image.width() * factor)), std::max(1, int(image.height() * factor)));
        scaled = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    // Scaling the colour picture first is several times faster than
    // scaling a gray one.
    return scaled.convertToFormat(QImage::Format_Grayscale8);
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

TesseractTextReader::Reading TesseractTextReader::read(const QImage& image, std::chrono::milliseconds deadline,
                                                      const std::atomic_bool* stop)
{
    const auto stopAt = std::chrono::steady_clock::now() + deadline - handBackTime;
    readsUnderWay.fetch_add(1);
    const auto counted = qScopeGuard([] { readsUnderWay.fetch_sub(1); });
    const auto stopped = [stop] { return stop && stop->load(); };
    Reading reading;
    tesseract::TessBaseAPI* api = engineForThisThread();
    if (!api) {
        reading.engineUnavailable = true;
        return reading;
    }
    if (image.isNull() || stopped())
        return reading;
    bool upscaled = false;
    const QImage gray = engineImage(image, &upscaled);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(stopAt - std::chrono::steady_clock::now());
    // Scaling a big picture takes a while; the engine is not started for a
    // read given up on meanwhile.
    if (left.count() <= 0 || stopped())
        return reading;
    api->SetImage(gray.constBits(), gray.width(), gray.height(), 1, int(gray.bytesPerLine()));
    // Screens say nothing of their resolution; interface text is 96 dpi or so.
    api->SetSourceResolution(upscaled ? 192 : 96);
    tesseract::ETEXT_DESC monitor;
    monitor.set_deadline_msecs(int(left.count()));
    if (stop) {
        monitor.cancel = &stopRequested;
        monitor.cancel_this = const_cast<std::atomic_bool*>(stop);
    }
    api->Recognize(&monitor);
    // Given up on while the engine looked for its lines, where it cannot be
    // stopped: the text would be dropped anyway, and putting it together
    // takes another moment.
    if (stopped()) {
        api->Clear();
        return reading;
    }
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

bool TesseractTextReader::readingNow()
{
    return readsUnderWay.load() > 0;
}

BackgroundWork::Runner TesseractTextReader::workers()
{
    return [](std::function<void()> job) { readerPool().start(std::move(job)); };
}

} // namespace pindle
