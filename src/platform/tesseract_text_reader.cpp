#include "platform/tesseract_text_reader.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QFileInfo>
#include <QList>
#include <QLocale>
#include <QRect>
#include <QScopeGuard>
#include <QThreadPool>

#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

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
    api->SetVariable("debug_file", "/dev/null");
    engine.api = std::move(api);
    return engine.api.get();
}

// One picture handed to the engine, with the time it has.
struct Page
{
    tesseract::TessBaseAPI* api;
    const QImage& gray;
    int dpi;
    std::chrono::steady_clock::time_point stopAt;
    const std::atomic_bool* stop;
};

// What one way of finding the lines read.
struct Pass
{
    QString text;
    // Letters read, each weighed by how sure the engine is of its word:
    // more of the picture read, and read surely, scores higher.
    double score = 0;
    // The lines found sit beside lines of other blocks on the same rows.
    bool rowsSplit = false;
    // The read was given up on: nothing was read and nothing more should be.
    bool stopped = false;
};

struct LineBox
{
    QRect box;
    int block = 0;
};

QString tidyLines(const char* text)
{
    QStringList lines;
    const QStringList raw = QString::fromUtf8(text).split(QLatin1Char('\n'));
    for (const QString& line : raw) {
        QString kept = line;
        while (!kept.isEmpty() && kept.back().isSpace())
            kept.chop(1);
        if (!kept.trimmed().isEmpty())
            lines << kept;
    }
    return lines.join(QLatin1Char('\n'));
}

double confidentLetters(tesseract::TessBaseAPI* api)
{
    std::unique_ptr<tesseract::ResultIterator> it(api->GetIterator());
    double score = 0;
    if (!it)
        return score;
    do {
        std::unique_ptr<char[]> word(it->GetUTF8Text(tesseract::RIL_WORD));
        if (!word)
            continue;
        const QString text = QString::fromUtf8(word.get());
        const auto letters = std::count_if(text.cbegin(), text.cend(), [](QChar c) { return c.isLetterOrNumber(); });
        score += letters * std::max(0.0f, it->Confidence(tesseract::RIL_WORD)) / 100.0;
    } while (it->Next(tesseract::RIL_WORD));
    return score;
}

QList<LineBox> lineBoxes(tesseract::TessBaseAPI* api)
{
    QList<LineBox> lines;
    std::unique_ptr<tesseract::ResultIterator> it(api->GetIterator());
    if (!it)
        return lines;
    int block = -1;
    do {
        if (it->IsAtBeginningOf(tesseract::RIL_BLOCK))
            ++block;
        int left = 0, top = 0, right = 0, bottom = 0;
        if (it->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom))
            lines.append({QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)), std::max(0, block)});
    } while (it->Next(tesseract::RIL_TEXTLINE));
    return lines;
}

bool sameRow(const QRect& a, const QRect& b)
{
    const int overlap = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top());
    return overlap * 2 >= std::min(a.height(), b.height()) && (a.right() < b.left() || b.right() < a.left());
}

// The layout cuts rows of evenly spaced text (a terminal, a listing, a
// table) into columns of blocks, and reads them column by column. Such a row
// runs through three blocks or more; two blocks side by side are more often
// columns of their own (windows beside each other, prose in two columns).
bool rowsCutIntoColumns(const QList<LineBox>& lines)
{
    int cut = 0;
    for (const LineBox& line : lines) {
        QList<int> blocks{line.block};
        for (const LineBox& other : lines)
            if (!blocks.contains(other.block) && sameRow(line.box, other.box))
                blocks.append(other.block);
        if (blocks.size() >= 3)
            ++cut;
    }
    return cut >= 4 && cut * 4 >= lines.size();
}

Pass recognise(const Page& page, tesseract::PageSegMode mode)
{
    Pass pass;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(page.stopAt - std::chrono::steady_clock::now());
    if (left.count() <= 0 || (page.stop && page.stop->load()))
        return pass;
    tesseract::TessBaseAPI* api = page.api;
    api->SetPageSegMode(mode);
    api->SetImage(page.gray.constBits(), page.gray.width(), page.gray.height(), 1, int(page.gray.bytesPerLine()));
    api->SetSourceResolution(page.dpi);
    tesseract::ETEXT_DESC monitor;
    monitor.set_deadline_msecs(int(left.count()));
    if (page.stop) {
        monitor.cancel = &stopRequested;
        monitor.cancel_this = const_cast<std::atomic_bool*>(page.stop);
    }
    api->Recognize(&monitor);
    // Given up on while the engine looked for its lines, where it cannot be
    // stopped: the text would be dropped anyway, and putting it together
    // takes another moment.
    if (page.stop && page.stop->load()) {
        api->Clear();
        pass.stopped = true;
        return pass;
    }
    std::unique_ptr<char[]> text(api->GetUTF8Text());
    if (text)
        pass.text = tidyLines(text.get());
    pass.score = confidentLetters(api);
    if (mode == tesseract::PSM_AUTO)
        pass.rowsSplit = rowsCutIntoColumns(lineBoxes(api));
    api->Clear();
    return pass;
}

// The page's own layout reads prose and ruled tables well, but cuts evenly
// spaced rows (a terminal, a listing) into columns and reads them column by
// column, or drops them. Only then is the picture read again as one column
// of rows, and the reading that is fuller and surer is kept.
QString readRows(const Page& page)
{
    const Pass layout = recognise(page, tesseract::PSM_AUTO);
    if (layout.stopped || !layout.rowsSplit)
        return layout.text;
    const Pass rows = recognise(page, tesseract::PSM_SINGLE_COLUMN);
    // Rows are what a screen is read for: they are kept unless clearly
    // less sure, as where a side bar runs into the rows beside it.
    return rows.score * 10 >= layout.score * 9 ? rows.text : layout.text;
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
    // Scaling a big picture takes a while; the engine is not started for a
    // read given up on meanwhile.
    if (stopped())
        return reading;
    // Screens say nothing of their resolution; interface text is 96 dpi or so.
    const Page page{api, gray, upscaled ? 192 : 96, stopAt, stop};
    reading.text = readRows(page);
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
