#pragma once

#include <QList>
#include <QUrl>

namespace pindle {

// What became of one request to add files to the shelf: every file handed in
// lands in exactly one list, each list in the order of the request. Until the
// shelf keeps items of its own, an added entry is its file's URL.
struct FileShelfAddResult
{
    QList<QUrl> added;
    QList<QUrl> duplicates;     // already on the shelf, or repeated in the request
    QList<QUrl> rejectedAsFull; // did not fit: the shelf holds 50 entries
    QList<QUrl> failed;         // unreadable, or the shelf was not loaded

    friend bool operator==(const FileShelfAddResult&, const FileShelfAddResult&) = default;
};

} // namespace pindle
