/*
 * Gives shelf tests a service whose files, clock and background work they control, over a real
 * store in a temporary folder. The fake bookmarks keep no files, only sets and maps of names, from
 * which each answer is worked out under one mutex. HeldWork runs the service's jobs at once or
 * queues them for runAll(). The fixture's load(), add() and status() turn the service's callbacks
 * into plain calls by running the event loop until the answer comes.
 */
#include "support/file_shelf_fixture.h"

#include <QtTest>

namespace pindle::testing {

namespace {

QString nameOf(const QUrl& url)
{
    // Empty for anything outside /shelf/, which makeBookmark() and fileInfo() turn into a failure.
    // The 7 below is the length of "/shelf/", so /shelf/a.txt gives a.txt.
    if (!url.isLocalFile() || !url.path().startsWith(QStringLiteral("/shelf/")))
        return {};
    return url.path().mid(7);
}

} // namespace

QUrl FakeShelfBookmarks::url(const QString& name)
{
    return QUrl::fromLocalFile(QStringLiteral("/shelf/") + name);
}

void FakeShelfBookmarks::failInfo(const QString& name)
{
    std::lock_guard lock(mutex_);
    failInfo_.insert(name);
}

void FakeShelfBookmarks::failBookmark(const QString& name)
{
    std::lock_guard lock(mutex_);
    failBookmark_.insert(name);
}

void FakeShelfBookmarks::sameFileAs(const QString& name, const QString& other)
{
    std::lock_guard lock(mutex_);
    aliases_.insert(name, other);
}

void FakeShelfBookmarks::remove(const QString& name)
{
    std::lock_guard lock(mutex_);
    removed_.insert(name);
}

void FakeShelfBookmarks::restore(const QString& name)
{
    std::lock_guard lock(mutex_);
    removed_.remove(name);
}

void FakeShelfBookmarks::replace(const QString& name)
{
    std::lock_guard lock(mutex_);
    // Each replacement raises the inode by 1000, so bookmarks made earlier resolve as stale.
    ++replaced_[name];
}

void FakeShelfBookmarks::rename(const QString& name, const QString& newName)
{
    std::lock_guard lock(mutex_);
    renamed_.insert(name, newName);
    // The new name leads to the same underlying file as the old one, so both have one inode. If
    // the old name was itself an alias, its target is passed on, as inodeOf() follows a single
    // step only.
    aliases_.insert(newName, aliases_.value(name, name));
}

// The caller must hold mutex_; it is not recursive, so locking again here would deadlock.
quint64 FakeShelfBookmarks::inodeOf(const QString& name) const
{
    const QString file = aliases_.value(name, name);
    // The final 1 keeps the inode from being zero. A hash ending in 000042 gives 43, and 2043
    // after two replacements.
    return qHash(file) % 1000000 + 1000 * quint64(replaced_.value(file)) + 1;
}

Result<QByteArray, QString> FakeShelfBookmarks::makeBookmark(const QUrl& url) const
{
    std::lock_guard lock(mutex_);
    const QString name = nameOf(url);
    if (name.isEmpty() || failBookmark_.contains(name) || removed_.contains(name))
        return Result<QByteArray, QString>::failure(QStringLiteral("cannot bookmark"));
    ++made_;
    // The bookmark is the name and the inode of this moment, such as "a.txt|43"; resolve() splits
    // it at the bar, so a name must not contain one.
    return QStringLiteral("%1|%2").arg(name).arg(inodeOf(name)).toUtf8();
}

FileShelfResolution FakeShelfBookmarks::resolve(const QByteArray& bookmark) const
{
    std::lock_guard lock(mutex_);
    const QList<QByteArray> parts = bookmark.split('|');
    if (parts.size() != 2)
        return FileShelfResolution::unavailable();
    const QString name = QString::fromUtf8(parts[0]);
    if (removed_.contains(name))
        return FileShelfResolution::unavailable();
    const QString now = renamed_.value(name, name);
    // Stale when the name has changed or the inode differs from the one in the bookmark:
    // "a.txt|43" is still found after one replace(), but as stale, since the inode is now 1043.
    const bool stale = renamed_.contains(name) || inodeOf(name) != parts[1].toULongLong();
    return FileShelfResolution::found(url(now), stale);
}

Result<FileShelfFileInfo, QString> FakeShelfBookmarks::fileInfo(const QUrl& url) const
{
    std::lock_guard lock(mutex_);
    const QString name = nameOf(url);
    if (name.isEmpty() || failInfo_.contains(name) || removed_.contains(name))
        return Result<FileShelfFileInfo, QString>::failure(QStringLiteral("cannot read"));
    FileShelfFileInfo info;
    info.name = name;
    // A test makes a directory by ending its name with a slash.
    info.isDirectory = name.endsWith(QLatin1Char('/'));
    info.identity = {QStringLiteral("V"), inodeOf(name), url.path()};
    return info;
}

bool FakeShelfBookmarks::startAccessing(const QUrl&) const
{
    std::lock_guard lock(mutex_);
    // Access is granted for any URL and only counted, so accessCount() is back at zero once each
    // start has had its stop.
    ++accessing_;
    return true;
}

void FakeShelfBookmarks::stopAccessing(const QUrl&) const
{
    std::lock_guard lock(mutex_);
    --accessing_;
}

int FakeShelfBookmarks::accessCount() const
{
    std::lock_guard lock(mutex_);
    return accessing_;
}

int FakeShelfBookmarks::bookmarksMade() const
{
    std::lock_guard lock(mutex_);
    return made_;
}

BackgroundWork::Runner HeldWork::runner()
{
    // Shares the queue and the flag instead of pointing at this object, so a later setImmediate()
    // also reaches runners already handed out, and they may outlive it.
    return [jobs = jobs_, immediate = immediate_](std::function<void()> job) {
        if (*immediate)
            job();
        else
            jobs->push_back(std::move(job));
    };
}

int HeldWork::runAll()
{
    int ran = 0;
    while (!jobs_->empty()) {
        auto job = std::move(jobs_->front());
        // Taken off the queue before it runs, since the job may append others; the loop then runs
        // those too.
        jobs_->pop_front();
        job();
        ++ran;
    }
    return ran;
}

FileShelfFixture::FileShelfFixture()
{
    // The clocks read `now` at each call, so a test can move time by assigning to it. They hold
    // `this`, so the fixture must stay where it was built.
    service = std::make_unique<FileShelfService>(
        std::make_unique<FileShelfStore>(folder(), [this] { return now; }), [this] { return now; }, bookmarks,
        work.runner());
}

// Members go in reverse order of declaration, so the service is destroyed before the work, the
// bookmarks and the folder it uses.
FileShelfFixture::~FileShelfFixture() = default;

FileShelfItem FileShelfFixture::itemFor(const QString& name, int n) const
{
    // The name must be readable and bookmarkable at this point, as both results are used directly.
    // Each call also adds one to bookmarksMade().
    const auto info = bookmarks->fileInfo(FakeShelfBookmarks::url(name));
    FileShelfItem item;
    // The number fills the last group, so ids are predictable: 3 gives one ending in 000000000003.
    item.id = QUuid::fromString(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')));
    item.bookmark = *bookmarks->makeBookmark(FakeShelfBookmarks::url(name));
    item.name = name;
    item.identity = info->identity;
    // An hour ago plus n seconds, so later entries are newer yet all lie in the past for small n.
    item.addedAt = now.addSecs(-3600 + n);
    return item;
}

void FileShelfFixture::writeShelf(const QStringList& names)
{
    QList<FileShelfItem> items;
    for (const QString& name : names)
        items.append(itemFor(name, int(items.size())));
    FileShelfStore store(folder());
    QVERIFY(store.saveNow(items, 1));
}

void FileShelfFixture::load()
{
    bool done = false;
    service->load([&] { done = true; });
    QTRY_VERIFY(done);
}

FileShelfAddResult FileShelfFixture::add(const QStringList& names)
{
    QList<QUrl> urls;
    // A name with a colon is taken as a whole URL, which lets a test add something that is not on
    // the shelf's fake disk.
    for (const QString& name : names)
        urls.append(name.contains(QLatin1Char(':')) ? QUrl(name) : FakeShelfBookmarks::url(name));
    std::optional<FileShelfAddResult> result;
    service->add(urls, [&](FileShelfAddResult r) { result = std::move(r); });
    // QTRY_VERIFY returns without a value when it fails, so it needs a void lambda here. After a
    // timeout the test is marked failed and a default result is returned.
    [&] { QTRY_VERIFY(result.has_value()); }();
    return result.value_or(FileShelfAddResult{});
}

FileShelfService::ItemStatus FileShelfFixture::status(const QUuid& id)
{
    std::optional<FileShelfService::ItemStatus> result;
    service->itemStatus(id, [&](FileShelfService::ItemStatus s) { result = s; });
    [&] { QTRY_VERIFY(result.has_value()); }();
    return result.value_or(FileShelfService::ItemStatus{});
}

QStringList FileShelfFixture::names() const
{
    return namesOf(service->items());
}

QStringList FileShelfFixture::namesOnDisk() const
{
    // A store of its own reads the file afresh, so this shows what was saved and not what the
    // service holds in memory.
    FileShelfStore store(folder());
    if (!QFileInfo::exists(store.shelfFile()))
        return {};
    const auto loaded = store.loadNow();
    if (!loaded || !loaded->has_value())
        return {QStringLiteral("<unreadable>")};
    return namesOf(**loaded);
}

QStringList namesOf(const QList<QUrl>& urls)
{
    QStringList names;
    // URLs outside /shelf/ appear in full, so that a comparison shows them instead of an empty
    // name.
    for (const QUrl& url : urls)
        names << (nameOf(url).isEmpty() ? url.toString() : nameOf(url));
    return names;
}

QStringList namesOf(const QList<FileShelfItem>& items)
{
    QStringList names;
    for (const FileShelfItem& item : items)
        names << item.name;
    return names;
}

} // namespace pindle::testing
