#include "platform/private_files.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pindle::PrivateFiles {

namespace {

constexpr mode_t folderMode = 0700;
constexpr mode_t fileMode = 0600;

bool isOwnFolder(const QByteArray& path)
{
    struct stat info{};
    return ::stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
}

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool writeAll(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

} // namespace

bool ensureFolder(const QString& path)
{
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // Create the missing components from the top down, each owner-only.
    const QStringList parts = clean.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString current;
    for (const QString& part : parts) {
        current += QLatin1Char('/') + part;
        const QByteArray native = QFile::encodeName(current);
        if (::mkdir(native.constData(), folderMode) != 0 && errno != EEXIST) {
            // Some systems answer EACCES or EROFS for a folder that exists.
            struct stat info{};
            if (::stat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
                return false;
        }
    }
    const QByteArray native = QFile::encodeName(clean);
    struct stat info{};
    if (::stat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    if ((info.st_mode & 07777) == folderMode)
        return true;
    // A folder made earlier with wider modes, or by a umask that removed too
    // much: bring it to exactly 0700. Some file systems ignore modes; a folder
    // of our own there is still usable.
    if (::chmod(native.constData(), folderMode) == 0)
        return true;
    return isOwnFolder(native);
}

std::optional<QString> writeAtomically(const QString& path, const QByteArray& data)
{
    const QFileInfo target(path);
    QByteArray pattern = QFile::encodeName(target.absolutePath() + QStringLiteral("/.") + target.fileName()
                                           + QStringLiteral(".XXXXXX"));
    // mkstemp creates the file with mode 0600, so its content is never
    // readable by others, not even while it is being written.
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return errnoText(errno);
    ::fchmod(fd, fileMode); // exactly 0600, whatever the umask took away
    const bool written = writeAll(fd, data.constData(), data.size()) && ::fsync(fd) == 0;
    const int writeError = errno;
    if (::close(fd) != 0 || !written) {
        ::unlink(pattern.constData());
        return errnoText(written ? errno : writeError);
    }
    if (::rename(pattern.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        const int renameError = errno;
        ::unlink(pattern.constData());
        return errnoText(renameError);
    }
    return std::nullopt;
}

std::optional<QString> ensureFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, fileMode);
    if (fd < 0)
        return errnoText(errno);
    struct stat info{};
    std::optional<QString> failure;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        failure = errnoText(errno ? errno : EINVAL);
    else if ((info.st_mode & 077) != 0 && ::fchmod(fd, info.st_mode & 0700) != 0)
        failure = errnoText(errno);
    ::close(fd);
    return failure;
}

ReadResult read(const QString& path, qint64 maxBytes, Links links)
{
    ReadResult result;
    // Not blocking: opening a pipe waits for a writer, and some devices wait
    // too; neither is a file, and both are refused below.
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (links == Links::refuse ? O_NOFOLLOW : 0);
    const int fd = ::open(QFile::encodeName(path).constData(), flags);
    if (fd < 0) {
        const int error = errno;
        result.status = error == ENOENT ? ReadStatus::missing : ReadStatus::failed;
        if (result.status == ReadStatus::failed)
            result.failure = errnoText(error);
        return result;
    }
    struct stat info{};
    if (::fstat(fd, &info) != 0)
        result.failure = errnoText(errno);
    else if (!S_ISREG(info.st_mode))
        result.failure = QStringLiteral("it is not a regular file");
    else if (info.st_size > maxBytes)
        result.failure = QStringLiteral("it is larger than %1 bytes").arg(maxBytes);
    if (!result.failure.isEmpty()) {
        ::close(fd);
        return result;
    }
    result.ownerWritable = (info.st_mode & S_IWUSR) != 0;
    QByteArray data;
    data.resize(static_cast<qsizetype>(info.st_size));
    qint64 done = 0;
    while (done < data.size()) {
        const ssize_t got = ::read(fd, data.data() + done, static_cast<size_t>(data.size() - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += got;
    }
    ::close(fd);
    if (done != data.size()) {
        result.failure = QStringLiteral("it changed while being read");
        return result; // shrank or failed while being read
    }
    result.status = ReadStatus::ok;
    result.data = std::move(data);
    return result;
}

void removeLeftoverTemporaries(const QString& path)
{
    const QFileInfo target(path);
    // The names mkstemp gives: the writer's pattern with six letters or digits.
    const QString prefix = QStringLiteral(".") + target.fileName() + QStringLiteral(".");
    QDir folder(target.absolutePath());
    const QStringList names =
        folder.entryList({prefix + QStringLiteral("??????")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const QString suffix = name.mid(prefix.size());
        const auto fromMkstemp = [](QChar c) { return c.unicode() < 128 && c.isLetterOrNumber(); };
        if (suffix.size() != 6 || !std::all_of(suffix.begin(), suffix.end(), fromMkstemp))
            continue;
        const QByteArray native = QFile::encodeName(folder.filePath(name));
        struct stat info{};
        if (::lstat(native.constData(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
            continue;
        ::unlink(native.constData());
    }
}

} // namespace pindle::PrivateFiles
