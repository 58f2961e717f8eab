// The shelf service over fake bookmarks and a real store: where each added
// URL goes, the rechecks after work done beside the main thread, renewal of
// stale bookmarks, saving and the load outcomes.

#include "platform/file_bookmark.h"
#include "support/file_shelf_fixture.h"

#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

using namespace pindle;
using namespace pindle::testing;

namespace {

// The system's bookmarks on a file system without a volume UUID (tmpfs,
// overlays, network mounts).
class BookmarksWithoutVolume final : public FileShelfBookmarking
{
public:
    Result<QByteArray, QString> makeBookmark(const QUrl& url) const override { return system_.makeBookmark(url); }
    FileShelfResolution resolve(const QByteArray& bookmark) const override { return system_.resolve(bookmark); }
    Result<FileShelfFileInfo, QString> fileInfo(const QUrl& url) const override
    {
        // A failed lookup goes back with its error unchanged; a successful one is copied so that
        // its identity can be altered.
        const auto found = system_.fileInfo(url);
        if (!found)
            return found;
        FileShelfFileInfo info = *found;
        // The rest of the identity stays as the system reported it, so telling two files apart has
        // to work without a volume.
        info.identity.volume.reset();
        return info;
    }
    bool startAccessing(const QUrl& url) const override { return system_.startAccessing(url); }
    void stopAccessing(const QUrl& url) const override { system_.stopAccessing(url); }
    void completeIdentity(FileShelfIdentity& identity, const QByteArray& bookmark) const override
    {
        system_.completeIdentity(identity, bookmark);
    }

private:
    // Every call is passed on to the real system bookmarks, and fileInfo is the one place where an
    // answer is changed.
    SystemFileShelfBookmarks system_;
};

} // namespace

// The class holds no state. The tests build a FileShelfFixture of their own, except the last,
// which wires the service to real files by hand. Tests that need operations to overlap turn off
// immediate work, start the operations, run the queued jobs with runAll and then wait for the
// answers.
class FileShelfServiceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs a slot ending in _data with the test of the same name and runs that test once
    // for each row.
    void sortsEachAddedFile_data();
    void sortsEachAddedFile();
    void twoAddsPreparedTogetherAddOnce();
    void addingBeforeLoadingFails();
    void loads_data();
    void loads();
    void renewsAStaleBookmarkOnce();
    void renewalDoesNotBringARemovedEntryBack();
    void reportsGoneFiles();
    void oneLookAtATimePerEntry();
    void failedSaveKeepsTheEntries();
    void removeAndClearWriteOnlyChanges();
    void namesInAnotherEncodingAreTwoFiles();
};

// Each row gives the size of the shelf, the request and the four lists it has to be split into. A
// name that is asked for twice can end up in two of the lists.
void FileShelfServiceTest::sortsEachAddedFile_data()
{
    QTest::addColumn<int>("onShelf"); // entries s0 … s(n−1)
    QTest::addColumn<QStringList>("request");
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("duplicates");
    QTest::addColumn<QStringList>("full");
    QTest::addColumn<QStringList>("failed");

    const QStringList none;
    // The shelf holds 50 entries. With 48 there is room for two, so a and b go in, and c and d are
    // turned away in the order they were asked for.
    QTest::newRow("48 + 4") << 48 << QStringList{"a", "b", "c", "d"} << QStringList{"a", "b"} << none
                            << QStringList{"c", "d"} << none;
    // The check for duplicates has to win over the check for room: s3 is already there, so it must
    // not be reported as rejected.
    QTest::newRow("full, but a duplicate is a duplicate") << 50 << QStringList{"s3", "new"} << none
                                                          << QStringList{"s3"} << QStringList{"new"} << none;
    // The second a is compared with what this same request adds, so a is both added and a
    // duplicate although the shelf began empty.
    QTest::newRow("one file twice in a request") << 0 << QStringList{"a", "b", "a"} << QStringList{"a", "b"}
                                                 << QStringList{"a"} << none << none;
    // The new name belongs to the same file as s1, so the match has to come from the file's
    // identity and not from its name.
    QTest::newRow("renamed on its disk") << 2 << QStringList{"s1 renamed"} << none << QStringList{"s1 renamed"}
                                         << none << none;
    // Three ways to fail: no file information, no bookmark, and a URL that is not a local file.
    // One failure does not stop the rest, so a is still added, and the failures keep their order.
    QTest::newRow("unreadable, unbookmarkable, a web link")
        << 1 << QStringList{"unreadable", "a", "nobookmark", "https://example.com/x.pdf"} << QStringList{"a"} << none
        << none << QStringList{"unreadable", "nobookmark", "https://example.com/x.pdf"};
    // With 49 entries one place is left. The failed file is first in line but must not use it up:
    // a takes the place and b finds the shelf full.
    QTest::newRow("a failed file takes no room") << 49 << QStringList{"unreadable", "a", "b"} << QStringList{"a"}
                                                 << none << QStringList{"b"} << QStringList{"unreadable"};
}

void FileShelfServiceTest::sortsEachAddedFile()
{
    QFETCH(int, onShelf);
    QFETCH(QStringList, request);
    QFETCH(QStringList, added);
    QFETCH(QStringList, duplicates);
    QFETCH(QStringList, full);
    QFETCH(QStringList, failed);

    FileShelfFixture f;
    QStringList shelf;
    for (int n = 0; n < onShelf; ++n)
        shelf << QStringLiteral("s%1").arg(n);
    f.writeShelf(shelf);
    // These are set for each row alike and matter only where the shelf or the request uses the
    // names.
    f.bookmarks->failInfo("unreadable");
    f.bookmarks->failBookmark("nobookmark");
    f.bookmarks->sameFileAs("s1 renamed", "s1");
    f.load();

    const FileShelfAddResult result = f.add(request);
    // The lists are compared with their order, so each outcome has to keep the order of the
    // request.
    QCOMPARE(namesOf(result.added), added);
    QCOMPARE(namesOf(result.duplicates), duplicates);
    QCOMPARE(namesOf(result.rejectedAsFull), full);
    QCOMPARE(namesOf(result.failed), failed);
    // New entries go behind the old ones, and the file already agrees with memory when the answer
    // arrives. In the first row both hold s0 to s47, then a and b.
    QCOMPARE(f.names(), shelf + added);
    QCOMPARE(f.namesOnDisk(), shelf + added);
    for (const FileShelfItem& item : result.added) {
        // The time comes from the fixture's clock, so it can be compared exactly.
        QCOMPARE(item.addedAt, f.now);
        QVERIFY(!item.id.isNull());
    }
}

// With immediate work off, the jobs wait for runAll, and both adds are prepared before either is
// applied. What the preparation saw may be out of date by then, so duplicates and room have to be
// checked again at the moment of adding.
void FileShelfServiceTest::twoAddsPreparedTogetherAddOnce()
{
    FileShelfFixture f;
    f.writeShelf({});
    f.load();
    f.work.setImmediate(false);
    std::optional<FileShelfAddResult> first;
    std::optional<FileShelfAddResult> second;
    f.service->add({FakeShelfBookmarks::url("a"), FakeShelfBookmarks::url("b")},
                   [&](FileShelfAddResult r) { first = r; });
    f.service->add({FakeShelfBookmarks::url("a")}, [&](FileShelfAddResult r) { second = r; });
    // Both were read against the same empty shelf.
    QCOMPARE(f.work.runAll(), 2);
    // The answers may come through the event loop, which QTRY_VERIFY keeps running while it waits;
    // a plain QVERIFY could look too early.
    QTRY_VERIFY(first && second);
    QCOMPARE(namesOf(first->added), QStringList({"a", "b"}));
    QCOMPARE(namesOf(second->duplicates), QStringList{"a"});
    QVERIFY(second->added.isEmpty());
    QCOMPARE(f.names(), QStringList({"a", "b"}));

    // Room taken by an add that was prepared at the same time.
    for (int n = 0; n < 47; ++n)
        f.service->add({FakeShelfBookmarks::url(QStringLiteral("x%1").arg(n))}, {});
    // The shelf has 2 entries and 47 more adds are waiting, which makes 49, so just one of y1 and
    // y2 fits. This add is the last one asked for, and its answer therefore shows that those
    // before it have been applied.
    std::optional<FileShelfAddResult> late;
    f.service->add({FakeShelfBookmarks::url("y1"), FakeShelfBookmarks::url("y2")},
                   [&](FileShelfAddResult r) { late = r; });
    f.work.runAll();
    QTRY_VERIFY(late);
    QCOMPARE(namesOf(late->added), QStringList{"y1"});
    QCOMPARE(namesOf(late->rejectedAsFull), QStringList{"y2"});
    QCOMPARE(f.service->items().size(), 50);
}

// Before a load the service can't know what the file holds. An add that started from an empty
// shelf could save over existing entries, so the whole request has to fail.
void FileShelfServiceTest::addingBeforeLoadingFails()
{
    FileShelfFixture f;
    const FileShelfAddResult result = f.add({"a", "b"});
    QCOMPARE(namesOf(result.failed), QStringList({"a", "b"}));
    QVERIFY(result.added.isEmpty() && result.duplicates.isEmpty() && result.rejectedAsFull.isEmpty());
    QVERIFY(f.service->items().isEmpty());
    // The request is refused before any work is done on the files.
    QCOMPARE(f.bookmarks->bookmarksMade(), 0);
}

// A damaged file leaves the service ready, with a notice for the user. A newer or oversized file
// leaves it not ready, with a problem, because adding and saving would destroy a shelf that may
// still be good.
void FileShelfServiceTest::loads_data()
{
    QTest::addColumn<QByteArray>("file"); // "<none>", "<items>" or the bytes
    QTest::addColumn<bool>("ready");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<QString>("problem");

    QTest::newRow("first launch") << QByteArray("<none>") << true << QString() << QString();
    QTest::newRow("a shelf") << QByteArray("<items>") << true << QString() << QString();
    // The only item is an empty object without the required fields, and one bad item makes the
    // whole file count as damaged.
    QTest::newRow("damaged") << QByteArray("{\"version\":1,\"items\":[{}]}") << true
                             << FileShelfService::damagedNotice() << QString();
    QTest::newRow("newer") << QByteArray("{\"version\":2,\"items\":[]}") << false << QString()
                           << FileShelfService::newerVersionProblem();
    // A run of braces is not valid JSON either, so this row also shows that the size is judged
    // before the content.
    QTest::newRow("far too large") << QByteArray(FileShelfStore::maxFileBytes + 10, '{') << false << QString()
                                   << FileShelfService::cannotOpenProblem();
}

void FileShelfServiceTest::loads()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, ready);
    QFETCH(QString, notice);
    QFETCH(QString, problem);

    FileShelfFixture f;
    if (file == "<items>") {
        f.writeShelf({"a", "b"});
    } else if (file != "<none>") {
        // The bytes are written directly, past the store, so that a row can hold content the store
        // itself would not write.
        QVERIFY(QDir().mkpath(f.folder()));
        QFile out(f.folder() + "/shelf.json");
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(file);
    }
    // Kept for the rows that end not ready, where the file must have the same bytes at the end of
    // the test.
    const QByteArray before = file == "<none>" ? QByteArray() : [&] {
        QFile in(f.folder() + "/shelf.json");
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }();
    // Asked twice while the first load runs: both answered once it is done.
    QList<bool> answers;
    // The state is read inside the callback, so an answer given before the outcome was stored
    // would show up as a wrong value.
    f.service->load([&] { answers << f.service->isReady(); });
    f.service->load([&] { answers << f.service->isReady(); });
    QTRY_COMPARE(answers.size(), 2);
    QCOMPARE(answers, QList<bool>({ready, ready}));
    QCOMPARE(f.service->isReady(), ready);
    QCOMPARE(f.service->notice().value_or(QString()), notice);
    QCOMPARE(f.service->storageProblem().value_or(QString()), problem);
    QCOMPARE(f.names(), file == "<items>" ? QStringList({"a", "b"}) : QStringList());

    // A second load after success does nothing; after failure nothing is
    // ever written over the file, whatever the user does.
    f.load();
    const FileShelfAddResult result = f.add({"c"});
    if (!ready) {
        QCOMPARE(namesOf(result.failed), QStringList{"c"});
        QFile in(f.folder() + "/shelf.json");
        QVERIFY(in.open(QIODevice::ReadOnly));
        // By now the service has been asked to load three times and to add once, and none of that
        // may have changed a byte.
        QCOMPARE(in.readAll(), before);
    } else {
        QCOMPARE(namesOf(result.added), QStringList{"c"});
    }
}

// After a rename the old bookmark still leads to the file but is stale. Asking for the status
// finds the new place, makes a new bookmark and saves the entry where it stood, with its ID and
// date kept.
void FileShelfServiceTest::renewsAStaleBookmarkOnce()
{
    FileShelfFixture f;
    f.writeShelf({"a", "report.pdf"});
    f.load();
    // A copy, so the old name and bookmark are still there to compare with after the renewal.
    const FileShelfItem before = f.service->items().at(1);
    f.bookmarks->rename("report.pdf", "report final.pdf");

    QCOMPARE(f.status(before.id), FileShelfService::ItemStatus::at(FakeShelfBookmarks::url("report final.pdf")));
    const FileShelfItem after = f.service->items().at(1);
    QCOMPARE(after.id, before.id);
    QCOMPARE(after.addedAt, before.addedAt);
    QCOMPARE(after.name, QStringLiteral("report final.pdf"));
    QVERIFY(after.bookmark != before.bookmark);
    QCOMPARE(f.namesOnDisk(), QStringList({"a", "report final.pdf"}));
    // No access to the file may be left open once the renewal is over.
    QCOMPARE(f.bookmarks->accessCount(), 0);

    // Renewed: the next look finds it current and writes nothing.
    const int made = f.bookmarks->bookmarksMade();
    QCOMPARE(f.status(before.id), FileShelfService::ItemStatus::at(FakeShelfBookmarks::url("report final.pdf")));
    // The count was taken after the renewal, so a higher number would mean that the new bookmark
    // was taken for stale again.
    QCOMPARE(f.bookmarks->bookmarksMade(), made);
}

// The look at the file starts while the entry exists and ends after it was removed. The renewal
// therefore has to find the entry by its ID again; writing back what it remembered would restore
// the entry in memory and on disk.
void FileShelfServiceTest::renewalDoesNotBringARemovedEntryBack()
{
    FileShelfFixture f;
    f.writeShelf({"a", "b"});
    f.load();
    const QUuid id = f.service->items().at(0).id;
    // This makes the bookmark of a stale, so the look leads to a renewal and not just to an
    // answer.
    f.bookmarks->replace("a");
    f.work.setImmediate(false);
    std::optional<FileShelfService::ItemStatus> status;
    f.service->itemStatus(id, [&](FileShelfService::ItemStatus s) { status = s; });
    bool removed = false;
    // The order matters: the removal is asked for after the look has been queued and before its
    // job runs.
    f.service->remove(id, [&] { removed = true; });
    f.work.runAll();
    QTRY_VERIFY(status && removed);
    // The caller still gets a true answer about the file; it is just the shelf that must not
    // change.
    QVERIFY(status->available);
    QCOMPARE(f.names(), QStringList{"b"});
    QCOMPARE(f.namesOnDisk(), QStringList{"b"});
}

void FileShelfServiceTest::reportsGoneFiles()
{
    FileShelfFixture f;
    f.writeShelf({"a"});
    f.load();
    f.bookmarks->remove("a");
    QCOMPARE(f.status(f.service->items().at(0).id), FileShelfService::ItemStatus::unavailable());
    // An ID that is not on the shelf gets the same answer as a file that is gone.
    QCOMPARE(f.status(QUuid::createUuid()), FileShelfService::ItemStatus::unavailable());
    // A look reports and does not remove, so the entry keeps its place although its file can't be
    // found.
    QCOMPARE(f.names(), QStringList{"a"});
}

// A request for an entry that is already being looked at joins that look and shares its result.
// Asking for a, a, b, a makes two jobs but four answers, three for a and one for b.
void FileShelfServiceTest::oneLookAtATimePerEntry()
{
    FileShelfFixture f;
    f.writeShelf({"a", "b"});
    f.load();
    f.bookmarks->replace("a"); // stale: the answer renews and saves
    f.work.setImmediate(false);
    const QUuid a = f.service->items().at(0).id;
    const QUuid b = f.service->items().at(1).id;
    QList<FileShelfService::ItemStatus> answers;
    for (const QUuid& id : {a, a, b, a})
        f.service->itemStatus(id, [&](FileShelfService::ItemStatus status) { answers << status; });
    // The file of "a" does not answer yet: asking again adds no work.
    QCOMPARE(f.work.runAll(), 2);
    QTRY_COMPARE(answers.size(), 4);
    // The answers are counted and not compared in sequence, as the order between a and b is not
    // part of the rule.
    QCOMPARE(answers.count(FileShelfService::ItemStatus::at(FakeShelfBookmarks::url("a"))), 3);
    QCOMPARE(answers.count(FileShelfService::ItemStatus::at(FakeShelfBookmarks::url("b"))), 1);
    // Renewed once; the next look is new work again.
    f.service->itemStatus(a, {});
    // A finished look has to be forgotten. If it still counted as running, this request would add
    // no job and would wait for an answer that has already been given.
    QCOMPARE(f.work.runAll(), 1);
}

// The entries in memory do not depend on the save. Each save writes the whole list, so the next
// one that succeeds also brings in what an earlier one could not write.
void FileShelfServiceTest::failedSaveKeepsTheEntries()
{
    FileShelfFixture f;
    f.writeShelf({"a"});
    f.load();
    // The folder is taken away and a file put in its place.
    QVERIFY(QDir(f.folder()).removeRecursively());
    // A plain file at this path keeps the folder from being created, and that stops root as well,
    // which taking away permissions would not.
    QFile blocker(f.folder());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    const FileShelfAddResult result = f.add({"b"});
    // The add counts as done although its save failed; the failure is reported through
    // storageProblem alone.
    QCOMPARE(namesOf(result.added), QStringList{"b"});
    QCOMPARE(f.names(), QStringList({"a", "b"}));
    QCOMPARE(f.service->storageProblem(), std::optional<QString>(FileShelfService::saveFailedProblem()));

    QVERIFY(QFile::remove(f.folder()));
    f.add({"c"});
    // Adding c made the folder again and wrote all three entries, b among them, and that success
    // clears the problem.
    QCOMPARE(f.service->storageProblem(), std::nullopt);
    QCOMPARE(f.namesOnDisk(), QStringList({"a", "b", "c"}));
}

// A call that changes nothing answers at once and leaves the disk alone. One that changes the
// shelf answers after the file is written and emits itemsChanged once.
void FileShelfServiceTest::removeAndClearWriteOnlyChanges()
{
    FileShelfFixture f;
    f.load(); // a first launch: no file
    bool done = false;
    f.service->remove(QUuid::createUuid(), [&] { done = true; });
    // Checked without waiting: with nothing to save, the callback has to run before remove
    // returns.
    QVERIFY(done);
    done = false;
    f.service->clear([&] { done = true; });
    QVERIFY(done);
    QVERIFY(!QFileInfo::exists(f.folder() + "/shelf.json"));

    f.add({"a", "b"});
    // The spy starts after the add, so its count of 2 stands for one removal and one clear.
    QSignalSpy changes(f.service.get(), &FileShelfService::itemsChanged);
    done = false;
    f.service->remove(f.service->items().at(0).id, [&] { done = true; });
    QTRY_VERIFY(done);
    QCOMPARE(f.namesOnDisk(), QStringList{"b"});
    done = false;
    f.service->clear([&] { done = true; });
    QTRY_VERIFY(done);
    QCOMPARE(changes.count(), 2);
    // Clearing writes an empty shelf and does not delete the file.
    QVERIFY(QFileInfo::exists(f.folder() + "/shelf.json"));
    QCOMPARE(f.namesOnDisk(), QStringList());
}

void FileShelfServiceTest::namesInAnotherEncodingAreTwoFiles()
{
    // Two names written in Latin-1 by an older program: as text both read
    // "report-\ufffd.txt", but they are two files.
    QTemporaryDir dir;
    QList<QUrl> files;
    // The bytes 0xE9, 0xE8 and 0xEA are not valid UTF-8 when a dot follows, so decoding turns each
    // into the same replacement character.
    for (const char* name : {"/report-\xe9.txt", "/report-\xe8.txt", "/report-\xea.txt"}) {
        const QByteArray path = QFile::encodeName(dir.path()) + name;
        // The file is created by its raw bytes, since a QString could not carry them. O_EXCL
        // refuses a name that exists, so the three names are sure to be three files.
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        QVERIFY(fd >= 0);
        ::close(fd);
        files.append(FileBookmark::fileUrl(path));
    }
    const auto bookmarks = std::make_shared<BookmarksWithoutVolume>();
    // Each launch has a new store and a new service over the same folder, so whatever it knows
    // about earlier adds was read from the shelf file.
    const auto launch = [&] {
        auto service = std::make_unique<FileShelfService>(std::make_unique<FileShelfStore>(dir.filePath("FileShelf")),
                                                          Clock(), bookmarks);
        bool loaded = false;
        service->load([&] { loaded = true; });
        // On failure QTRY_VERIFY leaves the function around it with a plain return, which a lambda
        // that returns a value can't contain. The inner lambda returns nothing and so gives the
        // macro a place to work.
        [&] { QTRY_VERIFY(loaded); }();
        return service;
    };
    const auto add = [](FileShelfService& service, const QList<QUrl>& urls) {
        std::optional<FileShelfAddResult> result;
        service.add(urls, [&](FileShelfAddResult r) { result = std::move(r); });
        [&] { QTRY_VERIFY(result.has_value()); }();
        return result.value_or(FileShelfAddResult{});
    };

    auto service = launch();
    QCOMPARE(add(*service, {files[0]}).added.size(), 1);
    FileShelfAddResult result = add(*service, {files[1]});
    QCOMPARE(result.added.size(), 1);
    QVERIFY(result.duplicates.isEmpty());

    // The next launch reads the shelf back and still tells them apart.
    service = launch();
    // The third file reads the same as text but was never added, so it has to come out as new
    // while the other two are recognised.
    result = add(*service, {files[0], files[1], files[2]});
    QCOMPARE(result.duplicates, (QList<QUrl>{files[0], files[1]}));
    QCOMPARE(result.added.size(), 1);
    QCOMPARE(service->items().size(), 3);
}

QTEST_GUILESS_MAIN(FileShelfServiceTest)
#include "tst_file_shelf_service.moc"
