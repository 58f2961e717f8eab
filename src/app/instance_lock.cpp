#include "app/instance_lock.h"

#include "platform/app_paths.h"
#include "platform/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <vector>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace pindle {

namespace {
std::vector<std::unique_ptr<InstanceLock>> g_heldLocks;
}

InstanceLock::~InstanceLock()
{
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

QString InstanceLock::lockFilePath()
{
    const QString folder = AppPaths::privateDataFolder();
    if (folder.isEmpty())
        return {};
    return folder + QStringLiteral("/Pindle.lock");
}

QString InstanceLock::runtimeLockFilePath()
{
    const QString folder = AppPaths::runtimeFolder();
    if (folder.isEmpty())
        return {};
    return folder + QStringLiteral("/Pindle.lock");
}

InstanceLock::Acquisition InstanceLock::acquire(const QString& path)
{
    if (path.isEmpty())
        return Failed{ENOENT};
    // The data folder holds the user's history: owner-only, like its
    // stores. A failure here shows up as a failed open below.
    PrivateFiles::ensureFolder(QFileInfo(path).absolutePath());

    // O_NOFOLLOW: the lock file is ours; never follow a link planted in its place.
    const int descriptor = ::open(QFile::encodeName(path).constData(),
                                  O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0)
        return Failed{errno};

    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        const int code = errno;
        ::close(descriptor);
        if (code == EWOULDBLOCK || code == EAGAIN)
            return AlreadyRunning{};
        return Failed{code};
    }
    return Acquired{std::unique_ptr<InstanceLock>(new InstanceLock(descriptor))};
}

void holdInstanceLock(std::unique_ptr<InstanceLock> lock)
{
    g_heldLocks.push_back(std::move(lock));
}

void releaseInstanceLock()
{
    g_heldLocks.clear();
}

} // namespace pindle
