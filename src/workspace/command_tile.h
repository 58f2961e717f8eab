#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

#include <optional>

class QPainter;

namespace pindle {

// One command drawn as a tile: its symbol (or a short text glyph in its
// place) on a band, its name under it and, when asked, its shortcut in small
// type below. The same tile is drawn on the command paper and in the notch's
// commands tab, with a look for each. It keeps no state and handles no
// clicks: the button around it gives it its width and its ink.
struct CommandTile
{
    enum class Surface { paper, notch };

    QString symbol;
    std::optional<QString> glyph; // shown instead of the symbol
    QString label;
    std::optional<QString> shortcut;
    bool showsShortcut = false; // without a shortcut the line stays, blank
    bool isOn = false;
    Surface surface = Surface::paper;

    // Where the parts go for a tile `width` wide, from y = 0 down.
    struct Layout
    {
        QRectF iconBand;                // the band the icon is centred in
        QRectF icon;                    // the icon with its padding, 22 high
        std::optional<QRectF> onMarker; // the highlight behind an "on" icon, on paper
        QRectF label;
        std::optional<QRectF> shortcut;
        qreal height = 0;
    };
    Layout layout(qreal width) const;

    // Draws the tile at the top of `rect`, centred across it, in `ink`.
    void paint(QPainter& painter, const QRectF& rect, const QColor& ink) const;

    // The fonts of the parts at their full size.
    QFont glyphFont() const;
    qreal symbolSize() const;
    QFont labelFont() const;
    QFont shortcutFont() const;

    // `font` shrunk as far as 75 % so that `text` fits `width` on one line
    // (it is cut with an ellipsis if it still does not).
    static QFont fitted(const QString& text, const QFont& font, qreal width);
};

} // namespace pindle
