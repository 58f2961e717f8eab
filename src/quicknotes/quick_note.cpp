/*
 * Derives a note's title and preview for lists from its stored text, which stays unchanged. Both
 * use bodyLines, so they agree on which body lines count.
 */
#include "quicknotes/quick_note.h"

#include "commands/text_utilities.h"

namespace pindle {

namespace {

// The body's lines that hold more than blanks, trimmed of blanks.
QStringList bodyLines(const QString& body, int wanted)
{
    QStringList lines;
    for (const QString& piece : splitIntoLines(body)) {
        const QString line = trimmedOfBlanks(piece);
        if (line.isEmpty())
            continue;
        lines << line;
        if (lines.size() == wanted)
            break;
    }
    return lines;
}

} // namespace

QString QuickNote::displayTitle(const QString& untitled) const
{
    const QString trimmed = title.trimmed();
    if (!trimmed.isEmpty())
        return trimmed;
    const QStringList lines = bodyLines(body, 1);
    if (!lines.isEmpty())
        return lines.first();
    return untitled;
}

std::optional<QString> QuickNote::previewLine() const
{
    const bool titled = !title.trimmed().isEmpty();
    // An untitled body of "Milk", a blank line and "Eggs" has "Milk" as its title, so index 1
    // gives "Eggs"; with "Milk" alone there is no preview.
    const QStringList lines = bodyLines(body, titled ? 1 : 2);
    const int index = titled ? 0 : 1;
    if (lines.size() > index)
        return lines.at(index);
    return std::nullopt;
}

} // namespace pindle
