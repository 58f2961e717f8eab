#include "paper/paper_fonts.h"

#include "platform/freed_memory.h"

#include <QFile>
#include <QFontDatabase>
#include <QResource>

namespace pindle::PaperFonts {

namespace {

QFont make(const QString& family, qreal size, QFont::Weight weight)
{
    ensureLoaded();
    QFont font(family);
    // The papers' metrics are logical pixels: whole sizes as pixel sizes; a
    // half size (12.5) as points at the 96 dots per inch of X11's default.
    if (qFuzzyCompare(size, qreal(qRound(size))))
        font.setPixelSize(qMax(1, qRound(size)));
    else
        font.setPointSizeF(size * 0.75);
    font.setWeight(weight);
    font.setStyleStrategy(QFont::PreferAntialias);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

} // namespace

bool ensureLoaded()
{
    static const bool loaded = [] {
        const char* files[] = {":/fonts/ComicNeue-Regular.otf", ":/fonts/ComicNeue-Bold.otf",
                               ":/fonts/Inter-Regular.otf", ":/fonts/Inter-SemiBold.otf", ":/fonts/Inter-Bold.otf",
                               ":/fonts/Quicksand-Medium.ttf", ":/fonts/Quicksand-Bold.ttf",
                               ":/fonts/CharisSIL-Bold.ttf"};
        bool all = true;
        for (const char* file : files) {
            // Stored uncompressed, a font is read where the program's image
            // holds it (only the pages its glyphs need come into memory)
            // rather than copied whole onto the heap.
            const QResource resource(QString::fromLatin1(file));
            QByteArray data;
            const bool inImage = resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression;
            if (inImage)
                data = QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()), qsizetype(resource.size()));
            else if (QFile font(QString::fromLatin1(file)); font.open(QIODevice::ReadOnly))
                data = font.readAll();
            all = !data.isEmpty() && QFontDatabase::addApplicationFontFromData(data) >= 0 && all;
            // Adding a font reads it through (every glyph's entry is
            // looked at): most of it would stay in memory though drawing
            // needs only the tables and glyphs it shows.
            if (inImage)
                returnReadOnlyPages(resource.data(), size_t(resource.size()));
        }
        return all;
    }();
    return loaded;
}

QFont handwriting(qreal size, QFont::Weight weight)
{
    return make(handwritingFamily, size, weight);
}

QFont interface(qreal size, QFont::Weight weight)
{
    return make(interfaceFamily, size, weight);
}

QFont rounded(qreal size, QFont::Weight weight)
{
    return make(roundedFamily, size, weight >= QFont::DemiBold ? QFont::Bold : QFont::Medium);
}

QFont serif(qreal size)
{
    return make(serifFamily, size, QFont::Bold);
}

} // namespace pindle::PaperFonts
