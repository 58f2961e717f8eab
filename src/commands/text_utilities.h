#pragma once

#include <QString>
#include <QStringList>

// Small text helpers shared by every place that shows or measures user text:
// clip previews, note titles, prompter lines.
namespace pindle {

// True for the characters that end a line: line feed, vertical tab, form
// feed, carriage return, next line (U+0085), line separator (U+2028) and
// paragraph separator (U+2029).
bool isLineBreak(QChar c);

// The pieces of the text between line breaks, in order; a carriage return
// followed by a line feed is one break. With omittingEmpty, empty pieces (at
// the start, the end, or between adjacent breaks) are left out. After
// maxSplits pieces (negative: no limit) the rest of the text, breaks
// included, is the last piece. Pieces are not trimmed.
QStringList splitIntoLines(const QString& text, int maxSplits = -1, bool omittingEmpty = true);

// Trims blanks, the Unicode space separators and the horizontal tab, from
// both ends; line breaks stay.
QString trimmedOfBlanks(const QString& text);

// Counts what a reader sees as characters (extended grapheme clusters), so
// an accented letter or an emoji with modifiers counts once.
qsizetype characterCount(const QString& text);

// The first `count` user-perceived characters of the text, never splitting one.
QString characterPrefix(const QString& text, qsizetype count);

} // namespace pindle
