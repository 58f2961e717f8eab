/*
 * Turns inotify events for a tree of folders into three answers: changed, timed out or woken.
 * watchTree() places the watches, readEvents() drains the events and rebuilds the watches when
 * needed, and waitOnce() polls inotify together with the eventfd that wake() writes to.
 * waitForChange() and pause() repeat waitOnce() against a deadline. folders_ and levels_ belong
 * together: an event's descriptor leads to a folder, and the folder to its level.
 */
#include "platform/folder_tree_watch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/eventfd.h>
#include <sys/inotify.h>

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace pindle {

namespace {

constexpr uint32_t folderEvents = IN_CREATE | IN_MOVED_TO | IN_MODIFY | IN_DELETE | IN_MOVED_FROM | IN_DELETE_SELF;
// Above the root only arrivals and the loss of the folder itself matter; file writes there would
// wake the thread for nothing.
constexpr uint32_t ancestorEvents = IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF;

} // namespace

FolderTreeWatch::FolderTreeWatch(QString root, int depth) : root_(QDir::cleanPath(root)), depth_(depth)
{
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    notify_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    // Without the eventfd, wake() could not end a wait, so inotify is given up too and
    // isWatching() is false.
    if (wakeFd_ < 0 && notify_ >= 0) {
        ::close(notify_);
        notify_ = -1;
    }
    if (notify_ >= 0)
        watchTree();
}

FolderTreeWatch::~FolderTreeWatch()
{
    if (notify_ >= 0)
        ::close(notify_);
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
}

void FolderTreeWatch::watchTree()
{
    const auto add = [this](const QString& folder, uint32_t mask, int level) {
        const int wd = ::inotify_add_watch(notify_, QFile::encodeName(folder).constData(), mask | IN_ONLYDIR);
        if (wd < 0)
            return false;
        folders_.insert(wd, folder);
        levels_.insert(folder, level);
        return true;
    };
    if (!QFileInfo(root_).isDir()) {
        // Wait for the root through the nearest folder above it that exists.
        QString above = QFileInfo(root_).path();
        // For a root /a/b/c where only /a exists, this climbs from /a/b to /a. The second test
        // ends the climb at a folder that is its own parent.
        while (!QFileInfo(above).isDir() && above != QFileInfo(above).path())
            above = QFileInfo(above).path();
        add(above, ancestorEvents, -1);
        return;
    }
    QStringList level{root_};
    // Goes down level by level: a depth of 1 watches the root and its direct subfolders. Folders
    // on the last level are watched but not listed.
    for (int depth = 0; depth <= depth_ && !level.isEmpty(); ++depth) {
        QStringList next;
        for (const QString& folder : std::as_const(level)) {
            if (!add(folder, folderEvents, depth) || depth == depth_)
                continue;
            for (const QString& name : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
                next.append(folder + QLatin1Char('/') + name);
        }
        level = std::move(next);
    }
}

bool FolderTreeWatch::readEvents()
{
    alignas(inotify_event) char buffer[16384];
    bool changed = false;
    bool rescan = false;
    for (;;) {
        // The descriptor does not block, so the loop ends with a failed read once the queue is
        // empty.
        const ssize_t length = ::read(notify_, buffer, sizeof buffer);
        if (length <= 0)
            break;
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // The length includes the padding after the name. The position moves on here, before
            // any of the continues below.
            at += ssize_t(sizeof(inotify_event) + event->len);
            // The queue overflowed and events were lost, so something is taken to have changed and
            // the tree is scanned afresh.
            if (event->mask & IN_Q_OVERFLOW) {
                changed = rescan = true;
                continue;
            }
            const QString folder = folders_.value(event->wd);
            // The kernel has dropped this watch. For a watch already removed by a rescan the
            // lookup gives an empty name, and nothing happens.
            if (event->mask & IN_IGNORED) {
                levels_.remove(folders_.take(event->wd));
                continue;
            }
            if (folder.isEmpty())
                continue;
            const int level = levels_.value(folder, -1);
            if (level < 0 || (event->mask & IN_DELETE_SELF)) {
                rescan = true; // the root, or the path to it, moved
                changed = changed || level >= 0;
                continue;
            }
            changed = true;
            if (event->len == 0)
                continue;
            const QString path = folder + QLatin1Char('/') + QFile::decodeName(event->name);
            if (event->mask & IN_ISDIR) {
                // A new folder below the last level is not going to be watched, so it counts as a
                // change but needs no rescan.
                if ((event->mask & (IN_CREATE | IN_MOVED_TO)) && level < depth_)
                    rescan = true;
            } else if ((event->mask & (IN_CREATE | IN_MOVED_TO | IN_MODIFY)) && !changedFiles_.contains(path)) {
                changedFiles_.append(path);
            }
        }
    }
    if (rescan) {
        // A new folder may already hold files written before its watch.
        for (auto it = folders_.cbegin(); it != folders_.cend(); ++it)
            ::inotify_rm_watch(notify_, it.key());
        folders_.clear();
        levels_.clear();
        watchTree();
        // Events above the root count as a change only once the root itself exists.
        changed = changed || QFileInfo(root_).isDir();
    }
    return changed;
}

FolderTreeWatch::Outcome FolderTreeWatch::waitOnce(int timeoutMilliseconds)
{
    pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {notify_, POLLIN, 0}};
    const nfds_t count = notify_ >= 0 ? 2 : 1;
    const int ready = ::poll(fds, count, timeoutMilliseconds);
    // An interrupted poll falls through to timedOut, and the callers then check the clock
    // themselves.
    if (ready < 0 && errno != EINTR)
        return Outcome::woken; // cannot wait: better to end than to spin
    if (fds[0].revents & POLLIN)
        return Outcome::woken; // the counter stays up: every later wait ends too
    if (count == 2 && (fds[1].revents & POLLIN) && readEvents())
        return Outcome::changed;
    return Outcome::timedOut;
}

FolderTreeWatch::Outcome FolderTreeWatch::waitForChange(std::optional<std::chrono::milliseconds> timeout)
{
    using Clock = std::chrono::steady_clock;
    const std::optional<Clock::time_point> deadline =
        timeout ? std::optional(Clock::now() + *timeout) : std::nullopt;
    for (;;) {
        int left = -1;
        if (deadline) {
            // Rounded up, so that 0.4 ms left waits 1 ms. Rounded down it would be 0, and the loop
            // would spin until the deadline.
            const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
            left = int(std::max<qint64>(0, remaining.count()));
        }
        const Outcome outcome = waitOnce(left);
        // waitOnce() also says timedOut for an interruption or for events that changed nothing, so
        // only the clock tells whether the time is really up.
        if (outcome != Outcome::timedOut || (deadline && Clock::now() >= *deadline))
            return outcome;
    }
}

FolderTreeWatch::Outcome FolderTreeWatch::pause(std::chrono::milliseconds duration)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + duration;
    bool changed = false;
    for (;;) {
        const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (remaining.count() <= 0)
            return changed ? Outcome::changed : Outcome::timedOut;
        const Outcome outcome = waitOnce(int(remaining.count()));
        if (outcome == Outcome::woken)
            return outcome;
        // A change is remembered but does not cut the pause short; only wake() does.
        changed = changed || outcome == Outcome::changed;
    }
}

void FolderTreeWatch::wake()
{
    if (wakeFd_ >= 0) {
        const uint64_t one = 1;
        // The counter is never read back, so the descriptor stays readable. A write can be refused
        // for a full counter only when it is readable already, so the result does not matter.
        [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof one);
    }
}

QStringList FolderTreeWatch::takeChangedFiles()
{
    // Leaves the list empty, so a file written again later is listed again.
    return std::exchange(changedFiles_, {});
}

} // namespace pindle
