#include "commands/search_folding.h"

namespace pindle {

namespace {

bool isWidthVariant(char32_t c)
{
    // Halfwidth and Fullwidth Forms, and the ideographic space.
    return (c >= 0xFF00 && c <= 0xFFEF) || c == 0x3000;
}

} // namespace

QString foldForSearch(const QString& text)
{
    // Split base letters from their accents, then drop the accents.
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString stripped;
    stripped.reserve(decomposed.size());
    for (const char32_t c : decomposed.toUcs4()) {
        if (QChar::category(c) == QChar::Mark_NonSpacing)
            continue;
        if (isWidthVariant(c)) {
            // Only width: their compatibility form is the plain character.
            const QString plain = QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_KC);
            for (const char32_t p : plain.toUcs4()) {
                if (QChar::category(p) != QChar::Mark_NonSpacing)
                    stripped.append(QString::fromUcs4(&p, 1));
            }
            continue;
        }
        stripped.append(QString::fromUcs4(&c, 1));
    }
    // QString folds one character to one; the sharp s is the common letter
    // whose fold is two ("Straße" finds "STRASSE").
    QString folded = stripped.toCaseFolded();
    folded.replace(QChar(0x00DF), QStringLiteral("ss"));
    return folded.normalized(QString::NormalizationForm_C);
}

} // namespace pindle
