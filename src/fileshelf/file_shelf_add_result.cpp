/*
 * Builds one line of text from the outcome of an add request: each non-empty list gives a
 * sentence, and the three lists other than the full one have separate wording for a single entry.
 */
#include "fileshelf/file_shelf_add_result.h"

#include <QStringList>

namespace pindle {

QString FileShelfAddResult::message() const
{
    QStringList sentences;
    if (added.size() == 1)
        sentences << QStringLiteral("Added \u201C") + added.first().name + QStringLiteral("\u201D.");
    else if (added.size() > 1)
        sentences << QStringLiteral("Added %1 items.").arg(added.size());
    if (duplicates.size() == 1)
        sentences << QStringLiteral("1 was already here.");
    else if (duplicates.size() > 1)
        sentences << QStringLiteral("%1 were already here.").arg(duplicates.size());
    // One wording fits every count: with 3 URLs turned away it reads "3 didn't fit: the shelf
    // holds 50."
    if (!rejectedAsFull.isEmpty())
        sentences << QStringLiteral("%1 didn't fit: the shelf holds %2.").arg(rejectedAsFull.size()).arg(fileShelfCapacity);
    if (failed.size() == 1)
        sentences << QStringLiteral("1 couldn't be added (I can't read it).");
    else if (failed.size() > 1)
        sentences << QStringLiteral("%1 couldn't be added (I can't read them).").arg(failed.size());
    return sentences.join(QLatin1Char(' '));
}

} // namespace pindle
