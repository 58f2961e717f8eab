// The shelf file: what loading makes of each kind of file on disk, that a
// refused file is never touched, the moving aside of damaged files, the
// generation check of saves and the exact written form.

#include "fileshelf/file_shelf_store.h"

#include <QtTest>

#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <future>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

using namespace pindle;
using Json = nlohmann::json;

namespace {

// Everything follows from n, so a test can name the item it expects by its number. The number
// fills the last twelve digits of the ID: item(7) ends in 000000000007.
FileShelfItem item(int n)
{
    FileShelfItem item;
    item.id = QUuid::fromString(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')));
    item.bookmark = QByteArray("bookmark ") + QByteArray::number(n);
    item.name = QStringLiteral("file %1.txt").arg(n);
    // Even numbers are directories, so a list of two or more holds both kinds.
    item.isDirectory = n % 2 == 0;
    item.identity = {QStringLiteral("0F3A-11AA"), quint64(1000 + n), QStringLiteral("/home/ann/file %1.txt").arg(n)};
    // The remainder keeps the seconds valid: item(59) was added at 09:00:59, and item(60) would
    // start again at 09:00:00.
    item.addedAt = QDateTime(QDate(2026, 3, 2), QTime(9, 0, n % 60), Qt::UTC);
    return item;
}

// Gives count items in ascending order from first on: items(3) is 0, 1, 2.
Json items(int count, int first = 0)
{
    Json list = Json::array();
    for (int n = first; n < first + count; ++n)
        list.push_back(item(n).toJson());
    return list;
}

QByteArray text(const Json& json)
{
    return QByteArray::fromStdString(json.dump());
}

// The version is a Json value and not an int, so that a row can also write it as text.
QByteArray shelf(const Json& list, Json version = 1)
{
    return text(Json{{"version", version}, {"items", list}});
}

// A file that can't be opened gives a marker that no test writes, so it can't be mistaken for an
// empty file.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A short write counts as a failure. The file is closed, and its buffer written out, when the
// function returns.
bool writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

} // namespace

// The first tests call loadNow and saveNow and have the result on return. The last two use load
// and save, which hand the work to a queue, and so they have to wait for answers or hold a job in
// place.
class FileShelfStoreTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void loads_data();
    void loads();
    void symlinkedShelfIsRefusedUntouched();
    void secondDamagedFileKeepsTheFirst();
    void savesByGeneration();
    void writesTheExactForm();
    void roundTripsThroughTheQueue();
    void quitEndsWhenItsDeadlinePassesDuringAJob();

private:
    // Owns the directory on disk, which goes away with everything in it when this is replaced or
    // destroyed.
    std::unique_ptr<QTemporaryDir> dir_;
    QString folder_;
    // What the clock given to the store returns. It stands still, so dated file names can be
    // predicted.
    QDateTime now_ = QDateTime(QDate(2026, 3, 2), QTime(9, 30), Qt::UTC);
    std::unique_ptr<FileShelfStore> store();
};

// Runs before each test and each data row, so none sees the files of another. The shelf folder is
// just a path at this point; a test or the first save has to create it.
void FileShelfStoreTest::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    folder_ = dir_->filePath(QStringLiteral("FileShelf"));
}

// The clock reads now_ through this at each call, so such a store must not outlive the test
// object.
std::unique_ptr<FileShelfStore> FileShelfStoreTest::store()
{
    return std::make_unique<FileShelfStore>(folder_, [this] { return now_; });
}

// The damaged items start out valid and are changed in one place each, so a row fails for the
// reason it names. A firstAt of -1 means there is no first item to compare.
void FileShelfStoreTest::loads_data()
{
    QTest::addColumn<QByteArray>("file"); // "<none>": no file
    QTest::addColumn<QString>("outcome"); // items, damaged, newer, storage
    QTest::addColumn<int>("count");       // items: how many, newer: the version
    QTest::addColumn<int>("firstAt");     // items: which item comes first

    const QByteArray none("<none>");
    Json missingBookmark = items(3);
    missingBookmark[1].erase("bookmark");
    Json wrongType = items(2);
    wrongType[0]["isDirectory"] = "yes";
    Json missingAddedAt = items(2);
    missingAddedAt[1].erase("addedAt");
    Json badBase64 = items(1);
    badBase64[0]["bookmark"] = "not base64!";
    Json badId = items(1);
    badId[0]["id"] = "nobody";
    Json negativeFileID = items(1);
    // The value is an integer, so a check of the type alone would let it through; it must not wrap
    // round to a huge unsigned ID.
    negativeFileID[0]["identity"]["fileID"] = -4;
    Json farDate = items(1);
    // This is a valid JSON number, so only a check of the range can refuse it.
    farDate[0]["addedAt"] = 1e300;
    Json extraKeys = items(2);
    extraKeys[0]["colour"] = "teal";
    // The list becomes 2, 0, 1, 2, 1. Keeping the first of each ID leaves 2, 0, 1, which is why
    // the row expects three items with item 2 in front.
    Json repeated = items(3);
    repeated.push_back(item(1).toJson());
    repeated.insert(repeated.begin(), item(2).toJson());

    QTest::newRow("no file: a first launch") << none << "items" << 0 << -1;
    QTest::newRow("three items") << shelf(items(3)) << "items" << 3 << 0;
    QTest::newRow("60 items keep the first 50") << shelf(items(60)) << "items" << 50 << 0;
    QTest::newRow("a repeated id keeps its first place") << shelf(repeated) << "items" << 3 << 2;
    QTest::newRow("keys it does not know are ignored") << shelf(extraKeys) << "items" << 2 << 0;
    QTest::newRow("version 0 reads as 1") << shelf(items(1), 0) << "items" << 1 << 0;
    QTest::newRow("version 2 is newer") << shelf(items(2), 2) << "newer" << 2 << -1;
    // The version is judged before the items are looked for, as a newer form need not have them.
    // Otherwise this file would be moved aside as damaged.
    QTest::newRow("version 7 without items is newer") << text(Json{{"version", 7}}) << "newer" << 7 << -1;
    QTest::newRow("not JSON") << QByteArray("shelf? what shelf") << "damaged" << 0 << -1;
    // An empty file is not a first launch: a file is there but holds no shelf, so it is moved
    // aside like other damage.
    QTest::newRow("empty file") << QByteArray() << "damaged" << 0 << -1;
    QTest::newRow("an array") << text(items(1)) << "damaged" << 0 << -1;
    QTest::newRow("version as text") << shelf(items(1), "1") << "damaged" << 0 << -1;
    QTest::newRow("no items") << text(Json{{"version", 1}}) << "damaged" << 0 << -1;
    QTest::newRow("items not a list") << shelf(Json::object()) << "damaged" << 0 << -1;
    QTest::newRow("an item without bookmark") << shelf(missingBookmark) << "damaged" << 0 << -1;
    QTest::newRow("an item without addedAt") << shelf(missingAddedAt) << "damaged" << 0 << -1;
    QTest::newRow("an item with a wrong type") << shelf(wrongType) << "damaged" << 0 << -1;
    QTest::newRow("a bookmark not in Base64") << shelf(badBase64) << "damaged" << 0 << -1;
    QTest::newRow("an id that is no UUID") << shelf(badId) << "damaged" << 0 << -1;
    QTest::newRow("a negative file id") << shelf(negativeFileID) << "damaged" << 0 << -1;
    QTest::newRow("a date out of any range") << shelf(farDate) << "damaged" << 0 << -1;
    // One byte over the cap. Spaces alone are no JSON document, so the outcome shows that the size
    // is checked first and that the file stays where it is.
    QTest::newRow("over the size cap") << QByteArray(FileShelfStore::maxFileBytes + 1, ' ') << "storage" << 0 << -1;
}

void FileShelfStoreTest::loads()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, outcome);
    QFETCH(int, count);
    QFETCH(int, firstAt);

    auto shelfStore = store();
    const bool hasFile = file != "<none>";
    if (hasFile) {
        QVERIFY(QDir().mkpath(folder_));
        QVERIFY(writeFile(shelfStore->shelfFile(), file));
    }

    // The result has two layers. An error means the file was refused and left alone; success
    // without a value means it was damaged and moved aside; success with a list is the shelf,
    // which is empty when there is no file.
    const FileShelfStore::Loaded loaded = shelfStore->loadNow();
    if (outcome == "items") {
        QVERIFY(loaded);
        QVERIFY(loaded->has_value());
        QCOMPARE((*loaded)->size(), count);
        if (firstAt >= 0)
            QCOMPARE((*loaded)->first(), item(firstAt));
        // Repeated items and those past 50 are dropped in memory only; the file keeps its bytes
        // until a save.
        if (hasFile)
            QCOMPARE(readFile(shelfStore->shelfFile()), file);
    } else if (outcome == "damaged") {
        QVERIFY(loaded);
        QVERIFY(!loaded->has_value());
        // The damaged file has left its place, so a new shelf can be saved there, and its bytes
        // survive under the other name.
        QVERIFY(!QFileInfo::exists(shelfStore->shelfFile()));
        QCOMPARE(readFile(shelfStore->unreadableFile()), file);
    } else if (outcome == "newer") {
        QVERIFY(!loaded);
        QCOMPARE(loaded.error(), FileShelfStore::Failure::newer(count));
        QCOMPARE(readFile(shelfStore->shelfFile()), file);
        // A newer file is not damage, so nothing may appear under the name for unreadable files.
        QVERIFY(!QFileInfo::exists(shelfStore->unreadableFile()));
    } else {
        QVERIFY(!loaded);
        QCOMPARE(loaded.error(), FileShelfStore::Failure::storage(QStringLiteral("Can't read the shelf.")));
        QCOMPARE(readFile(shelfStore->shelfFile()), file);
    }
}

// The target holds a valid shelf, so it is the link alone that gets it refused. The link must stay
// a link, and the target must keep its content.
void FileShelfStoreTest::symlinkedShelfIsRefusedUntouched()
{
    auto shelfStore = store();
    QVERIFY(QDir().mkpath(folder_));
    const QString target = dir_->filePath(QStringLiteral("elsewhere.json"));
    QVERIFY(writeFile(target, shelf(items(1))));
    QVERIFY(QFile::link(target, shelfStore->shelfFile()));

    const FileShelfStore::Loaded loaded = shelfStore->loadNow();
    QVERIFY(!loaded);
    QCOMPARE(loaded.error().kind, FileShelfStore::Failure::Kind::storage);
    QVERIFY(QFileInfo(shelfStore->shelfFile()).isSymLink());
    QCOMPARE(readFile(target), shelf(items(1)));

    // Root can read a file whatever its mode, so this part would not hold there.
    if (::geteuid() != 0) {
        // A file the user may not read is left where it is as well.
        QVERIFY(QFile::remove(shelfStore->shelfFile()));
        QVERIFY(writeFile(shelfStore->shelfFile(), shelf(items(1))));
        // Mode 0 denies reading to the owner too, but the folder would still allow a move. The
        // store must not take a file it can't read for a damaged one.
        QCOMPARE(::chmod(QFile::encodeName(shelfStore->shelfFile()).constData(), 0), 0);
        QCOMPARE(shelfStore->loadNow().error().kind, FileShelfStore::Failure::Kind::storage);
        QVERIFY(QFileInfo::exists(shelfStore->shelfFile()));
    }
}

// Each new damaged file takes the known name, and the one that had it moves to a dated name. The
// clock stands still, so both earlier files want 20260302-093000, and the second to get there has
// -2 added instead of replacing the first.
void FileShelfStoreTest::secondDamagedFileKeepsTheFirst()
{
    auto shelfStore = store();
    QVERIFY(QDir().mkpath(folder_));
    QVERIFY(writeFile(shelfStore->shelfFile(), "first damage"));
    // The star reaches the optional inside a successful result, so this asks for a damaged file
    // and not for an error.
    QVERIFY(!*shelfStore->loadNow());
    QVERIFY(writeFile(shelfStore->shelfFile(), "second damage"));
    QVERIFY(!*shelfStore->loadNow());
    QVERIFY(writeFile(shelfStore->shelfFile(), "third damage"));
    QVERIFY(!*shelfStore->loadNow());

    // The newest under the known name, each earlier one under a dated name.
    QCOMPARE(readFile(shelfStore->unreadableFile()), QByteArray("third damage"));
    QCOMPARE(readFile(folder_ + "/shelf.unreadable-20260302-093000.json"), QByteArray("first damage"));
    QCOMPARE(readFile(folder_ + "/shelf.unreadable-20260302-093000-2.json"), QByteArray("second damage"));
    QVERIFY(!QFileInfo::exists(shelfStore->shelfFile()));
}

// The generation puts snapshots in order. A save with a lower number than the last one written is
// skipped, so a late job can't put an old list over a newer one.
void FileShelfStoreTest::savesByGeneration()
{
    auto shelfStore = store();
    // Generations may start anywhere and leave gaps; they only have to grow.
    QVERIFY(shelfStore->saveNow({item(1)}, 4));
    QCOMPARE(shelfStore->savedGeneration(), 4);
    // An older snapshot that arrives late is dropped, and says so as success.
    QVERIFY(shelfStore->saveNow({item(2), item(3)}, 3));
    QCOMPARE(shelfStore->savedGeneration(), 4);
    QCOMPARE(readFile(shelfStore->shelfFile()), FileShelfStore::encode({item(1)}));

    // A failed save leaves the generation, so the next one writes again.
    QVERIFY(QFile::remove(shelfStore->shelfFile()));
    // rmdir takes an empty folder only, so this also shows that the saves left no other files
    // behind.
    QVERIFY(QDir(folder_).rmdir(folder_));
    QVERIFY(writeFile(folder_, "a file where the folder goes"));
    QVERIFY(!shelfStore->saveNow({item(5)}, 5));
    // Had the failed save counted as generation 5, the store would claim a state that never
    // reached the disk.
    QCOMPARE(shelfStore->savedGeneration(), 4);
    QVERIFY(QFile::remove(folder_));
    // The store makes the folder again by itself.
    QVERIFY(shelfStore->saveNow({item(6)}, 6));
    QCOMPARE(shelfStore->savedGeneration(), 6);

    // 60 read, 50 written back.
    QVERIFY(writeFile(shelfStore->shelfFile(), shelf(items(60))));
    const auto loaded = shelfStore->loadNow();
    // The first star opens the result and the second the optional list. Generation 7 is above 6,
    // so the 50 items that were read replace the 60 in the file.
    QVERIFY(shelfStore->saveNow(**loaded, 7));
    QCOMPARE(Json::parse(readFile(shelfStore->shelfFile()).toStdString())["items"].size(), 50u);
}

// Checks the written bytes and permissions, then loads the same items back, so a change to the
// writing or the reading side alone is noticed.
void FileShelfStoreTest::writesTheExactForm()
{
    auto shelfStore = store();
    // An empty shelf is a file with no items, not a missing file.
    QVERIFY(shelfStore->saveNow({}, 1));
    // The keys are in alphabetical order, as nlohmann's default object type keeps them, and there
    // are no spaces between the tokens.
    QCOMPARE(readFile(shelfStore->shelfFile()), QByteArray(R"({"items":[],"version":1})"));
    struct stat info{};
    QCOMPARE(::stat(QFile::encodeName(folder_).constData(), &info), 0);
    // The mask removes the file type and leaves the permission bits. The folder and the file in it
    // are open to their owner alone.
    QCOMPARE(info.st_mode & 07777, 0700u);
    QCOMPARE(::stat(QFile::encodeName(shelfStore->shelfFile()).constData(), &info), 0);
    QCOMPARE(info.st_mode & 07777, 0600u);

    FileShelfItem big = item(1);
    // The IDs made by item() have no letters. This one shows that the file holds upper case
    // without braces, where QUuid's own text form is lower case with braces.
    big.id = QUuid::fromString(QStringLiteral("{6f1c2d3e-4a5b-4c6d-8e7f-9a0b1c2d3e4f}"));
    // The length is given because the data begins with a zero byte, at which a C string would end.
    // The byte 0xFF can't stand in JSON text as it is, which is why bookmarks are written in
    // Base64.
    big.bookmark = QByteArray("\x00\xff\x10 bytes", 9);
    // This is the largest 64-bit number, 2^64 - 1. A signed type can't hold it, and a double would
    // round it to 2^64.
    big.identity = {std::nullopt, 18446744073709551615ull, QStringLiteral("/media/usb/Übersicht.pdf")};
    // addedAt counts seconds from the start of 2001 in UTC, so this time is written as 1.5, which
    // a double holds exactly.
    big.addedAt = QDateTime(QDate(2001, 1, 1), QTime(0, 0, 1, 500), Qt::UTC);
    FileShelfItem noPlace = item(2);
    noPlace.identity = {std::nullopt, std::nullopt, QStringLiteral("/tmp/x")};
    QVERIFY(shelfStore->saveNow({big, noPlace}, 2));

    const QByteArray written = readFile(shelfStore->shelfFile());
    QVERIFY(!written.contains('\n'));
    const Json document = Json::parse(written.toStdString());
    const Json& first = document["items"][0];
    QCOMPARE(first["id"].get<std::string>(), std::string("6F1C2D3E-4A5B-4C6D-8E7F-9A0B1C2D3E4F"));
    QCOMPARE(first["bookmark"].get<std::string>(), QByteArray("\x00\xff\x10 bytes", 9).toBase64().toStdString());
    QCOMPARE(first["addedAt"].get<double>(), 1.5);
    QVERIFY(first["identity"]["fileID"].is_number_unsigned());
    QCOMPARE(first["identity"]["fileID"].get<std::uint64_t>(), 18446744073709551615ull);
    // Looked for in the raw text as well: the digits have to be written in full, without an
    // exponent.
    QVERIFY(written.contains("\"fileID\":18446744073709551615"));
    QVERIFY(!first["identity"].contains("volume"));
    // A field without a value is left out and not written as null, so the path is all that remains
    // here.
    QCOMPARE(document["items"][1]["identity"], Json({{"path", "/tmp/x"}}));

    const auto loaded = shelfStore->loadNow();
    QCOMPARE(**loaded, (QList<FileShelfItem>{big, noPlace}));
}

void FileShelfStoreTest::roundTripsThroughTheQueue()
{
    auto shelfStore = store();
    // The answers are delivered for this object, and the callbacks hold references to the locals
    // below, so all of them have to live until the last answer has come.
    QObject context;
    // A success adds 1 and a failure 100, so the total of 3 stands for three successes; a single
    // failure would make it 102.
    int saved = 0;
    // Requested in order 1, 3, 2: the late 2 is dropped.
    shelfStore->save({item(1)}, 1, &context, [&](FileShelfStore::Saved result) { saved += result ? 1 : 100; });
    shelfStore->save({item(3)}, 3, &context, [&](FileShelfStore::Saved result) { saved += result ? 1 : 100; });
    shelfStore->save({item(2)}, 2, &context, [&](FileShelfStore::Saved result) { saved += result ? 1 : 100; });
    std::optional<FileShelfStore::Loaded> loaded;
    shelfStore->load(&context, [&](FileShelfStore::Loaded result) { loaded = std::move(result); });
    // The load was queued last, so once it has answered, the three saves before it have run and
    // answered too.
    QTRY_VERIFY(loaded.has_value());
    QCOMPARE(saved, 3);
    QCOMPARE((*loaded)->value(), QList<FileShelfItem>{item(3)});
}

void FileShelfStoreTest::quitEndsWhenItsDeadlinePassesDuringAJob()
{
    // A load that hangs (here in the clock it asks for the name of a second
    // damaged file, as a slow disk would anywhere), with a save queued behind it.
    QVERIFY(QDir().mkpath(folder_));
    QVERIFY(writeFile(folder_ + "/shelf.json", "second damage"));
    QVERIFY(writeFile(folder_ + "/shelf.unreadable.json", "first damage"));
    // The two promises fix the order between the threads: the load reports that it is inside the
    // clock, and it stays there until the test lets it go on.
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // released is copied into the clock, the other locals are used by reference. A promise can be
    // set once only, so the load must ask for the time a single time.
    auto shelfStore = std::make_unique<FileShelfStore>(folder_, [&, released] {
        entered.set_value();
        released.wait();
        return now_;
    });
    shelfStore->load(nullptr, {});
    shelfStore->save({item(1)}, 1, nullptr, {});
    // Without this wait the drain could come before the load has begun, and then the load would be
    // dropped along with the save.
    entered.get_future().wait();

    // The quit's time is up while the load runs: the save is dropped, and
    // the store can go once the load is over.
    QVERIFY(!shelfStore->drain(std::chrono::steady_clock::now()));
    // The expected message has to be announced before it is logged, and the test fails if it never
    // comes. The count is 1 because the save was dropped, while the load was already running.
    QTest::ignoreMessage(QtWarningMsg, "1 background jobs were dropped at the end of the quit's time limit.");
    release.set_value();
    // Shared with the thread below, which may still be running when the test has given up waiting
    // and returned.
    auto gone = std::make_shared<std::promise<void>>();
    std::future<void> goneFuture = gone->get_future();
    // The store is deleted on another thread so that a destructor that never ends can't hang the
    // test. release() hands over the ownership, and the thread signals after the delete has
    // finished.
    std::thread([doomed = shelfStore.release(), gone] {
        delete doomed;
        gone->set_value();
    }).detach();
    // Only a store that never goes waits this long; it is then left behind.
    QVERIFY2(goneFuture.wait_for(std::chrono::seconds(30)) == std::future_status::ready,
             "the store waited for a save that was dropped");
    // The load moved the damaged file away, and a save that ran after all would have put a new
    // file here.
    QVERIFY(!QFileInfo::exists(folder_ + "/shelf.json"));
    // The load was allowed to finish its work: the newer damage has taken the known name, as it
    // would without a quit.
    QCOMPARE(readFile(folder_ + "/shelf.unreadable.json"), QByteArray("second damage"));
}

QTEST_GUILESS_MAIN(FileShelfStoreTest)
#include "tst_file_shelf_store.moc"
