/*
 * Joins notes into one UTF-8 text and looks for a place to write it, going through the folders in
 * order and choosing a file name that is still free.
 */
#include "quicknotes/unsaved_notes.h"

#include "platform/private_files.h"

#include <QDir>
#include <QFileInfo>

namespace pindle {

QByteArray unsavedNotesText(const QList<QuickNote>& notes)
{
    QString text;
    for (const QuickNote& note : notes) {
        // Tests the text so far, not the position: leading notes with no title and no body add no
        // separator.
        if (!text.isEmpty())
            text += QStringLiteral("\n\n----------\n\n");
        if (!note.title.isEmpty())
            text += note.title + QStringLiteral("\n\n");
        text += note.body;
    }
    text += QLatin1Char('\n');
    return text.toUtf8();
}

std::optional<QString> keepUnsavedNotes(const QList<QuickNote>& notes, const QStringList& folders,
                                        const QDateTime& at)
{
    if (notes.isEmpty())
        return std::nullopt;
    const QByteArray text = unsavedNotesText(notes);
    const QString stamp = at.toString(QStringLiteral("yyyy-MM-dd HHmmss"));
    for (const QString& folder : folders) {
        if (folder.isEmpty() || !PrivateFiles::ensureFolder(folder))
            continue;
        QString path = QDir(folder).filePath(QStringLiteral("Unsaved notes %1.txt").arg(stamp));
        // The stamp is exact to the second, so a second file within that second gets " (2)" before
        // ".txt", the next " (3)".
        for (int n = 2; QFileInfo::exists(path); ++n)
            path = QDir(folder).filePath(QStringLiteral("Unsaved notes %1 (%2).txt").arg(stamp).arg(n));
        if (!PrivateFiles::writeAtomically(path, text))
            return path;
    }
    return std::nullopt;
}

} // namespace pindle
