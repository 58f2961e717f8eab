#pragma once

#include <QString>
#include <QList>

namespace pindle {

// What became of files handed to the shelf: each file lands in exactly one
// list. Until the shelf keeps real items, an item is the file's path.
struct FileShelfAddResult
{
    QList<QString> added;
    QList<QString> duplicates;
    QList<QString> rejectedAsFull;
    QList<QString> failed;
};

} // namespace pindle
