#include "annotation/model/annotation_text.h"

#include "paper/paper_fonts.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QTextLayout>
#include <QTextOption>

#include <cmath>
#include <array>
#include <limits>

namespace pindle {

namespace {

// A device of exactly 72 dots per inch, so that one point of a font is one
// image pixel whatever the screen's resolution.
class PixelDevice final : public QPaintDevice
{
public:
    QPaintEngine* paintEngine() const override { return nullptr; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 72;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        case PdmDepth:
            return 32;
        default:
            return 1000;
        }
    }
};

PixelDevice& pixelDevice()
{
    static PixelDevice device;
    return device;
}

// Qt's line breaking looks for a word boundary before breaking anywhere, and
// in one very long word (a pasted token, a hash, a log line without spaces)
// it looks again for every line: a 100,000-character word takes seconds.
// Long words get an invisible break opportunity every few characters, so
// each search is short; they still break anywhere, as before.
QString withBreaksInLongWords(const QString& text)
{
    constexpr int longWord = 32;
    QString result;
    int run = 0;
    bool changed = false;
    for (const QChar c : text) {
        if (c.isSpace()) {
            run = 0;
        } else if (++run > longWord) {
            result += QChar(0x200B);
            run = 1;
            changed = true;
        }
        result += c;
    }
    return changed ? result : text;
}

} // namespace

bool hasLongWord(const QString& text)
{
    int run = 0;
    for (const QChar c : text) {
        run = c.isSpace() ? 0 : run + 1;
        if (run > 32)
            return true;
    }
    return false;
}

QFont annotationFont(double fontSize)
{
    PaperFonts::ensureLoaded();
    QFont font(PaperFonts::interfaceFamily);
    font.setPointSizeF(std::max(1.0, fontSize));
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferAntialias);
    font.setKerning(true);
    return QFont(font, &pixelDevice());
}

std::unique_ptr<QTextLayout> annotationTextLayout(const QString& text, std::optional<double> lineWidth, double fontSize)
{
    QString laidOut = lineWidth ? withBreaksInLongWords(text) : text;
    laidOut.replace(QLatin1Char('\n'), QChar::LineSeparator);
    auto layout = std::make_unique<QTextLayout>(laidOut, annotationFont(fontSize), &pixelDevice());
    QTextOption option;
    option.setUseDesignMetrics(true);
    option.setWrapMode(lineWidth ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    double y = 0;
    const double width = lineWidth ? std::max(1.0, *lineWidth) : std::numeric_limits<double>::max() / 4;
    while (true) {
        QTextLine line = layout->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout->endLayout();
    return layout;
}

const QTextLayout& cachedAnnotationTextLayout(const QString& text, std::optional<double> lineWidth, double fontSize)
{
    struct Entry
    {
        QString text;
        double lineWidth = -1;
        double fontSize = 0;
        std::shared_ptr<QTextLayout> layout;
    };
    // One per thread: the editor draws large areas in bands side by side.
    static thread_local std::array<Entry, 64> cache;
    static thread_local std::size_t next = 0;
    const double width = lineWidth.value_or(-1);
    for (const Entry& entry : cache) {
        if (entry.layout && entry.lineWidth == width && entry.fontSize == fontSize && entry.text == text)
            return *entry.layout;
    }
    Entry& slot = cache[next];
    next = (next + 1) % cache.size();
    slot = Entry{text, width, fontSize, annotationTextLayout(text, lineWidth, fontSize)};
    return *slot.layout;
}

QSizeF annotationLayoutSize(const QTextLayout& layout)
{
    double width = 0, height = 0;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        width = std::max(width, line.naturalTextWidth());
        height = std::max(height, line.y() + line.height());
    }
    return QSizeF(width, height);
}

} // namespace pindle
