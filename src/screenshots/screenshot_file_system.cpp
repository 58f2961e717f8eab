/*
 * Carries out the writes behind saving with POSIX calls and reports failures as errno values,
 * which a separate function sorts into the few reasons the user is told. Both ways of writing
 * create a file that must not exist yet, fill it with the same loop and unlink it when a later
 * step fails. One creates it under the final name, the other under a temporary name that is
 * renamed at the end.
 */
#include "screenshots/screenshot_file_system.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pindle {

namespace {

// Writes everything, retrying short writes; 0 or the errno of the failure.
int writeAll(int fd, const QByteArray& data)
{
    const char* p = data.constData();
    qint64 left = data.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, p, size_t(left));
        if (written < 0) {
            // A signal came before any byte was written, so the same range is tried again.
            if (errno == EINTR)
                continue;
            return errno;
        }
        p += written;
        left -= written;
    }
    return 0;
}

} // namespace

ScreenshotSaveError screenshotSaveError(int error)
{
    switch (error) {
    case EPERM:
    case EACCES:
    case EROFS:
        return ScreenshotSaveError::noPermission;
    case ENOENT:
    case ENOTDIR:
        return ScreenshotSaveError::folderUnavailable;
    case ENOSPC:
    case EDQUOT:
        return ScreenshotSaveError::diskFull;
    default:
        return ScreenshotSaveError::failed;
    }
}

bool SystemScreenshotFileSystem::directoryExists(const QString& path)
{
    struct stat info{};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

int SystemScreenshotFileSystem::createExclusively(const QString& path, const QByteArray& data)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return errno;
    int error = writeAll(fd, data);
    // close() can report a write error that was held back until now; an earlier error is kept as
    // the cause.
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0)
        ::unlink(name.constData()); // ours: O_EXCL made it
    return error;
}

int SystemScreenshotFileSystem::writeAtomically(const QString& path, const QByteArray& data)
{
    const QFileInfo target(path);
    // The temporary file goes into the target's own folder, because rename() does not work across
    // file systems.
    const QString folder = target.absolutePath();
    int fd = -1;
    QByteArray temporary;
    // A taken name leads to another try with a new random suffix; any other error ends the call,
    // and 100 taken names in a row give EEXIST.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = QFile::encodeName(folder + QStringLiteral("/.") + target.fileName() + QStringLiteral(".")
                                      + QString::number(QRandomGenerator::global()->generate(), 36));
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0 && errno != EEXIST)
            return errno;
    }
    if (fd < 0)
        return EEXIST;
    int error = writeAll(fd, data);
    // The data is flushed before the rename, so the final name is not given to contents that are
    // still waiting to be written.
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0)
        error = errno;
    if (error != 0)
        ::unlink(temporary.constData());
    return error;
}

} // namespace pindle
