/*
 * Turns text into a finished, drawable layout. swatchedText() adds place holders after colour
 * codes, layOut() widens those to the swatch's width and breaks the lines, and the PaperText
 * constructor searches for the longest cut that stays within the allowed lines. draw() then paints
 * the stored layout and puts the cached swatch pictures over the place holders. Swatch positions
 * are indexes into the text, so whatever shortens the text must also drop the swatches it cut off.
 */
#include "paper/swatched_text.h"

#include <QCache>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace pindle {

namespace {

constexpr qreal swatchSide = 9;

struct Laid
{
    std::shared_ptr<QTextLayout> layout;
    int lines = 0;
    qreal width = 0;
    qreal height = 0;
};

QString withLineSeparators(QString text)
{
    // The pair goes first; replaced one by one, its two characters would give two line breaks.
    text.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    text.replace(QLatin1Char('\r'), QChar::LineSeparator);
    return text;
}

Laid layOut(const QString& text, const QList<SwatchedText::Swatch>& swatches, const QFont& font, qreal width,
            int lineLimit)
{
    Laid laid;
    laid.layout = std::make_shared<QTextLayout>(withLineSeparators(text), font);
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    laid.layout->setTextOption(option);
    laid.layout->setCacheEnabled(true);
    if (!swatches.isEmpty()) {
        // Widen each place holder to the swatch's width.
        const qreal placeHolderWidth = QFontMetricsF(font).horizontalAdvance(SwatchedText::placeHolder);
        QTextCharFormat format;
        format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
        // Letter spacing is added to the character's own advance: a place holder 4 points wide
        // gets 5 more and takes up 9.
        format.setFontLetterSpacing(swatchSide - placeHolderWidth);
        QList<QTextLayout::FormatRange> ranges;
        for (const auto& swatch : swatches)
            if (swatch.position < text.size())
                ranges.append({int(swatch.position), 1, format});
        laid.layout->setFormats(ranges);
    }
    const qreal leading = QFontMetricsF(font).leading();
    laid.layout->beginLayout();
    qreal y = 0;
    while (true) {
        QTextLine line = laid.layout->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height() + leading;
        laid.width = qMax(laid.width, line.naturalTextWidth());
        ++laid.lines;
        // One line beyond the limit is enough to tell the caller that the text is too long, so the
        // rest is left unbroken. A limit of 0 or less means none.
        if (lineLimit > 0 && laid.lines > lineLimit)
            break;
    }
    laid.layout->endLayout();
    // Leading belongs between lines only: three lines of 20 with leading 2 bring y to 66, and the
    // height is 64.
    laid.height = y - (laid.lines ? leading : 0);
    return laid;
}

QList<SwatchedText::Swatch> swatchesBefore(const QList<SwatchedText::Swatch>& swatches, qsizetype end)
{
    QList<SwatchedText::Swatch> kept;
    for (const auto& s : swatches)
        if (s.position < end)
            kept.append(s);
    return kept;
}

} // namespace

SwatchedText swatchedText(const QString& text)
{
    const QList<HexColor::Match> matches = HexColor::matches(text);
    if (matches.isEmpty())
        return {text, {}};
    SwatchedText result;
    qsizetype cursor = 0;
    for (const HexColor::Match& match : matches) {
        const qsizetype end = match.location + match.length;
        // A match that overlaps the previous one or runs past the end gets no swatch; its
        // characters are still copied with the rest.
        if (match.location < cursor || end > text.size())
            continue;
        result.text += QStringView(text).mid(cursor, end - cursor);
        result.text += QLatin1Char(' ');
        // For a text starting with a seven-character code, the code takes indexes 0 to 6 and the
        // space 7, so the place holder lands at 8.
        result.swatches.append({result.text.size(), match.color});
        result.text += SwatchedText::placeHolder;
        cursor = end;
    }
    result.text += QStringView(text).mid(cursor);
    return result;
}

QImage swatchImage(const HexColor& color)
{
    static QCache<quint32, QImage> cache(64);
    const quint32 key = (quint32(color.red) << 24) | (quint32(color.green) << 16) | (quint32(color.blue) << 8)
                        | color.alpha;
    if (const QImage* cached = cache.object(key))
        return *cached;
    QImage image(18, 18, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(1, 1, 16, 16), 4, 4);
        painter.fillPath(path, QColor(color.red, color.green, color.blue, color.alpha));
        painter.strokePath(path, QPen(QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.7f), 1.5));
    }
    // Set after painting, so the coordinates above are pixels; 18 of them then count as 9 points.
    image.setDevicePixelRatio(2);
    // The cache owns this copy and may delete it on a later insert, which is why callers get an
    // image by value.
    cache.insert(key, new QImage(image));
    return image;
}

PaperText::PaperText(const QString& source, const QFont& font, qreal width, const Options& options)
{
    SwatchedText content = options.swatches ? swatchedText(source) : SwatchedText{source, {}};
    const int maxLines = qMax(1, options.maxLines);
    // Lines that fit the height as well as the count.
    const qreal lineHeight = QFontMetricsF(font).lineSpacing();
    // A height of 50 with lines of 20 allows two. Infinity is kept out of the conversion to int,
    // which could not hold it, and at least one line stays whatever the height.
    const int allowed =
        qMax(1, qMin(maxLines, std::isinf(options.maxHeight) ? maxLines : int(options.maxHeight / lineHeight)));

    Laid laid = layOut(content.text, content.swatches, font, width, allowed);
    if (laid.lines > allowed) {
        const QString ellipsis(QChar(0x2026));
        const QString& text = content.text;
        auto fits = [&](const QString& candidate) {
            return layOut(candidate, swatchesBefore(content.swatches, candidate.size()), font, width, allowed).lines
                   <= allowed;
        };
        QString best;
        if (options.elide == Qt::ElideMiddle) {
            // Keep as much of both ends as fits, cut in the middle.
            qsizetype low = 0, high = text.size();
            best = ellipsis;
            // Here low characters are known to fit, or none are kept, and more than high do not.
            // Rounding keep up makes each round narrow the range, even when the two differ by one.
            while (low < high) {
                const qsizetype keep = (low + high + 1) / 2;
                // The start gets the odd character: keeping 5 of abcdefghij gives abc…ij.
                const qsizetype head = (keep + 1) / 2;
                const QString candidate = text.left(head) + ellipsis + text.right(keep - head);
                if (fits(candidate)) {
                    low = keep;
                    best = candidate;
                } else {
                    high = keep - 1;
                }
            }
            content.swatches.clear(); // a cut code may not match its swatch any more
        } else {
            qsizetype low = 0, high = text.size();
            best = ellipsis;
            while (low < high) {
                const qsizetype keep = (low + high + 1) / 2;
                QString candidate = text.left(keep);
                // A no-break space counts as space too, so a cut right after a place holder
                // removes it and the space before it.
                while (!candidate.isEmpty() && candidate.back().isSpace())
                    candidate.chop(1);
                candidate += ellipsis;
                if (fits(candidate)) {
                    low = keep;
                    best = candidate;
                } else {
                    high = keep - 1;
                }
            }
            // The ellipsis is the last character; place holders before it survived the cut.
            content.swatches = swatchesBefore(content.swatches, best.size() - 1);
        }
        laid = layOut(best, content.swatches, font, width, allowed);
    }
    layout_ = laid.layout;
    swatches_ = content.swatches;
    size_ = QSizeF(laid.width, laid.height);
}

int PaperText::lineCount() const
{
    return layout_ ? layout_->lineCount() : 0;
}

QString PaperText::shownText() const
{
    if (!layout_)
        return {};
    QString text = layout_->text();
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

void PaperText::draw(QPainter& painter, const QPointF& topLeft, const QColor& color) const
{
    if (!layout_)
        return;
    painter.save();
    painter.setPen(color);
    layout_->draw(&painter, topLeft);
    for (const auto& swatch : swatches_) {
        const QTextLine line = layout_->lineForTextPosition(int(swatch.position));
        if (!line.isValid())
            continue;
        const qreal x = line.cursorToX(int(swatch.position));
        const qreal baseline = line.y() + line.ascent();
        // On the baseline, one point below it.
        const QRectF target(topLeft.x() + x, topLeft.y() + baseline + 1 - swatchSide, swatchSide, swatchSide);
        painter.drawImage(target, swatchImage(swatch.color));
    }
    painter.restore();
}

} // namespace pindle
