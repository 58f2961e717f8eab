#pragma once

#include "fileshelf/file_shelf_bookmarking.h"
#include "fileshelf/file_shelf_service.h"

#include <QHash>
#include <QSet>
#include <QTemporaryDir>

#include <deque>
#include <memory>
#include <mutex>

namespace pindle::testing {

// Bookmarks of made-up files, named by the last component of a file URL
// ("file:///shelf/<name>"). Every name is a readable file on volume "V" with
// an inode of its own, unless told otherwise. Thread-safe.
class FakeShelfBookmarks final : public FileShelfBookmarking
{
public:
    static QUrl url(const QString& name);

    // Names whose facts cannot be read, or which cannot be bookmarked.
    void failInfo(const QString& name);
    void failBookmark(const QString& name);
    // `name` is the file `other` after a rename on its disk (same inode).
    void sameFileAs(const QString& name, const QString& other);
    // The file behind `name` is gone; or replaced by another (stale).
    void remove(const QString& name);
    void restore(const QString& name);
    void replace(const QString& name);
    // What it is called now, after a rename the shelf did not see.
    void rename(const QString& name, const QString& newName);

    Result<QByteArray, QString> makeBookmark(const QUrl& url) const override;
    FileShelfResolution resolve(const QByteArray& bookmark) const override;
    Result<FileShelfFileInfo, QString> fileInfo(const QUrl& url) const override;
    bool startAccessing(const QUrl&) const override;
    void stopAccessing(const QUrl&) const override;

    int accessCount() const;   // started, not yet stopped
    int bookmarksMade() const;

private:
    quint64 inodeOf(const QString& name) const;

    mutable std::mutex mutex_;
    QSet<QString> failInfo_;
    QSet<QString> failBookmark_;
    QSet<QString> removed_;
    QHash<QString, QString> aliases_;
    QHash<QString, QString> renamed_;
    QHash<QString, int> replaced_; // how often
    mutable int accessing_ = 0;
    mutable int made_ = 0;
};

// Background work kept until the test runs it.
class HeldWork
{
public:
    BackgroundWork::Runner runner();
    // Runs every job held so far (and those they add); how many ran.
    int runAll();
    bool isEmpty() const { return jobs_->empty(); }
    // From now on jobs run as soon as they are handed in.
    void setImmediate(bool immediate) { *immediate_ = immediate; }

private:
    std::shared_ptr<std::deque<std::function<void()>>> jobs_ = std::make_shared<std::deque<std::function<void()>>>();
    std::shared_ptr<bool> immediate_ = std::make_shared<bool>(true);
};

// A shelf service over a real store in a temporary folder, fake bookmarks
// and held background work.
class FileShelfFixture
{
public:
    FileShelfFixture();
    ~FileShelfFixture();

    QString folder() const { return dir.filePath(QStringLiteral("FileShelf")); }
    // Writes a shelf file of these names (in this order) before loading.
    void writeShelf(const QStringList& names);
    FileShelfItem itemFor(const QString& name, int n) const;

    // Loads and waits.
    void load();
    FileShelfAddResult add(const QStringList& names);
    FileShelfService::ItemStatus status(const QUuid& id);
    // Names of the shelf's entries, in order.
    QStringList names() const;
    // What is on disk now (names), empty when there is no file.
    QStringList namesOnDisk() const;

    QTemporaryDir dir;
    QDateTime now = QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
    std::shared_ptr<FakeShelfBookmarks> bookmarks = std::make_shared<FakeShelfBookmarks>();
    HeldWork work;
    std::unique_ptr<FileShelfService> service;
};

QStringList namesOf(const QList<QUrl>& urls);
QStringList namesOf(const QList<FileShelfItem>& items);

} // namespace pindle::testing
