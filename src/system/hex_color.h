#pragma once

#include <QColor>
#include <QList>
#include <QRegularExpression>
#include <QString>

#include <optional>

namespace pindle {

// A CSS-style hex colour code found in text (#1E90FF, #abc, #11223344).
struct HexColor
{
    quint8 red = 0;
    quint8 green = 0;
    quint8 blue = 0;
    quint8 alpha = 255; // 255 is opaque

    friend bool operator==(const HexColor&, const HexColor&) = default;

    struct Match;

    // "#" and 8, 6, 4 or 3 hex digits, longest first; not after a word
    // character of any script, "/", "&" or "#" (so URLs, HTML entities and
    // "##" are left alone), and not before a word character or "#".
    static const QRegularExpression& pattern();

    // "#" followed by exactly 3, 4, 6 or 8 ASCII hex digits; the short forms
    // double each digit; without a fourth component alpha is 255.
    static std::optional<HexColor> parse(const QString& text);

    // Every code in the text, in order.
    static QList<Match> matches(const QString& text);

    // A colour as sRGB, always opaque; components outside 0…1 (extended
    // range) are clamped. None for an invalid colour.
    static std::optional<HexColor> fromColor(const QColor& color);
    // "#RRGGBB" in upper case; alpha is not written.
    QString rgbText() const;
};

struct HexColor::Match
{
    // Where the code sits in the searched text, in UTF-16 units (QString
    // indices).
    qsizetype location = 0;
    qsizetype length = 0;
    HexColor color;

    friend bool operator==(const Match&, const Match&) = default;
};

} // namespace pindle
