#include "platform/file_bookmark.h"

#include <QtEndian>

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pindle {

namespace {

// "PNDLBM1" and a zero byte, then the device and the inode (little-endian
// 64-bit), then the path's bytes.
constexpr char magic[8] = {'P', 'N', 'D', 'L', 'B', 'M', '1', '\0'};
constexpr qsizetype headerSize = 8 + 8 + 8;

quint64 readLittleEndian(const QByteArray& bytes, qsizetype at)
{
    quint64 value = 0;
    for (qsizetype i = 7; i >= 0; --i)
        value = (value << 8) | quint8(bytes.at(at + i));
    return value;
}

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool isTrashName(const QByteArray& name)
{
    if (name == ".Trash" || name == ".Trashes")
        return true;
    if (!name.startsWith(".Trash-") || name.size() == 7)
        return false;
    for (qsizetype i = 7; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9')
            return false;
    }
    return true;
}

} // namespace

Result<FileBookmark::Facts, QString> FileBookmark::inspect(const QByteArray& absolutePath)
{
    using R = Result<Facts, QString>;
    if (!absolutePath.startsWith('/'))
        return R::failure(QStringLiteral("not an absolute path"));
    struct stat info{};
    if (::stat(absolutePath.constData(), &info) != 0)
        return R::failure(errnoText(errno));
    const bool directory = S_ISDIR(info.st_mode);
    if (!directory && !S_ISREG(info.st_mode))
        return R::failure(QStringLiteral("neither a file nor a folder"));
    // A folder the user cannot list is of no use on the shelf either.
    if (::access(absolutePath.constData(), directory ? (R_OK | X_OK) : R_OK) != 0)
        return R::failure(errnoText(errno));
    return Facts{directory, quint64(info.st_dev), quint64(info.st_ino)};
}

Result<FileBookmark, QString> FileBookmark::make(const QByteArray& absolutePath)
{
    using R = Result<FileBookmark, QString>;
    const QByteArray clean = cleanPath(absolutePath);
    if (clean.isEmpty())
        return R::failure(QStringLiteral("not an absolute path"));
    const auto facts = inspect(clean);
    if (!facts)
        return R::failure(facts.error());
    return FileBookmark(clean, facts->device, facts->inode);
}

QByteArray FileBookmark::encoded() const
{
    QByteArray bytes;
    bytes.reserve(headerSize + path_.size());
    bytes.append(magic, sizeof magic);
    char number[8];
    qToLittleEndian(device_, number);
    bytes.append(number, 8);
    qToLittleEndian(inode_, number);
    bytes.append(number, 8);
    bytes.append(path_);
    return bytes;
}

std::optional<FileBookmark> FileBookmark::decode(const QByteArray& bytes)
{
    if (bytes.size() <= headerSize || std::memcmp(bytes.constData(), magic, sizeof magic) != 0)
        return std::nullopt;
    const QByteArray path = bytes.mid(headerSize);
    if (!path.startsWith('/') || path.contains('\0'))
        return std::nullopt;
    const quint64 device = readLittleEndian(bytes, 8);
    const quint64 inode = readLittleEndian(bytes, 16);
    return FileBookmark(path, device, inode);
}

FileBookmark::State FileBookmark::resolve() const
{
    if (path_.isEmpty() || isInTrash(path_))
        return State::unavailable;
    struct stat info{};
    if (::stat(path_.constData(), &info) != 0)
        return State::unavailable;
    if (quint64(info.st_dev) == device_ && quint64(info.st_ino) == inode_)
        return State::current;
    return State::stale;
}

QByteArray FileBookmark::cleanPath(const QByteArray& absolutePath)
{
    if (!absolutePath.startsWith('/') || absolutePath.contains('\0'))
        return {};
    QList<QByteArray> parts;
    for (const QByteArray& part : absolutePath.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..") {
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts.append(part);
    }
    QByteArray clean;
    for (const QByteArray& part : std::as_const(parts))
        clean += '/' + part;
    return clean.isEmpty() ? QByteArray("/") : clean;
}

QByteArray FileBookmark::localPath(const QUrl& url)
{
    if (!url.isValid() || url.scheme() != QLatin1String("file"))
        return {};
    const QString host = url.host();
    if (!host.isEmpty() && host != QLatin1String("localhost"))
        return {};
    const QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    if (!path.startsWith('/') || path.contains('\0'))
        return {};
    return path;
}

QUrl FileBookmark::fileUrl(const QByteArray& path)
{
    return QUrl::fromEncoded("file://" + path.toPercentEncoding("/"), QUrl::StrictMode);
}

QString FileBookmark::displayName(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray name = slash < 0 ? path : path.mid(slash + 1);
    return QString::fromUtf8(name.isEmpty() ? path : name);
}

bool FileBookmark::isInTrash(const QByteArray& cleanedPath)
{
    for (const QByteArray& part : cleanedPath.split('/')) {
        if (isTrashName(part))
            return true;
    }
    const QByteArray home = homeTrashFolder();
    return !home.isEmpty() && (cleanedPath == home || cleanedPath.startsWith(QByteArray(home + '/')));
}

QByteArray FileBookmark::homeTrashFolder()
{
    QByteArray data = qgetenv("XDG_DATA_HOME");
    if (!data.startsWith('/')) {
        const QByteArray home = qgetenv("HOME");
        if (!home.startsWith('/'))
            return {};
        data = home + "/.local/share";
    }
    return cleanPath(data + "/Trash");
}

std::optional<QString> FileBookmark::volumeUuid(quint64 device)
{
    static constexpr char folder[] = "/dev/disk/by-uuid";
    DIR* listing = ::opendir(folder);
    if (!listing)
        return std::nullopt;
    std::optional<QString> found;
    while (const dirent* entry = ::readdir(listing)) {
        if (entry->d_name[0] == '.')
            continue;
        const QByteArray link = QByteArray(folder) + '/' + entry->d_name;
        struct stat info{};
        if (::stat(link.constData(), &info) == 0 && S_ISBLK(info.st_mode) && quint64(info.st_rdev) == device) {
            found = QString::fromUtf8(entry->d_name);
            break;
        }
    }
    ::closedir(listing);
    return found;
}

} // namespace pindle
