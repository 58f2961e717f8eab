/*
 * Makes, stores and checks references to files by path, device and inode. create and resolve both
 * ask stat, so they compare like with like, while toBytes and fromBytes carry the reference
 * through JSON.
 */
#include "platform/file_bookmark.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <sys/stat.h>

namespace pindle {

namespace {

bool statPath(const QString& path, struct stat& info)
{
    // stat follows symbolic links, so the device and inode are those of the target, and a dangling
    // link counts as nothing there.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0;
}

} // namespace

std::optional<FileBookmark> FileBookmark::create(const QString& path)
{
    const QString absolute = QDir::cleanPath(QDir(path).absolutePath());
    struct stat info{};
    if (!statPath(absolute, info))
        return std::nullopt;
    return FileBookmark{absolute, quint64(info.st_dev), quint64(info.st_ino)};
}

QByteArray FileBookmark::toBytes() const
{
    QJsonObject object;
    object.insert(QStringLiteral("path"), path);
    // Written as text because a JSON number read as a double is exact only up to 2^53, and a
    // rounded inode would look stale.
    object.insert(QStringLiteral("device"), QString::number(device));
    object.insert(QStringLiteral("inode"), QString::number(inode));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<FileBookmark> FileBookmark::fromBytes(const QByteArray& bytes)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QString path = object.value(QStringLiteral("path")).toString();
    bool deviceOk = false;
    bool inodeOk = false;
    const quint64 device = object.value(QStringLiteral("device")).toString().toULongLong(&deviceOk);
    const quint64 inode = object.value(QStringLiteral("inode")).toString().toULongLong(&inodeOk);
    // A missing or non-string number reads as empty text, which fails the conversion, so the bytes
    // are rejected rather than taken as zero.
    if (path.isEmpty() || !QDir::isAbsolutePath(path) || !deviceOk || !inodeOk)
        return std::nullopt;
    return FileBookmark{path, device, inode};
}

std::optional<FileBookmark::Resolved> FileBookmark::resolve() const
{
    struct stat info{};
    if (!statPath(path, info))
        return std::nullopt;
    // A difference in either number is enough: inode 100 stored and 101 found is stale. The stored
    // path is returned in both cases; a moved file is not searched for.
    return Resolved{path, quint64(info.st_dev) != device || quint64(info.st_ino) != inode};
}

} // namespace pindle
