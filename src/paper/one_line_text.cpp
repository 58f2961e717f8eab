#include "paper/one_line_text.h"

#include <QCache>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace pindle {

struct OneLineText::Shared
{
    PaperText text;
    qreal scale = 1;
    bool cut = false;
};

namespace {

// A line never shows more than a few hundred characters; beyond this much
// the middle (or the end) is cut before shaping, so a 10,000-character line
// costs no more than a short one.
constexpr qsizetype longest = 1200;
// Room enough for any one line of that length.
constexpr qreal unbounded = 1e6;

QString shortened(const QString& text, Qt::TextElideMode elide)
{
    if (text.size() <= longest)
        return text;
    const QString ellipsis(QChar(0x2026));
    if (elide == Qt::ElideMiddle)
        return text.left(longest / 2) + ellipsis + text.right(longest / 2);
    if (elide == Qt::ElideLeft)
        return ellipsis + text.right(longest);
    return text.left(longest) + ellipsis;
}

QString cacheKey(const QString& text, const QFont& font, qreal width, const OneLineText::Options& options)
{
    return font.key() + QLatin1Char('|') + QString::number(width, 'f', 2) + QLatin1Char('|')
           + QString::number(options.minimumScale, 'f', 3) + QLatin1Char('|') + QString::number(int(options.elide))
           + (options.swatches ? QLatin1Char('s') : QLatin1Char('-')) + text;
}

} // namespace

QString OneLineText::flattened(const QString& text)
{
    QString flat = text;
    flat.replace(QLatin1String("\r\n"), QLatin1String(" "));
    for (QChar& c : flat)
        if (c == u'\n' || c == u'\r' || c == u'\t' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator
            || c == u'\v' || c == u'\f')
            c = u' ';
    return flat;
}

qreal OneLineText::naturalWidth(const QString& text, const QFont& font)
{
    // Rows measure their texts on every layout; keep what was measured.
    static QCache<QString, qreal> widths(1000);
    const QString flat = shortened(flattened(text), Qt::ElideRight);
    const QString key = font.key() + QLatin1Char('|') + flat;
    if (const qreal* known = widths.object(key))
        return *known;
    PaperText::Options laid;
    laid.maxLines = 1;
    const qreal width = PaperText(flat, font, unbounded, laid).size().width();
    widths.insert(key, new qreal(width));
    return width;
}

OneLineText OneLineText::shaped(const QString& source, const QFont& font, qreal width, const Options& options)
{
    OneLineText result;
    if (source.isEmpty() || !std::isfinite(width) || width <= 0)
        return result;
    static QCache<QString, std::shared_ptr<const Shared>> cache(600);
    const QString text = shortened(flattened(source), options.elide);
    const QString key = cacheKey(text, font, width, options);
    if (auto* found = cache.object(key)) {
        result.shared_ = *found;
        return result;
    }
    auto shared = std::make_shared<Shared>();
    const qreal minimum = std::clamp(std::isfinite(options.minimumScale) ? options.minimumScale : 1.0, 0.1, 1.0);
    // Measured as it will be laid out (swatches included), so what fits by
    // this measure is never cut.
    PaperText::Options laid;
    laid.maxLines = 1;
    laid.elide = options.elide;
    laid.swatches = options.swatches;
    const qreal natural = PaperText(text, font, unbounded, laid).size().width();
    qreal scale = 1;
    if (natural > width)
        scale = std::max(minimum, width / natural);
    // Laid out at the unscaled font in the room the scale leaves, then drawn
    // scaled, so the shrunk text keeps the font's own shapes and spacing.
    // The extra hundredth of a point keeps rounding from breaking a line
    // that fits exactly.
    shared->text = PaperText(text, font, width / scale + 0.01, laid);
    shared->scale = scale;
    shared->cut = shared->text.shownText() != (options.swatches ? swatchedText(text).text : text);
    result.shared_ = shared;
    cache.insert(key, new std::shared_ptr<const Shared>(result.shared_));
    return result;
}

QSizeF OneLineText::size() const
{
    return shared_ ? shared_->text.size() * shared_->scale : QSizeF();
}

qreal OneLineText::scale() const
{
    return shared_ ? shared_->scale : 1;
}

QString OneLineText::shownText() const
{
    return shared_ ? shared_->text.shownText() : QString();
}

bool OneLineText::isCut() const
{
    return shared_ && shared_->cut;
}

void OneLineText::draw(QPainter& painter, const QPointF& topLeft, const QColor& color) const
{
    if (!shared_)
        return;
    if (shared_->scale == 1) {
        shared_->text.draw(painter, topLeft, color);
        return;
    }
    painter.save();
    painter.translate(topLeft);
    painter.scale(shared_->scale, shared_->scale);
    shared_->text.draw(painter, QPointF(0, 0), color);
    painter.restore();
}

void OneLineText::draw(QPainter& painter, const QRectF& rect, Qt::Alignment alignment, const QColor& color) const
{
    if (!shared_)
        return;
    const QSizeF drawn = size();
    qreal x = rect.left();
    if (alignment & Qt::AlignHCenter)
        x += (rect.width() - drawn.width()) / 2;
    else if (alignment & Qt::AlignRight)
        x += rect.width() - drawn.width();
    draw(painter, QPointF(x, rect.top() + (rect.height() - drawn.height()) / 2), color);
}

} // namespace pindle
