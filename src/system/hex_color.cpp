/*
 * Finds hex colour codes in text, converts them to bytes and writes colours back as text.
 * matches() lets pattern() locate candidates by their surroundings and hands each to parse(),
 * which judges the string alone and can also be called directly.
 */
#include "system/hex_color.h"

#include "system/regular_expression.h"

#include <algorithm>
#include <cmath>

namespace pindle {

const QRegularExpression& HexColor::pattern()
{
    // Built on the first call and shared afterwards. The lookahead stops a longer run from
    // matching in part: "#1234567" fails at 8 digits, and at 6, 4 and 3 another digit follows, so
    // nothing is found.
    static const QRegularExpression expression = *makeRegularExpression(
        QStringLiteral(R"((?<![\w/&#])#(?:[0-9a-fA-F]{8}|[0-9a-fA-F]{6}|[0-9a-fA-F]{3,4})(?![\w#]))"));
    return expression;
}

std::optional<HexColor> HexColor::parse(const QString& text)
{
    if (!text.startsWith(QLatin1Char('#')))
        return std::nullopt;
    QList<quint8> digits;
    for (qsizetype i = 1; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        // Explicit ranges keep out digits of other scripts, which QChar::isDigit() would accept.
        if (c >= u'0' && c <= u'9')
            digits.append(static_cast<quint8>(c - u'0'));
        else if (c >= u'a' && c <= u'f')
            digits.append(static_cast<quint8>(c - u'a' + 10));
        else if (c >= u'A' && c <= u'F')
            digits.append(static_cast<quint8>(c - u'A' + 10));
        else
            return std::nullopt;
    }

    QList<quint8> bytes;
    switch (digits.size()) {
    case 3:
    case 4:
        for (const quint8 d : digits)
            bytes.append(static_cast<quint8>(d * 17));
        break;
    case 6:
    case 8:
        for (qsizetype i = 0; i < digits.size(); i += 2)
            bytes.append(static_cast<quint8>(digits[i] * 16 + digits[i + 1]));
        break;
    default:
        return std::nullopt;
    }
    // Three or four bytes are present here, and a fourth is the alpha, so "#11223344" has alpha
    // 68.
    return HexColor{bytes[0], bytes[1], bytes[2], bytes.size() == 4 ? bytes[3] : quint8(255)};
}

QList<HexColor::Match> HexColor::matches(const QString& text)
{
    QList<Match> result;
    auto it = pattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        if (const auto color = parse(match.captured()))
            result.append(Match{match.capturedStart(), match.capturedLength(), *color});
    }
    return result;
}

std::optional<HexColor> HexColor::fromColor(const QColor& color)
{
    if (!color.isValid())
        return std::nullopt;
    // The extended form keeps components below 0 or above 1, which channel() then clamps. The
    // colour's own alpha is dropped.
    const QColor rgb = color.toExtendedRgb();
    // 0 or less is 0; otherwise the component (at most 1) times 255,
    // rounded half away from zero, so 0.5 gives 128.
    const auto channel = [](float component) {
        return component <= 0 ? quint8(0) : quint8(std::lround(std::min(component, 1.0f) * 255.0f));
    };
    return HexColor{channel(rgb.redF()), channel(rgb.greenF()), channel(rgb.blueF()), 255};
}

QString HexColor::rgbText() const
{
    // Width 2 with a zero fill keeps each channel at two digits, so 10 becomes "0A".
    return QStringLiteral("#%1%2%3")
        .arg(red, 2, 16, QLatin1Char('0'))
        .arg(green, 2, 16, QLatin1Char('0'))
        .arg(blue, 2, 16, QLatin1Char('0'))
        .toUpper();
}

} // namespace pindle
