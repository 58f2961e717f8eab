#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace pindle {

// Hears of what is written in a tree of folders (Linux inotify): files
// created, written to, moved in or removed in any folder down to `depth`
// levels below the root, and new folders, which are watched as they appear.
// A root that does not exist yet is waited for through its nearest existing
// folder above. Waiting costs nothing while nothing is written.
//
// Used by one thread at a time; wake() may be called from any thread.
class FolderTreeWatch
{
public:
    enum class Outcome {
        changed,  // something was written
        timedOut, // the time given passed first (or with nothing written, for pause)
        woken,    // wake() was called
    };

    FolderTreeWatch(QString root, int depth);
    ~FolderTreeWatch();
    FolderTreeWatch(const FolderTreeWatch&) = delete;
    FolderTreeWatch& operator=(const FolderTreeWatch&) = delete;

    // False where inotify cannot be had (then nothing is ever heard of).
    bool isWatching() const { return notify_ >= 0; }

    // Waits until something is written in the tree, the time given passes
    // (none: however long it takes) or wake() is called.
    Outcome waitForChange(std::optional<std::chrono::milliseconds> timeout = std::nullopt);
    // Lets the time pass, noting what is written meanwhile: `changed` when
    // anything was, `timedOut` when nothing was, `woken` at wake().
    Outcome pause(std::chrono::milliseconds duration);
    // Ends the current wait, and every later one, with `woken`.
    void wake();

    // The files written to (or created) since the last call, as full paths.
    QStringList takeChangedFiles();

private:
    void watchTree();
    bool readEvents(); // true when anything was written
    Outcome waitOnce(int timeoutMilliseconds);

    QString root_;
    int depth_;
    int notify_ = -1;
    int wakeFd_ = -1;
    QHash<int, QString> folders_; // watch descriptor → folder
    QHash<QString, int> levels_;  // folder → depth below the root (-1 for a folder above it)
    QStringList changedFiles_;
};

} // namespace pindle
