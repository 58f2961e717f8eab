#pragma once

#include <QFont>
#include <QString>

// The type faces of the papers, shipped with the program so that every
// desktop shows the same: Comic Neue where the papers are hand-written, Inter
// for symbols, key hints and small print. Sizes are in points of the paper's
// layout (one point is one logical pixel), so text keeps its size against
// the drawn metrics on any screen.
namespace pindle::PaperFonts {

inline const QString handwritingFamily = QStringLiteral("Comic Neue");
inline const QString interfaceFamily = QStringLiteral("Inter");
// The rounded face the notch workspace writes its titles, clocks and small
// counts in (Quicksand, SIL Open Font License, bundled in medium and bold).
inline const QString roundedFamily = QStringLiteral("Quicksand");

// The serif of the onboarding's headings (Charis SIL, SIL Open Font
// License, bundled in bold).
inline const QString serifFamily = QStringLiteral("Charis SIL");

// Adds the bundled fonts to the application's font database; later calls do
// nothing. Answers whether both families are available.
bool ensureLoaded();

QFont handwriting(qreal size, QFont::Weight weight = QFont::Normal);
QFont interface(qreal size, QFont::Weight weight = QFont::Normal);
// The rounded face has two weights: semibold and heavier draw bold, the
// lighter ones medium.
QFont rounded(qreal size, QFont::Weight weight = QFont::Normal);
// The serif has one weight, bold.
QFont serif(qreal size);

} // namespace pindle::PaperFonts
