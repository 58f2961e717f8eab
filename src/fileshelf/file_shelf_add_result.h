#pragma once

#include "fileshelf/file_shelf_item.h"

#include <QList>
#include <QString>
#include <QUrl>

namespace pindle {

// The most entries the shelf holds.
inline constexpr int fileShelfCapacity = 50;

// The outcome of one request to add files to the shelf. Every URL handed in
// ends up in exactly one list, each in the order of the request; only the
// entries made are items, the rest stay URLs.
struct FileShelfAddResult
{
    QList<FileShelfItem> added;    // the entries made
    QList<QUrl> duplicates;        // already on the shelf, or repeated in the request
    QList<QUrl> rejectedAsFull;    // no room: the shelf holds 50
    QList<QUrl> failed;            // unreadable, not a file or folder, or the shelf not loaded

    // One sentence per non-empty list (added, duplicates, full, failed),
    // joined by single spaces; empty when nothing was asked.
    QString message() const;

    friend bool operator==(const FileShelfAddResult&, const FileShelfAddResult&) = default;
};

} // namespace pindle
