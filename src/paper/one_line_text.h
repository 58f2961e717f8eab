#pragma once

#include "paper/swatched_text.h"

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>

class QPainter;

namespace pindle {

// Plain text on one line within a width: line breaks and tabs read as
// spaces; when it is too wide it first shrinks (down to a minimum scale),
// then is cut with "…" at the end or in the middle. Never markup. Shaping
// is done once per text, font, width and options and cached, so a view that
// redraws every frame pays for it once. Copies share the shaped text.
class OneLineText
{
public:
    struct Options
    {
        qreal minimumScale = 1;              // 0.75: may shrink to three quarters
        Qt::TextElideMode elide = Qt::ElideRight;
        bool swatches = false;               // hex colour codes get their swatch

        friend bool operator==(const Options&, const Options&) = default;
    };

    OneLineText() = default;
    // Shaped (or found in the cache) for drawing within `width` points.
    static OneLineText shaped(const QString& text, const QFont& font, qreal width, const Options& options);
    static OneLineText shaped(const QString& text, const QFont& font, qreal width)
    {
        return shaped(text, font, width, Options{});
    }

    bool isEmpty() const { return !shared_; }
    // The drawn size in points, after shrinking.
    QSizeF size() const;
    // The scale the text is drawn at (minimum scale … 1).
    qreal scale() const;
    // The text as drawn, after cutting.
    QString shownText() const;
    bool isCut() const;

    // Draws with its top-left corner at `topLeft`.
    void draw(QPainter& painter, const QPointF& topLeft, const QColor& color) const;
    // Draws vertically centred in `rect`, placed by `alignment`'s horizontal
    // part (left, centre or right; right-to-left text keeps that placement).
    void draw(QPainter& painter, const QRectF& rect, Qt::Alignment alignment, const QColor& color) const;

    // The one-line form of `text`: every line break and tab a space.
    static QString flattened(const QString& text);
    // The width `text` needs at `font` on one line, unscaled and uncut.
    static qreal naturalWidth(const QString& text, const QFont& font);

private:
    struct Shared;
    std::shared_ptr<const Shared> shared_;
};

} // namespace pindle
