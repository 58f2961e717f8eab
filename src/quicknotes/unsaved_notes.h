#pragma once

#include "quicknotes/quick_note.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace pindle {

// The text of notes that could not be written to their store, put into one
// plain text file the user can open: each note's title and body, in order.
QByteArray unsavedNotesText(const QList<QuickNote>& notes);

// Writes that file, owner-only, into the first of the folders that takes it
// ("Unsaved notes <date> <time>.txt"), and answers its path; nothing when no
// folder took it. Folders that are empty strings are passed over.
std::optional<QString> keepUnsavedNotes(const QList<QuickNote>& notes, const QStringList& folders,
                                        const QDateTime& at);

} // namespace pindle
