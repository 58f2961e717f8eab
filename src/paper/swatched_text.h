#pragma once

#include "system/hex_color.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QString>

#include <limits>
#include <memory>

class QPainter;
class QTextLayout;

namespace pindle {

// A read-only text with a small colour swatch after every hex colour code:
// "#FF8800" is shown as "#FF8800", a space and an orange swatch. The text is
// shown as plain text, never interpreted as markup.
struct SwatchedText
{
    struct Swatch
    {
        qsizetype position; // of the swatch's place holder in `text`
        HexColor color;
        friend bool operator==(const Swatch&, const Swatch&) = default;
    };

    // The text as shown: after each code a space and one place holder
    // character (a no-break space) that the swatch is drawn over.
    QString text;
    QList<Swatch> swatches;

    static constexpr QChar placeHolder = QChar(0x00A0);
};

// Every code the hex colour pattern finds and parses gets a swatch; text
// without codes comes back unchanged.
SwatchedText swatchedText(const QString& text);

// The swatch picture: 18 × 18 pixels, shown at 9 × 9 points: a rounded
// square in the code's colour (its alpha too) with a grey outline, so a
// transparent colour still shows.
QImage swatchImage(const HexColor& color);

// Plain text laid out for a paper within a width and a number of lines, cut
// with "…" at the end or in the middle when it does not fit, optionally with
// hex colour swatches. Line breaks in the text are kept. Copies share the
// layout.
class PaperText
{
public:
    struct Options
    {
        int maxLines = 1;
        Qt::TextElideMode elide = Qt::ElideRight;
        bool swatches = false;
        qreal maxHeight = std::numeric_limits<qreal>::infinity(); // fewer lines when they don't fit
    };

    PaperText() = default;
    PaperText(const QString& text, const QFont& font, qreal width, const Options& options);

    bool isEmpty() const { return !layout_; }
    QSizeF size() const { return size_; }
    int lineCount() const;
    // The text as laid out, after cutting (for tests and screen readers).
    QString shownText() const;
    // Draws with the top-left corner at `topLeft`.
    void draw(QPainter& painter, const QPointF& topLeft, const QColor& color) const;

private:
    std::shared_ptr<QTextLayout> layout_;
    QList<SwatchedText::Swatch> swatches_;
    QSizeF size_;
};

} // namespace pindle
