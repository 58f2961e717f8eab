/*
 * Splits text into lines, trims blanks from its ends, and counts or cuts it by whole characters as
 * a reader sees them. Line breaks and blanks are separate sets here, so trimming stops at a line
 * break. Positions are UTF-16 units; only the last two functions look for character boundaries.
 */
#include "commands/text_utilities.h"

#include <QTextBoundaryFinder>

namespace pindle {

namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

} // namespace

bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0085:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

// A negative maxSplits sets no limit. Only pieces that are kept count towards it: "a\n\nb\nc" with
// a limit of 1, omitting empty ones, gives "a" and the untouched rest "\nb\nc".
QStringList splitIntoLines(const QString& text, int maxSplits, bool omittingEmpty)
{
    QStringList pieces;
    if (maxSplits == 0 || text.isEmpty()) {
        if (!text.isEmpty() || !omittingEmpty)
            pieces.append(text);
        return pieces;
    }
    qsizetype start = 0;
    qsizetype i = 0;
    const qsizetype size = text.size();
    while (i < size) {
        if (!isLineBreak(text.at(i))) {
            ++i;
            continue;
        }
        const qsizetype end = i;
        // A carriage return and the line feed after it are one break.
        i += (text.at(i) == QLatin1Char('\r') && i + 1 < size && text.at(i + 1) == QLatin1Char('\n')) ? 2 : 1;
        const bool appended = !(omittingEmpty && end == start);
        if (appended)
            pieces.append(text.mid(start, end - start));
        start = i;
        if (appended && maxSplits > 0 && pieces.size() == maxSplits)
            break;
    }
    // Text ending in a break has an empty last line: "a\n" gives "a" and "", or just "a" when
    // empty pieces are omitted.
    if (start != size || !omittingEmpty)
        pieces.append(text.mid(start));
    return pieces;
}

QString trimmedOfBlanks(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

qsizetype characterCount(const QString& text)
{
    if (text.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

// Never cuts inside a character: for "e", a combining accent and "x", a count of 1 keeps the first
// two units.
QString characterPrefix(const QString& text, qsizetype count)
{
    if (count <= 0)
        return {};
    // Each character takes at least one UTF-16 unit, so short texts are whole.
    if (text.size() <= count)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (qsizetype n = 0; n < count; ++n) {
        const qsizetype next = finder.toNextBoundary();
        if (next == -1)
            return text;
        end = next;
    }
    return text.left(end);
}

} // namespace pindle
