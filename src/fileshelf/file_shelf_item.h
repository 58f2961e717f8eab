#pragma once

#include "fileshelf/file_shelf_identity.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace pindle {

// One entry on the file shelf. `bookmark` is opaque to the shelf (the
// bookmarking seam makes and reads it); it and `identity`, `name` and
// `isDirectory` are replaced together when a stale bookmark is renewed.
struct FileShelfItem
{
    QUuid id;
    QByteArray bookmark;
    QString name;
    bool isDirectory = false;
    FileShelfIdentity identity;
    QDateTime addedAt;

    friend bool operator==(const FileShelfItem&, const FileShelfItem&) = default;

    // The entry as one object of shelf.json: "id" (upper-case UUID),
    // "bookmark" (Base64), "name", "isDirectory", "identity" ("volume" and
    // "fileID" left out when absent, "path") and "addedAt" (seconds since
    // 2001-01-01 UTC).
    nlohmann::json toJson() const;
    // None when a key is missing or of the wrong type; keys not known are
    // ignored.
    static std::optional<FileShelfItem> fromJson(const nlohmann::json& object);
};

// What is read of a file when it is added or its bookmark renewed.
struct FileShelfFileInfo
{
    QString name;
    bool isDirectory = false;
    FileShelfIdentity identity;

    friend bool operator==(const FileShelfFileInfo&, const FileShelfFileInfo&) = default;
};

// What resolving a bookmark gave: the file's URL and whether the bookmark
// should be renewed, or nothing usable.
struct FileShelfResolution
{
    bool resolved = false;
    QUrl url;
    bool stale = false;

    static FileShelfResolution unavailable() { return {}; }
    static FileShelfResolution found(QUrl url, bool stale) { return {true, std::move(url), stale}; }

    friend bool operator==(const FileShelfResolution& a, const FileShelfResolution& b)
    {
        return a.resolved == b.resolved && (!a.resolved || (a.url == b.url && a.stale == b.stale));
    }
};

// Dates in shelf.json: seconds, with fraction, since 2001-01-01 00:00:00 UTC.
double secondsSinceReferenceDate(const QDateTime& date);
QDateTime dateFromReferenceSeconds(double seconds);
// The canonical 36-character upper-case form of a UUID.
QString upperCaseUuid(const QUuid& id);

} // namespace pindle
