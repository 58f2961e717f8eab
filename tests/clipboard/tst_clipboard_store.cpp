/*
 * Runs the clip store against a real SQLite database and real files, in a fresh temporary folder
 * for each test. The store answers through callbacks; call() waits for them and hands back the
 * result, so a test reads from top to bottom. init() builds a store without opening it, so a test
 * decides what lies on disk before open(). makeStore() replaces the store on the same folder,
 * which acts as a restart. Many tests also open the database file through a second connection to
 * inspect the schema, plant triggers or alter rows behind the store's back.
 */
#include "clipboard/clipboard_store.h"
#include "clipboard/sqlite_database.h"
#include "support/await_completion.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace pindle;
using pindle::testing::awaitCompletion;
using Error = ClipboardStoreError;
using Code = ClipboardStoreError::Code;
using Outcome = ClipboardStore::InsertOutcome;

// Both types appear as columns in the data tables and so have to fit into a QVariant.
Q_DECLARE_METATYPE(std::optional<pindle::ClipKind>)
Q_DECLARE_METATYPE(pindle::ClipPayload)

namespace {

// Clip times are offsets from this fixed moment, so orders, ages and folder names do not depend on
// when the tests run.
const QDateTime start(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);

// Encodes a plain one-colour picture. The same size and colour give the same bytes, which the
// store would treat as the same clip, so tests that want separate images vary one of the two.
QByteArray png(int width, int height, QColor color = Qt::red)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Computes the CRC-32 that closes a PNG chunk, one bit at a time: it starts from all ones, works
// with the reflected polynomial and inverts the result.
quint32 crc32(const QByteArray& data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : data) {
        // Without the cast a byte above 0x7F could be sign-extended where char is signed, and
        // would disturb the upper 24 bits.
        crc ^= quint8(byte);
        // The mask 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is mixed in only for a set bit, without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Builds one chunk: data length, four-letter type, data, checksum, with both numbers in big-endian
// order. Empty data gives 12 bytes, as for IEND.
QByteArray pngChunk(const char* type, const QByteArray& data)
{
    QByteArray chunk(4, '\0');
    // The length counts the data alone, while the checksum below covers the type as well.
    qToBigEndian<quint32>(quint32(data.size()), chunk.data());
    const QByteArray body = QByteArray(type) + data;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(crc32(body), crc.data());
    return chunk + body + crc;
}

// A small, valid PNG file that claims to be 100,000 × 100,000 pixels: decoded,
// it would need 10 GB.
QByteArray decompressionBomb()
{
    // The 13 bytes hold width, height, bit depth, colour type and three more fields that stay
    // zero. At one byte per pixel, 100,000 × 100,000 makes the 10 GB.
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(100000, header.data());
    qToBigEndian<quint32>(100000, header.data() + 4);
    header[8] = 8; // bit depth
    header[9] = 0; // grey
    // qCompress() puts a four-byte length in front of the zlib stream, which PNG does not know, so
    // it is cut off. The 100,001 zeros are a single row: one filter byte and 100,000 grey pixels.
    const QByteArray zeros = qCompress(QByteArray(100001, '\0')).mid(4); // a zlib stream
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", zeros)
           + pngChunk("IEND", {});
}

// Returns the permission bits, or -1 if the path cannot be examined, which equals no real mode.
// lstat() looks at a link itself rather than at its target.
int fileMode(const QString& path)
{
    struct stat info{};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}

// An unreadable or missing file gives the same empty result as an empty one, so compare with known
// content where the difference matters.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the whole content; the file is closed on return, so the store sees the finished bytes.
// A failed QVERIFY marks the test as failed but leaves only this helper, not the calling test.
void writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
}

// Takes the time before the source, unlike CapturedClip, so that the source can be left out.
CapturedClip clip(ClipPayload payload, QDateTime at, std::optional<ClipSource> source = std::nullopt)
{
    return CapturedClip{std::move(payload), std::move(source), std::move(at)};
}

// The store names its files with upper-case ids without braces, while QUuid prints lower case with
// braces by default.
QString upperId(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

// Qt Test calls init() and cleanup() around each test and each row of its data table, so even the
// rows of one table start with separate folders.
class ClipboardStoreTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    // Opening
    void openingAnEmptyFolderCreatesAPrivateVersion2History();
    void openingTightensExistingFolders();
    void openingTwiceDoesNothingTheSecondTime();
    void aStoreWithNoPrivateFolderRefusesToOpen();
    void aDamagedHistoryIsMovedAsideNotDeleted_data();
    void aDamagedHistoryIsMovedAsideNotDeleted();
    void aNewerHistoryIsRefusedAndLeftUntouched();
    void aVersion1HistoryGainsFavorites();
    void openingSweepsOrphanPayloadsOnly();
    void aFolderThatCannotBeMadeIsReported();
    void operationsNeedAnOpenStore();

    // Recording
    void copyingAgainBumpsTheEntry();
    void sameCharactersAsTextAndLinkAreTwoEntries();
    void sizeLimits_data();
    void sizeLimits();
    void imagesGetPrivatePayloadAndThumbnailFiles();
    void imageFileNamesComeFromAFixedTable_data();
    void imageFileNamesComeFromAFixedTable();
    void undecodableImagesAreRefusedBeforeAnythingIsWritten_data();
    void undecodableImagesAreRefusedBeforeAnythingIsWritten();
    void aFailedInsertLeavesNoFiles();

    // Reading
    void search_data();
    void search();
    void pagesListPinnedFirstThenMostRecent();
    void loadingPayloads();
    void onlyAnAbsentFileCountsAsMissing_data();
    void onlyAnAbsentFileCountsAsMissing();
    void thumbnailLocation();
    void thumbnailsAreReadOnlyFromTheStoresOwnFiles_data();
    void thumbnailsAreReadOnlyFromTheStoresOwnFiles();

    // Changing and deleting
    void pinFavoriteAndTouch();
    void deletingTakesTheFilesAlong();
    void deletedTextLeavesNoTraceInTheFile();
    void aFailedDeleteKeepsRowsAndFiles();
    void clearingEverything();
    void retention_data();
    void retention();
    void namesFromTheDatabaseNeverReachOutsideThePayloadFolder();

private:
    // Turns a callback-style store operation into a returned result. T cannot be deduced from the
    // lambda and has to be named: the type inside the operation's Result, such as qint64 for
    // count(). The lambda gets the context object and the completion to pass on.
    template <typename T, typename Start>
    ClipboardStore::Result<T> call(Start start)
    {
        return awaitCompletion<ClipboardStore::Result<T>>(
            [&](QObject* context, std::function<void(ClipboardStore::Result<T>)> done) { start(context, done); });
    }

    void makeStore(ClipboardLimits limits = {});
    // The value tells whether a damaged history was moved aside; success is a separate matter.
    // Result<bool>(false) is therefore a normal opening, and QVERIFY(open()) tests for success,
    // not for the value.
    ClipboardStore::Result<bool> open() { return call<bool>([&](auto c, auto d) { store_->open(c, d); }); }
    // The outcome tells whether a new row was inserted or an existing one bumped, along with the
    // entry as it now stands.
    ClipboardStore::Result<Outcome> insert(const CapturedClip& captured)
    {
        return call<Outcome>([&](auto c, auto d) { store_->insert(captured, c, d); });
    }
    ClipEntry insertText(const QString& text, QDateTime at, std::optional<ClipSource> source = std::nullopt);
    ClipboardStore::Result<QList<ClipEntry>> page(const QString& query, std::optional<ClipKind> kind = std::nullopt,
                                                  bool favoritesOnly = false, int limit = 500)
    {
        return call<QList<ClipEntry>>(
            [&](auto c, auto d) { store_->page(query, kind, favoritesOnly, limit, c, d); });
    }
    // Gives -1 when the store reports an error, which keeps a store that is not open apart from an
    // empty one.
    qint64 count()
    {
        const auto result = call<qint64>([&](auto c, auto d) { store_->count(c, d); });
        return result ? *result : -1;
    }
    // Hidden files are included because an interrupted write leaves a name starting with a dot.
    // Sorting makes the lists comparable; a missing folder gives an empty list.
    QStringList payloadFiles() const
    {
        QStringList names = QDir(payloadDir()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        names.sort();
        return names;
    }
    QString payloadDir() const { return dir_ + QStringLiteral("/payloads"); }
    QString databasePath() const { return dir_ + QStringLiteral("/history.sqlite"); }
    // A second connection beside the store's own. It closes when the last pointer goes, so used as
    // a temporary it is gone at the end of the statement.
    std::shared_ptr<SQLiteDatabase> openDatabaseFile() const { return SQLiteDatabase::open(databasePath()); }

    std::unique_ptr<QTemporaryDir> home_;
    QString dir_;
    // The store's clock. Its callback reads this member at each call, so the time under which a
    // damaged history is filed is known.
    QDateTime now_ = start;
    std::unique_ptr<ClipboardStore> store_;
};

void ClipboardStoreTest::init()
{
    home_ = std::make_unique<QTemporaryDir>();
    QVERIFY(home_->isValid());
    // Nothing below the temporary folder exists yet, so a first open() has to create three levels
    // and their modes can be checked.
    dir_ = home_->path() + QStringLiteral("/data/Pindle/Clipboard");
    now_ = start;
    makeStore();
}

void ClipboardStoreTest::cleanup()
{
    // The store goes first, so that its database is closed before the folder is deleted.
    store_.reset();
    home_.reset();
}

void ClipboardStoreTest::makeStore(ClipboardLimits limits)
{
    // The old store is destroyed before the new one is built; plain assignment would do it the
    // other way round, with two stores on one folder for a moment. The new store still needs
    // open().
    store_.reset();
    store_ = std::make_unique<ClipboardStore>(dir_, limits, [this] { return now_; });
}

// For tests in which the insertion is only preparation. A failure prints a warning and gives a
// default entry, so the test goes on and fails at its own checks.
ClipEntry ClipboardStoreTest::insertText(const QString& text, QDateTime at, std::optional<ClipSource> source)
{
    const auto result = insert(clip(ClipPayload::text(text), at, std::move(source)));
    if (!result)
        qWarning("insert failed: %s", qPrintable(result.error().description()));
    return result ? result->entry : ClipEntry{};
}

// --- Opening

void ClipboardStoreTest::openingAnEmptyFolderCreatesAPrivateVersion2History()
{
    // False means that no damage was found: an absent history is not a damaged one.
    QCOMPARE(open(), ClipboardStore::Result<bool>(false));

    auto db = openDatabaseFile();
    QCOMPARE(db->scalarInt(QStringLiteral("PRAGMA user_version")), 2);
    QCOMPARE(db->scalarInt(QStringLiteral("SELECT COUNT(*) FROM clips")), 0);
    QCOMPARE(db->scalarInt(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name IN "
                                          "('clips_identity', 'clips_order')")),
             2);
    // The 16 columns of version 1, as spelled out in the migration test further down, plus the one
    // for favourites.
    QCOMPARE(db->scalarInt(QStringLiteral("SELECT COUNT(*) FROM pragma_table_info('clips')")), 17);
    // This index has to be unique: it keeps two rows of the same kind and content from existing.
    // The column name is quoted because UNIQUE is an SQL keyword.
    QCOMPARE(db->scalarInt(QStringLiteral("SELECT \"unique\" FROM pragma_index_list('clips') "
                                          "WHERE name = 'clips_identity'")),
             1);

    // Everything the store made is the user's alone, parents included.
    QCOMPARE(fileMode(home_->path() + QStringLiteral("/data")), 0700);
    QCOMPARE(fileMode(dir_), 0700);
    QCOMPARE(fileMode(payloadDir()), 0700);
    QCOMPARE(fileMode(databasePath()), 0600);
}

void ClipboardStoreTest::openingTightensExistingFolders()
{
    QVERIFY(QDir().mkpath(payloadDir()));
    // chmod() sets the loose modes exactly, whatever umask the folders were created under.
    QVERIFY(::chmod(QFile::encodeName(dir_).constData(), 0755) == 0);
    QVERIFY(::chmod(QFile::encodeName(payloadDir()).constData(), 0777) == 0);
    QCOMPARE(open(), ClipboardStore::Result<bool>(false));
    QCOMPARE(fileMode(dir_), 0700);
    QCOMPARE(fileMode(payloadDir()), 0700);
}

void ClipboardStoreTest::openingTwiceDoesNothingTheSecondTime()
{
    QVERIFY(open());
    // The file arrives after the first opening, so only a sweep during the second could remove it.
    writeFile(payloadDir() + QStringLiteral("/stray.png"), "x");
    QCOMPARE(open(), ClipboardStore::Result<bool>(false));
    QVERIFY(QFile::exists(payloadDir() + QStringLiteral("/stray.png"))); // no second sweep
}

void ClipboardStoreTest::aStoreWithNoPrivateFolderRefusesToOpen()
{
    // No data folder and no runtime folder: nothing is written anywhere else.
    ClipboardStore nowhere{QString()};
    // This store is local to the test and bypasses call(), whose helpers work on the member store.
    const auto opened = awaitCompletion<ClipboardStore::Result<bool>>(
        [&](QObject* context, auto done) { nowhere.open(context, done); });
    QVERIFY(!opened);
    QCOMPARE(opened.error(), ClipboardStoreError::storage(QStringLiteral("Can't create the history folder.")));
    // With no folder in front, the payload path would be this one at the root of the file system.
    QVERIFY(!QFileInfo::exists(QStringLiteral("/payloads")));
}

void ClipboardStoreTest::aDamagedHistoryIsMovedAsideNotDeleted_data()
{
    QTest::addColumn<QByteArray>("damage");
    // The first row's bytes are written over the database. The other two are only markers that
    // select a more careful kind of damage in the test.
    QTest::newRow("plain text") << QByteArray("this is not a database\n");
    QTest::newRow("failed quick_check") << QByteArray("quick_check");
    QTest::newRow("broken page") << QByteArray("broken page");
}

void ClipboardStoreTest::aDamagedHistoryIsMovedAsideNotDeleted()
{
    QFETCH(QByteArray, damage);
    QVERIFY(open());
    insertText(QStringLiteral("something precious"), start);
    // A text and an image are stored, but only the image has files: its payload and its thumbnail.
    QVERIFY(insert(clip(ClipPayload::image(png(10, 10), QStringLiteral("image/png")), start)));
    const QStringList oldPayloads = payloadFiles();
    QCOMPARE(oldPayloads.size(), 2);
    makeStore(); // closes the database

    if (damage == "quick_check") {
        // A NOT NULL column holding NULL: the file reads, but the check fails.
        auto db = openDatabaseFile();
        // With writable_schema on, the stored table definition can be edited as text without
        // touching the rows. The text clip above was stored without a source, so its empty
        // source_name now breaks the altered definition.
        db->execute(QStringLiteral("PRAGMA writable_schema = ON; "
                                   "UPDATE sqlite_master SET sql = replace(sql, 'source_name TEXT', "
                                   "'source_name TEXT NOT NULL') WHERE name = 'clips';"));
    } else if (damage == "broken page") {
        QFile file(databasePath());
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Two pages of 4096 bytes have to exist, or the write below would extend the file instead
        // of damaging it.
        QVERIFY(file.size() >= 8192);
        file.seek(4096); // the second page, the clips table's root
        file.write(QByteArray(4096, '\xff'));
    } else {
        writeFile(databasePath(), damage);
    }
    // Read after the damage is done and the extra connection is closed, so this is exactly what
    // the store finds and must preserve.
    const QByteArray damagedBytes = readAll(databasePath());

    makeStore();
    // True reports the damage, and the store is usable at once with an empty database of the
    // current version.
    QCOMPARE(open(), ClipboardStore::Result<bool>(true));
    QCOMPARE(count(), 0);
    QCOMPARE(payloadFiles(), QStringList());
    QCOMPARE(openDatabaseFile()->scalarInt(QStringLiteral("PRAGMA user_version")), 2);

    // The damaged database and its payloads sit, whole, in a time-stamped folder.
    const QString aside =
        dir_ + QStringLiteral("/Damaged history ") + start.toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // The folder's name comes from the store's injected clock, shown in local time. On failure the
    // message lists what the folder holds instead.
    QVERIFY2(QFileInfo(aside).isDir(), qPrintable(QDir(dir_).entryList().join(", ")));
    QCOMPARE(fileMode(aside), 0700);
    QCOMPARE(readAll(aside + QStringLiteral("/history.sqlite")), damagedBytes);
    QStringList movedPayloads = QDir(aside + QStringLiteral("/payloads")).entryList(QDir::Files);
    movedPayloads.sort();
    // The payloads move along with their database; left behind, they would be orphans for the new
    // one and fall to the next sweep.
    QCOMPARE(movedPayloads, oldPayloads);

    // Damaged again the same second: a second folder, nothing overwritten.
    makeStore();
    // makeStore() has closed the fresh database, so the garbage lands in a file that nobody holds
    // open.
    writeFile(databasePath(), "garbage again");
    QCOMPARE(open(), ClipboardStore::Result<bool>(true));
    // The clock has not moved, so the plain name is taken and the second folder gets the suffix
    // -2. The first one still holds the bytes of the first damage.
    QVERIFY(QFileInfo(aside + QStringLiteral("-2")).isDir());
    QCOMPARE(readAll(aside + QStringLiteral("/history.sqlite")), damagedBytes);
}

void ClipboardStoreTest::aNewerHistoryIsRefusedAndLeftUntouched()
{
    QVERIFY(open());
    insertText(QStringLiteral("from the future"), start);
    makeStore();
    // Version 5 stands for any version above the store's own 2. The temporary connection closes
    // with this statement, so the bytes read next are final.
    openDatabaseFile()->execute(QStringLiteral("PRAGMA user_version = 5"));
    const QByteArray before = readAll(databasePath());

    QCOMPARE(open(), ClipboardStore::Result<bool>::failure(Error::newerSchema(5)));
    // Compared byte by byte: a refusal must not migrate, tidy or stamp a file that a newer program
    // still needs.
    QCOMPARE(readAll(databasePath()), before);
    // The failed opening leaves the store closed, so later calls get notOpen instead of working on
    // the refused file.
    QCOMPARE(call<qint64>([&](auto c, auto d) { store_->count(c, d); }),
             ClipboardStore::Result<qint64>::failure(Error::make(Code::notOpen)));
    QCOMPARE(Error::newerSchema(5).description(), QStringLiteral("newerSchema(version: 5)"));
}

void ClipboardStoreTest::aVersion1HistoryGainsFavorites()
{
    QVERIFY(QDir().mkpath(dir_));
    {
        auto db = openDatabaseFile();
        // The version 1 layout has no favourites column. The pinned row was last used at 20 and
        // the other at 40, so the pinned one comes first only because it is pinned.
        db->execute(QStringLiteral(
            "CREATE TABLE clips (id TEXT PRIMARY KEY, kind TEXT NOT NULL, captured_at REAL NOT NULL, "
            "last_used_at REAL NOT NULL, preview TEXT NOT NULL, search_text TEXT NOT NULL, content_hash TEXT NOT NULL, "
            "pinned INTEGER NOT NULL DEFAULT 0, source_bundle_id TEXT, source_name TEXT, text_value TEXT, "
            "payload_file TEXT, payload_type TEXT, payload_size INTEGER NOT NULL DEFAULT 0, image_width INTEGER, "
            "image_height INTEGER);"
            "CREATE UNIQUE INDEX clips_identity ON clips(kind, content_hash);"
            "CREATE INDEX clips_order ON clips(pinned, last_used_at);"
            "INSERT INTO clips (id, kind, captured_at, last_used_at, preview, search_text, content_hash, pinned, "
            "text_value) VALUES ('6F1C2D3E-4A5B-4C6D-8E7F-0123456789AB', 'text', 10, 20, 'old', 'old', 'h1', 1, 'old'),"
            "('7F1C2D3E-4A5B-4C6D-8E7F-0123456789AB', 'url', 30, 40, 'https://x.org', 'https://x.org', 'h2', 0, "
            "'https://x.org');"
            "PRAGMA user_version = 1;"));
    }
    QCOMPARE(open(), ClipboardStore::Result<bool>(false));
    // The version has moved from 1 to 2, so the next opening finds a current history and need not
    // upgrade it again.
    QCOMPARE(openDatabaseFile()->scalarInt(QStringLiteral("PRAGMA user_version")), 2);
    const auto entries = page(QString());
    QVERIFY(entries);
    QCOMPARE(entries->size(), 2);
    QCOMPARE(entries->at(0).preview, QStringLiteral("old")); // pinned first
    QVERIFY(entries->at(0).isPinned);
    QVERIFY(!entries->at(0).isFavorite);
    QVERIFY(!entries->at(1).isFavorite);
    // Times are stored as seconds since the start of 2001 in UTC, so the 10 above reads as ten
    // seconds past midnight. Another epoch would shift every old entry.
    QCOMPARE(entries->at(0).capturedAt, QDateTime(QDate(2001, 1, 1), QTime(0, 0, 10), Qt::UTC));
}

void ClipboardStoreTest::openingSweepsOrphanPayloadsOnly()
{
    QVERIFY(open());
    const auto image = insert(clip(ClipPayload::image(png(20, 10), QStringLiteral("image/png")), start));
    QVERIFY(image);
    // Closes the history, because the sweep belongs to an opening and does not run again on an
    // open store.
    makeStore();
    const QString id = upperId(image->entry.id);
    const QString orphan = QStringLiteral("0A1B2C3D-4A5B-4C6D-8E7F-0123456789AB");
    writeFile(payloadDir() + QLatin1Char('/') + orphan + QStringLiteral(".png"), "orphan");
    writeFile(payloadDir() + QLatin1Char('/') + orphan + QStringLiteral(".thumb.png"), "orphan thumbnail");
    // The name contains the id of a living clip, yet is not one of its two files. A sweep that
    // matched by id alone would leave it behind.
    writeFile(payloadDir() + QStringLiteral("/.") + id + QStringLiteral(".png.Ab12Cd"), "interrupted write");
    writeFile(dir_ + QStringLiteral("/notes.txt"), "not in payloads");

    QCOMPARE(open(), ClipboardStore::Result<bool>(false));
    // The living clip keeps both files, including the thumbnail, whose name has to be worked out
    // from that of the payload.
    QCOMPARE(payloadFiles(), (QStringList{id + QStringLiteral(".png"), id + QStringLiteral(".thumb.png")}));
    QVERIFY(QFile::exists(dir_ + QStringLiteral("/notes.txt")));
}

void ClipboardStoreTest::aFolderThatCannotBeMadeIsReported()
{
    // The file blocks the topmost of the three folder levels, so creating the path fails before
    // any database is involved.
    writeFile(home_->path() + QStringLiteral("/data"), "a file where a folder should be");
    QCOMPARE(open(), ClipboardStore::Result<bool>::failure(Error::storage(QStringLiteral("Can't create the history folder."))));
    // The -1 shows that the store stayed closed after the failure.
    QCOMPARE(count(), -1);
}

void ClipboardStoreTest::operationsNeedAnOpenStore()
{
    // init() has built the store but not opened it. Reading, writing and pruning all have to give
    // the same error, rather than open the history on demand.
    const auto notOpen = Error::make(Code::notOpen);
    QCOMPARE(insert(clip(ClipPayload::text(QStringLiteral("x")), start)).error(), notOpen);
    QCOMPARE(page(QString()).error(), notOpen);
    QCOMPARE(call<void>([&](auto c, auto d) { store_->setPinned(QUuid::createUuid(), true, c, d); }).error(), notOpen);
    QCOMPARE(call<qint64>([&](auto c, auto d) { store_->clearAll(c, d); }).error(), notOpen);
    QCOMPARE(call<qint64>([&](auto c, auto d) { store_->prune(50, std::nullopt, start, c, d); }).error(), notOpen);
    QVERIFY(!QFileInfo::exists(dir_)); // nothing touched the disk
}

// --- Recording

void ClipboardStoreTest::copyingAgainBumpsTheEntry()
{
    QVERIFY(open());
    const ClipSource editor{QStringLiteral("org.gnome.TextEditor.desktop"), QStringLiteral("Text Editor")};
    const auto first = insert(clip(ClipPayload::text(QStringLiteral("  hello  ")), start, editor));
    QVERIFY(first);
    QCOMPARE(first->kind, Outcome::Kind::inserted);
    // The spaces are trimmed in the preview only; the stored text keeps them.
    QCOMPARE(first->entry.preview, QStringLiteral("hello"));
    QCOMPARE(first->entry.source, editor);
    insertText(QStringLiteral("other"), start.addSecs(10));
    // Both marks are set before the repeat, to show that bumping leaves them alone.
    QVERIFY(call<void>([&](auto c, auto d) { store_->setPinned(first->entry.id, true, c, d); }));
    QVERIFY(call<void>([&](auto c, auto d) { store_->setFavorite(first->entry.id, true, c, d); }));
    const QDateTime later = start.addSecs(60);
    // Same characters, spaces included, but copied a minute later from another app. Neither the
    // time nor the source is part of a clip's identity.
    const auto second = insert(clip(ClipPayload::text(QStringLiteral("  hello  ")), later,
                                    ClipSource{QStringLiteral("firefox.desktop"), QStringLiteral("Firefox")}));
    QVERIFY(second);
    QCOMPARE(second->kind, Outcome::Kind::bumped);
    QCOMPARE(second->entry.id, first->entry.id);
    QCOMPARE(second->entry.lastUsedAt, later);
    QCOMPARE(second->entry.capturedAt, start);
    QCOMPARE(second->entry.source, editor); // the first source stays
    QVERIFY(second->entry.isPinned);
    QVERIFY(second->entry.isFavorite);
    QCOMPARE(count(), 2);
    const auto listed = page(QString());
    // Compares the whole entry: what insert() returned for the bump has to equal what a later read
    // finds.
    QCOMPARE(listed->first(), second->entry);
}

void ClipboardStoreTest::sameCharactersAsTextAndLinkAreTwoEntries()
{
    QVERIFY(open());
    const QString link = QStringLiteral("https://example.com");
    // Identity is the pair of kind and content hash, so the same characters may exist once as text
    // and once as a link. Programs may treat the two differently on pasting.
    QCOMPARE(insert(clip(ClipPayload::text(link), start))->kind, Outcome::Kind::inserted);
    QCOMPARE(insert(clip(ClipPayload::url(link), start))->kind, Outcome::Kind::inserted);
    QCOMPARE(count(), 2);
}

void ClipboardStoreTest::sizeLimits_data()
{
    QTest::addColumn<ClipPayload>("payload");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("error");

    const QByteArray image = png(4, 4);
    // The limit is inclusive: exactly 2,000,000 bytes pass and one more is refused.
    QTest::newRow("text of 2,000,000 bytes") << ClipPayload::text(QString(2'000'000, QLatin1Char('a'))) << true << 0;
    QTest::newRow("text of 2,000,001 bytes")
        << ClipPayload::text(QString(2'000'001, QLatin1Char('a'))) << false << int(Code::textTooLarge);
    // The limit counts UTF-8 bytes, not characters: 700,000 euro signs of three bytes make
    // 2,100,000, which is too much although the character count is far below.
    QTest::newRow("700,000 three-byte characters")
        << ClipPayload::text(QString(700'000, QChar(0x20AC))) << false << int(Code::textTooLarge);
    // The limit for text does not apply to links.
    QTest::newRow("link of 3,000,000 bytes")
        << ClipPayload::url(QStringLiteral("https://x.org/") + QString(3'000'000, QLatin1Char('a'))) << true << 0;
    // Bytes after a PNG's end are ignored by decoders, so the padded file stays an image.
    QTest::newRow("image of 25,000,000 bytes")
        << ClipPayload::image(image + QByteArray(25'000'000 - image.size(), '\0'), QStringLiteral("image/png")) << true
        << 0;
    // One byte over the inclusive image limit. The picture itself would decode, so size is the
    // only reason for refusal.
    QTest::newRow("image of 25,000,001 bytes")
        << ClipPayload::image(image + QByteArray(25'000'001 - image.size(), '\0'), QStringLiteral("image/png"))
        << false << int(Code::imageTooLarge);
}

void ClipboardStoreTest::sizeLimits()
{
    QFETCH(ClipPayload, payload);
    QFETCH(bool, accepted);
    QFETCH(int, error);
    QVERIFY(open());
    const auto result = insert(clip(payload, start));
    QCOMPARE(result.hasValue(), accepted);
    if (!accepted) {
        // The table holds the code as an int, with 0 as a filler in the accepted rows, where it is
        // not looked at.
        QCOMPARE(int(result.error().code), error);
        QCOMPARE(count(), 0);
        QCOMPARE(payloadFiles(), QStringList());
    } else {
        // The size is that of the payload as stored: raw bytes for an image, UTF-8 bytes for text
        // or a link.
        QCOMPARE(result->entry.payloadSize,
                 payload.kind() == ClipKind::image ? payload.imageData().size() : payload.string().toUtf8().size());
        // The accepted text has 2,000,000 characters and its preview is cut to 1000, so lists need
        // not carry whole clips.
        if (payload.kind() == ClipKind::text)
            QCOMPARE(result->entry.preview.size(), 1000);
    }
}

void ClipboardStoreTest::imagesGetPrivatePayloadAndThumbnailFiles()
{
    ::umask(0); // modes must not depend on the user's umask
    QVERIFY(open());
    // Larger than a thumbnail in both directions and not square, so scaling and proportions both
    // show.
    const QByteArray bytes = png(1000, 500);
    const auto result = insert(clip(ClipPayload::image(bytes, QStringLiteral("image/png")), start,
                                    ClipSource{QStringLiteral("gimp.desktop"), QStringLiteral("GIMP")}));
    ::umask(022);
    QVERIFY(result);
    const ClipEntry& entry = result->entry;
    QCOMPARE(entry.kind, ClipKind::image);
    QCOMPARE(entry.preview, QStringLiteral("Image, 1000 × 500"));
    QCOMPARE(entry.imageWidth, 1000);
    QCOMPARE(entry.imageHeight, 500);
    QCOMPARE(entry.payloadSize, bytes.size());

    const QString id = upperId(entry.id);
    const QString payload = payloadDir() + QLatin1Char('/') + id + QStringLiteral(".png");
    const QString thumbnail = payloadDir() + QLatin1Char('/') + id + QStringLiteral(".thumb.png");
    // Exactly two files, named after the entry's id; no temporary file from the writing is left.
    QCOMPARE(payloadFiles(), (QStringList{id + QStringLiteral(".png"), id + QStringLiteral(".thumb.png")}));
    QCOMPARE(fileMode(payload), 0600);
    QCOMPARE(fileMode(thumbnail), 0600);
    // The picture is stored byte for byte as it was copied, not encoded again, so pasting gives
    // back the original.
    QCOMPARE(readAll(payload), bytes);
    QImageReader reader(thumbnail);
    QCOMPARE(reader.format(), QByteArray("png"));
    // The longer side shrinks from 1000 to 240, a factor of 0.24, which takes 500 to 120.
    QCOMPARE(reader.size(), QSize(240, 120));
    QCOMPARE(store_->thumbnailURL(entry), QUrl::fromLocalFile(thumbnail));

    const auto loaded = call<ClipPayload>([&](auto c, auto d) { store_->loadPayload(entry.id, c, d); });
    QCOMPARE(loaded, ClipboardStore::Result<ClipPayload>(ClipPayload::image(bytes, QStringLiteral("image/png"))));
    // A small image is not enlarged.
    const auto small = ClipboardStore::makeThumbnail(png(30, 60), 240);
    QVERIFY(small);
    QCOMPARE(QImage::fromData(small->png).size(), QSize(30, 60));
}

void ClipboardStoreTest::imageFileNamesComeFromAFixedTable_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("extension");

    QTest::newRow("png") << "image/png" << "png";
    QTest::newRow("jpeg") << "image/jpeg" << "jpg";
    // Parameters after the semicolon are dropped and case is ignored before the type is looked up.
    QTest::newRow("with parameters, in capitals") << "IMAGE/PNG; charset=binary" << "png";
    QTest::newRow("other desktop's identifier") << "public.tiff" << "tiff";
    QTest::newRow("unknown") << "application/x-made-up" << "img";
    // The type comes from another program. It only selects an entry from the table and is not
    // copied into the name, so separators and dots in it cannot steer the path. What the table
    // does not list becomes img.
    QTest::newRow("path in the type") << "image/../../../etc/passwd" << "img";
    QTest::newRow("subtype that looks like an extension") << "image/x-evil/..png" << "img";
    QTest::newRow("empty") << "" << "img";
}

void ClipboardStoreTest::imageFileNamesComeFromAFixedTable()
{
    QFETCH(QString, type);
    QFETCH(QString, extension);
    QCOMPARE(ClipboardStore::fileExtension(type), extension);

    QVERIFY(open());
    // The bytes are a PNG under every claimed type. Whether a clip is an image is decided by
    // decoding it, so a false or empty type still gets in.
    const auto result = insert(clip(ClipPayload::image(png(3, 3), type), start));
    QVERIFY(result);
    QVERIFY(QFile::exists(payloadDir() + QLatin1Char('/') + upperId(result->entry.id) + QLatin1Char('.') + extension));
    // An image can be searched for by the word picture and its file extension, since it has no
    // text of its own.
    const auto found = page(QStringLiteral("picture ") + extension);
    QCOMPARE(found->size(), 1);
    // The claimed type comes back unchanged, capitals and parameters included; the table affects
    // only the file name.
    QCOMPARE(call<ClipPayload>([&](auto c, auto d) { store_->loadPayload(result->entry.id, c, d); })->imageType(), type);
}

void ClipboardStoreTest::undecodableImagesAreRefusedBeforeAnythingIsWritten_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("garbage") << QByteArray("definitely not an image");
    QTest::newRow("empty") << QByteArray();
    // Signature and header take 33 bytes, so the first 40 still state the size but hold no pixels.
    // Reading the header alone would let this through.
    QTest::newRow("truncated png") << png(50, 50).left(40);
    QTest::newRow("decompression bomb") << decompressionBomb();
}

void ClipboardStoreTest::undecodableImagesAreRefusedBeforeAnythingIsWritten()
{
    QFETCH(QByteArray, bytes);
    // A limit of 0 would switch off Qt's check on the memory for a decoded image, and the row with
    // the decompression bomb relies on a limit being in force.
    QVERIFY(QImageReader::allocationLimit() > 0);
    QVERIFY(open());
    const auto result = insert(clip(ClipPayload::image(bytes, QStringLiteral("image/png")), start));
    QCOMPARE(result, ClipboardStore::Result<Outcome>::failure(Error::make(Code::unreadableImage)));
    QCOMPARE(count(), 0);
    QCOMPARE(payloadFiles(), QStringList());
}

void ClipboardStoreTest::aFailedInsertLeavesNoFiles()
{
    QVERIFY(open());
    // The trigger rejects the row inside SQLite, after the picture has passed the size and
    // decoding checks. The store's own connection obeys it too, because the trigger is part of the
    // database's schema.
    openDatabaseFile()->execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON clips "
                                      "BEGIN SELECT RAISE(ABORT, 'refused for the test'); END"));
    const auto result = insert(clip(ClipPayload::image(png(8, 8), QStringLiteral("image/png")), start));
    // 19 is SQLite's code for a constraint failure, which RAISE(ABORT) reports together with the
    // given text.
    QCOMPARE(result, ClipboardStore::Result<Outcome>::failure(
                         Error::storage(QStringLiteral("SQLite error 19: refused for the test"))));
    // Files and row have to appear together or not at all, so the files of the refused clip are
    // gone.
    QCOMPARE(payloadFiles(), QStringList());
    QCOMPARE(count(), 0);
}

// --- Reading

void ClipboardStoreTest::search_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<std::optional<ClipKind>>("kind");
    QTest::addColumn<bool>("favoritesOnly");
    QTest::addColumn<QStringList>("expected"); // previews, newest first

    // An empty optional stands for no filter on the kind.
    const std::optional<ClipKind> any;
    // A query of nothing but white space counts as no query, not as a search for spaces.
    QTest::newRow("blank lists everything") << "  \n " << any << false
                                            << QStringList{"Image, 2 × 2", "https://www.example.com/Straße",
                                                           "Ünïcode ｗｉｄｅ", "Café au lait"};
    QTest::newRow("without accents") << "cafe" << any << false << QStringList{"Café au lait"};
    QTest::newRow("other case") << "CAFÉ AU" << any << false << QStringList{"Café au lait"};
    // Width, case and accents are folded in the query as well as in the stored text, so either
    // side may use the unusual form.
    QTest::newRow("full-width query") << "ｃａｆｅ" << any << false << QStringList{"Café au lait"};
    QTest::newRow("full-width text") << "wide" << any << false << QStringList{"Ünïcode ｗｉｄｅ"};
    // The sharp s folds to ss, which lowering the case alone would not do.
    QTest::newRow("sharp s") << "STRASSE" << any << false << QStringList{"https://www.example.com/Straße"};
    // The app's name is searched along with the content; neither of these clips contains the word
    // itself.
    QTest::newRow("source app name") << "firefox" << any << false
                                     << QStringList{"https://www.example.com/Straße", "Café au lait"};
    QTest::newRow("every image") << "picture" << any << false << QStringList{"Image, 2 × 2"};
    QTest::newRow("kind filter") << "" << std::optional(ClipKind::url) << false
                                 << QStringList{"https://www.example.com/Straße"};
    // Query and filter both have to hold: the link also came from Firefox but is of another kind.
    QTest::newRow("kind filter and query") << "firefox" << std::optional(ClipKind::text) << false
                                           << QStringList{"Café au lait"};
    QTest::newRow("favourites only") << "" << any << true << QStringList{"Ünïcode ｗｉｄｅ"};
    QTest::newRow("no match") << "nothing like this" << any << false << QStringList{};
    // The percent sign is no wildcard and the quote does not end the SQL string. Either slip would
    // list all clips here.
    QTest::newRow("sql in the query is only text") << "%' OR 1=1 --" << any << false << QStringList{};
}

void ClipboardStoreTest::search()
{
    QFETCH(QString, query);
    QFETCH(std::optional<ClipKind>, kind);
    QFETCH(bool, favoritesOnly);
    QFETCH(QStringList, expected);

    QVERIFY(open());
    const ClipSource firefox{QStringLiteral("firefox.desktop"), QStringLiteral("Firefox")};
    // The four clips are a second apart, so the newest-first order in the table is settled.
    insertText(QStringLiteral("Café au lait"), start, firefox);
    const ClipEntry wide = insertText(QStringLiteral("Ünïcode ｗｉｄｅ"), start.addSecs(1));
    QVERIFY(insert(clip(ClipPayload::url(QStringLiteral("https://www.example.com/Straße")), start.addSecs(2), firefox)));
    QVERIFY(insert(clip(ClipPayload::image(png(2, 2), QStringLiteral("image/png")), start.addSecs(3))));
    // Done by id on a clip in the middle of the order. Starring does not move it, as the first row
    // shows.
    QVERIFY(call<void>([&](auto c, auto d) { store_->setFavorite(wide.id, true, c, d); }));

    const auto result = page(query, kind, favoritesOnly);
    QVERIFY(result);
    QStringList previews;
    for (const ClipEntry& entry : *result)
        previews.append(entry.preview);
    QCOMPARE(previews, expected);
}

void ClipboardStoreTest::pagesListPinnedFirstThenMostRecent()
{
    QVERIFY(open());
    QList<ClipEntry> entries;
    // Clip i was last used i seconds after the start, so a higher number means more recent.
    for (int i = 0; i < 30; ++i)
        entries.append(insertText(QStringLiteral("clip %1").arg(i), start.addSecs(i)));
    QVERIFY(call<void>([&](auto c, auto d) { store_->setPinned(entries[3].id, true, c, d); }));
    QVERIFY(call<void>([&](auto c, auto d) { store_->setPinned(entries[7].id, true, c, d); }));

    auto previews = [](const QList<ClipEntry>& list) {
        QStringList texts;
        for (const ClipEntry& entry : list)
            texts.append(entry.preview);
        return texts;
    };
    // Pinned clips come first, among themselves also by recency, and count towards the limit: 2
    // pinned and 3 others make the 5.
    QCOMPARE(previews(*page(QString(), std::nullopt, false, 5)),
             (QStringList{"clip 7", "clip 3", "clip 29", "clip 28", "clip 27"}));
    QCOMPARE(page(QString(), std::nullopt, false, 500)->size(), 30);
    QCOMPARE(page(QStringLiteral("clip 1"), std::nullopt, false, 500)->size(), 11); // 1 and 10–19

    // Copying an old clip again moves it to the top of the unpinned ones.
    insertText(QStringLiteral("clip 0"), start.addSecs(100));
    // Clip 0 was the oldest and now leads the unpinned ones. The pinned clips stay above it
    // although they were used long before.
    QCOMPARE(previews(*page(QString(), std::nullopt, false, 4)), (QStringList{"clip 7", "clip 3", "clip 0", "clip 29"}));

    // A long text is found only by what is in its first 20,000 characters.
    const QString longText = QString(19'990, QLatin1Char('x')) + QStringLiteral(" early words late words");
    // After 19,990 letters, "early" ends at character 19,996 and lies inside the searched part,
    // while "late" begins only after 20,000.
    insertText(longText, start.addSecs(200));
    QCOMPARE(page(QStringLiteral("early"))->size(), 1);
    QCOMPARE(page(QStringLiteral("late"))->size(), 0);
}

void ClipboardStoreTest::loadingPayloads()
{
    QVERIFY(open());
    const QString text = QStringLiteral("  keep the spaces \n");
    const ClipEntry entry = insertText(text, start);
    // The text comes back with its spaces and line break, although the preview is trimmed.
    QCOMPARE(call<ClipPayload>([&](auto c, auto d) { store_->loadPayload(entry.id, c, d); }),
             ClipboardStore::Result<ClipPayload>(ClipPayload::text(text)));
    const auto link = insert(clip(ClipPayload::url(QStringLiteral("https://example.com")), start));
    QCOMPARE(call<ClipPayload>([&](auto c, auto d) { store_->loadPayload(link->entry.id, c, d); }),
             ClipboardStore::Result<ClipPayload>(ClipPayload::url(QStringLiteral("https://example.com"))));
    // An unknown id and a row without its content are separate errors: here the row itself is
    // missing.
    QCOMPARE(call<ClipPayload>([&](auto c, auto d) { store_->loadPayload(QUuid::createUuid(), c, d); }),
             ClipboardStore::Result<ClipPayload>::failure(Error::make(Code::entryNotFound)));
    // Emptying the column leaves the row in place, so the same entry that loaded above now reports
    // a missing payload.
    openDatabaseFile()->execute(QStringLiteral("UPDATE clips SET text_value = NULL"));
    QCOMPARE(call<ClipPayload>([&](auto c, auto d) { store_->loadPayload(entry.id, c, d); }),
             ClipboardStore::Result<ClipPayload>::failure(Error::make(Code::missingPayload)));
}

void ClipboardStoreTest::onlyAnAbsentFileCountsAsMissing_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("error");
    QTest::newRow("deleted") << "delete" << int(Code::missingPayload);
    QTest::newRow("a folder in its place") << "folder" << int(Code::unreadablePayload);
    QTest::newRow("a link in its place") << "symlink" << int(Code::unreadablePayload);
}

void ClipboardStoreTest::onlyAnAbsentFileCountsAsMissing()
{
    QFETCH(QString, change);
    QFETCH(int, error);
    QVERIFY(open());
    const auto image = insert(clip(ClipPayload::image(png(5, 5), QStringLiteral("image/png")), start));
    const QString file = payloadDir() + QLatin1Char('/') + upperId(image->entry.id) + QStringLiteral(".png");
    // The file goes in all three cases; two of them then put something else under its name.
    QVERIFY(QFile::remove(file));
    // The link points to a file that does not exist. Following it would look like an absent
    // payload, so the unreadable result shows that the link itself is noticed.
    if (change == "folder")
        QVERIFY(QDir().mkdir(file));
    else if (change == "symlink")
        QVERIFY(QFile::link(home_->path() + QStringLiteral("/elsewhere.png"), file));

    const auto loaded = call<ClipPayload>([&](auto c, auto d) { store_->loadPayload(image->entry.id, c, d); });
    QVERIFY(!loaded);
    // The two codes have to stay apart: a file that is gone is a different state from one that
    // exists but cannot be read as a plain file.
    QCOMPARE(int(loaded.error().code), error);
    QCOMPARE(count(), 1); // loading never deletes
}

void ClipboardStoreTest::thumbnailLocation()
{
    // The entry is made up and the store is not open: the location follows from the kind and the
    // id alone. It is no promise that a file exists there.
    ClipEntry entry;
    entry.id = QUuid::fromString(QStringLiteral("{6f1c2d3e-4a5b-4c6d-8e7f-0123456789ab}"));
    entry.kind = ClipKind::text;
    QCOMPARE(store_->thumbnailURL(entry), std::nullopt);
    entry.kind = ClipKind::image;
    QCOMPARE(store_->thumbnailURL(entry),
             QUrl::fromLocalFile(dir_ + QStringLiteral("/payloads/6F1C2D3E-4A5B-4C6D-8E7F-0123456789AB.thumb.png")));
}

void ClipboardStoreTest::thumbnailsAreReadOnlyFromTheStoresOwnFiles_data()
{
    QTest::addColumn<QString>("replacement"); // what takes the thumbnail's place
    QTest::addColumn<QSize>("loaded");        // an invalid size: nothing loads
    // The empty word leaves the thumbnail alone; the others name what replaces it.
    QTest::newRow("the store's own") << "" << QSize(240, 120);
    QTest::newRow("missing") << "missing" << QSize();
    QTest::newRow("a link to another picture") << "link" << QSize();
    QTest::newRow("huge") << "huge" << QSize();
}

void ClipboardStoreTest::thumbnailsAreReadOnlyFromTheStoresOwnFiles()
{
    QFETCH(QString, replacement);
    QFETCH(QSize, loaded);
    QVERIFY(open());
    const auto result = insert(clip(ClipPayload::image(png(1000, 500), QStringLiteral("image/png")), start));
    QVERIFY(result);
    const QString thumbnail = payloadDir() + QLatin1Char('/') + upperId(result->entry.id) + QStringLiteral(".thumb.png");
    // The name has to be free first, since a link cannot be created over an existing file.
    if (!replacement.isEmpty())
        QVERIFY(QFile::remove(thumbnail));
    if (replacement == QStringLiteral("link")) {
        // The target is a valid picture of 10 × 10, so being a link is the only reason to refuse
        // it. If it were followed, that size would turn up below.
        const QString elsewhere = QDir(dir_).filePath(QStringLiteral("elsewhere.png"));
        QFile other(elsewhere);
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write(png(10, 10));
        other.close();
        QVERIFY(QFile::link(elsewhere, thumbnail));
    } else if (replacement == QStringLiteral("huge")) {
        QFile huge(thumbnail);
        QVERIFY(huge.open(QIODevice::WriteOnly));
        // One byte beyond the largest thumbnail file that the store accepts.
        QVERIFY(huge.resize(ClipboardStore::maxThumbnailFileBytes + 1));
    }
    // loadThumbnail() reports failure as a null image rather than through a Result, so call() does
    // not fit and the image is awaited directly.
    const QImage image = pindle::testing::awaitCompletion<QImage>(
        [&](QObject* context, std::function<void(QImage)> done) { store_->loadThumbnail(result->entry, context, done); });
    // A null image has the size 0 × 0, while the table uses the invalid QSize(), so one is mapped
    // to the other before comparing.
    QCOMPARE(image.isNull() ? QSize() : image.size(), loaded);
}

// --- Changing and deleting

void ClipboardStoreTest::pinFavoriteAndTouch()
{
    QVERIFY(open());
    const ClipEntry entry = insertText(QStringLiteral("a"), start);
    insertText(QStringLiteral("b"), start.addSecs(5));
    // An hour after the start, later than the other clip's five seconds, so the touched entry
    // moves to the top.
    const QDateTime used = start.addSecs(3600);
    QVERIFY(call<void>([&](auto c, auto d) { store_->touch(entry.id, used, c, d); }));
    QVERIFY(call<void>([&](auto c, auto d) { store_->setFavorite(entry.id, true, c, d); }));
    QCOMPARE(page(QString())->first().lastUsedAt, used);
    QVERIFY(page(QString())->first().isFavorite);
    QVERIFY(call<void>([&](auto c, auto d) { store_->setFavorite(entry.id, false, c, d); }));
    QVERIFY(!page(QString())->first().isFavorite);
    // An id that no entry has is no error and changes nothing.
    const auto before = page(QString());
    QVERIFY(call<void>([&](auto c, auto d) { store_->setPinned(QUuid::createUuid(), true, c, d); }));
    QVERIFY(call<void>([&](auto c, auto d) { store_->touch(QUuid::createUuid(), used, c, d); }));
    QCOMPARE(page(QString()), before);
}

void ClipboardStoreTest::deletingTakesTheFilesAlong()
{
    QVERIFY(open());
    // Three colours give three different contents; equal pictures would fall together into one
    // entry.
    const auto pinnedImage = insert(clip(ClipPayload::image(png(4, 4, Qt::blue), QStringLiteral("image/png")), start));
    const auto image = insert(clip(ClipPayload::image(png(4, 4), QStringLiteral("image/png")), start));
    const auto favorite = insert(clip(ClipPayload::image(png(4, 4, Qt::green), QStringLiteral("image/gif")), start));
    insertText(QStringLiteral("text"), start);
    QVERIFY(call<void>([&](auto c, auto d) { store_->setPinned(pinnedImage->entry.id, true, c, d); }));
    QVERIFY(call<void>([&](auto c, auto d) { store_->setFavorite(favorite->entry.id, true, c, d); }));
    // Three images with a payload and a thumbnail each; the text has no files.
    QCOMPARE(payloadFiles().size(), 6);

    QCOMPARE(call<qint64>([&](auto c, auto d) { store_->deleteEntry(image->entry.id, c, d); }),
             ClipboardStore::Result<qint64>(1));
    QCOMPARE(payloadFiles().size(), 4);
    QVERIFY(!payloadFiles().join(' ').contains(upperId(image->entry.id)));
    // Deleting an unknown id is no error; it just removes 0 rows.
    QCOMPARE(call<qint64>([&](auto c, auto d) { store_->deleteEntry(QUuid::createUuid(), c, d); }),
             ClipboardStore::Result<qint64>(0));

    // Only the text is left without a mark. Favourites are spared here as well as pinned clips,
    // despite the name.
    QCOMPARE(call<qint64>([&](auto c, auto d) { store_->deleteUnpinned(c, d); }), ClipboardStore::Result<qint64>(1));
    QCOMPARE(count(), 2);
    const QString kept = payloadFiles().join(' ');
    QVERIFY(kept.contains(upperId(pinnedImage->entry.id)) && kept.contains(upperId(favorite->entry.id)));
    QCOMPARE(payloadFiles().size(), 4);
}

void ClipboardStoreTest::deletedTextLeavesNoTraceInTheFile()
{
    QVERIFY(open());
    // Gives the database other rows around the one to be deleted, so the file is not simply
    // emptied.
    for (int i = 0; i < 20; ++i)
        insertText(QStringLiteral("filler %1 ").arg(i).repeated(30), start.addSecs(i));
    const ClipEntry secret = insertText(QStringLiteral("Password: Hunter2-Correct-Horse"), start.addSecs(30));
    // Shows that the text does lie readable in the file at first; otherwise its absence later
    // would prove nothing.
    QVERIFY(readAll(databasePath()).contains("Hunter2-Correct-Horse"));
    QCOMPARE(call<qint64>([&](auto c, auto d) { store_->deleteEntry(secret.id, c, d); }),
             ClipboardStore::Result<qint64>(1));
    // Freed space is overwritten, so the text cannot be read back from the file.
    const QByteArray file = readAll(databasePath());
    QVERIFY(!file.contains("Hunter2-Correct-Horse"));
    QVERIFY(!file.contains("hunter2-correct-horse")); // the folded search text
    // A rollback journal keeps the old content of changed pages and would still hold the deleted
    // text.
    QVERIFY(!QFile::exists(databasePath() + QStringLiteral("-journal")));
}

void ClipboardStoreTest::aFailedDeleteKeepsRowsAndFiles()
{
    QVERIFY(open());
    const auto image = insert(clip(ClipPayload::image(png(4, 4), QStringLiteral("image/png")), start));
    // The trigger makes SQLite refuse the deletion, so the store meets the error in the middle of
    // its work.
    openDatabaseFile()->execute(QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON clips "
                                      "BEGIN SELECT RAISE(ABORT, 'kept for the test'); END"));
    const auto result = call<qint64>([&](auto c, auto d) { store_->deleteEntry(image->entry.id, c, d); });
    QCOMPARE(result, ClipboardStore::Result<qint64>::failure(
                         Error::storage(QStringLiteral("SQLite error 19: kept for the test"))));
    QCOMPARE(count(), 1);
    // Payload and thumbnail are both still there: files may go only once the row is gone, or the
    // surviving entry would point to nothing.
    QCOMPARE(payloadFiles().size(), 2);
    // The rollback left no transaction open: the next write works.
    QVERIFY(insert(clip(ClipPayload::text(QStringLiteral("after")), start)));
}

void ClipboardStoreTest::clearingEverything()
{
    QVERIFY(open());
    // 40 clips of about 50,000 characters bring roughly 2 MB into the database, enough for the
    // shrinking below to show. The number added to each keeps them distinct.
    const QString bulk = QString(50'000, QLatin1Char('z'));
    for (int i = 0; i < 40; ++i)
        insertText(bulk + QString::number(i), start.addSecs(i));
    const auto pinned = insert(clip(ClipPayload::image(png(4, 4), QStringLiteral("image/png")), start));
    QVERIFY(call<void>([&](auto c, auto d) { store_->setPinned(pinned->entry.id, true, c, d); }));
    // A file that belongs to no entry; clearing has to empty the whole folder, not just remove the
    // files of known clips.
    writeFile(payloadDir() + QStringLiteral("/stray"), "x");
    const qint64 sizeBefore = QFileInfo(databasePath()).size();

    // The 40 texts and the pinned image: being pinned gives no protection here.
    QCOMPARE(call<qint64>([&](auto c, auto d) { store_->clearAll(c, d); }), ClipboardStore::Result<qint64>(41));
    QCOMPARE(count(), 0);
    QCOMPARE(payloadFiles(), QStringList());
    // Deleted rows alone leave their pages free inside the file, whose size stays. Falling below a
    // tenth shows that the space was given back.
    QVERIFY2(QFileInfo(databasePath()).size() < sizeBefore / 10,
             qPrintable(QStringLiteral("%1 → %2").arg(sizeBefore).arg(QFileInfo(databasePath()).size())));
}

void ClipboardStoreTest::retention_data()
{
    QTest::addColumn<int>("maxItems");
    QTest::addColumn<qint64>("maxAge"); // seconds; 0 for none
    QTest::addColumn<int>("removed");
    QTest::addColumn<int>("oldestKept"); // index of the oldest unpinned clip that stays

    // 150 plain clips, clip i last used i minutes after the start; now is
    // 200 minutes after the start. Plus a pinned and a favourite clip at the
    // very start, which always stay and never count.
    QTest::newRow("keep 50") << 50 << qint64(0) << 100 << 100;
    QTest::newRow("keep 500") << 500 << qint64(0) << 0 << 0;
    // 150 clips less the 100 kept leaves 50 to remove, clips 0 to 49.
    QTest::newRow("zero counts as 100") << 0 << qint64(0) << 50 << 50;
    QTest::newRow("negative counts as 100") << -5 << qint64(0) << 50 << 50;
    QTest::newRow("unlisted value counts as 100") << 30 << qint64(0) << 50 << 50;
    // Last used at exactly the cut-off (clip 80 at 200 - 120 minutes) stays.
    QTest::newRow("age cut-off is strict") << 500 << qint64(120 * 60) << 80 << 80;
    // Age removes clips 0 to 79 and leaves 70. The count of 25 then removes 45 more, so 125 go in
    // all and clip 125 is the oldest left.
    QTest::newRow("age, then count") << 25 << qint64(120 * 60) << 125 << 125;
}

void ClipboardStoreTest::retention()
{
    QFETCH(int, maxItems);
    QFETCH(qint64, maxAge);
    QFETCH(int, removed);
    QFETCH(int, oldestKept);

    QVERIFY(open());
    // Last used 400 days earlier, so by age and by count these two would be the first to go. Only
    // their marks keep them.
    const ClipEntry pinned = insertText(QStringLiteral("pinned"), start.addDays(-400));
    const ClipEntry favorite = insertText(QStringLiteral("favorite"), start.addDays(-400));
    QVERIFY(call<void>([&](auto c, auto d) { store_->setPinned(pinned.id, true, c, d); }));
    QVERIFY(call<void>([&](auto c, auto d) { store_->setFavorite(favorite.id, true, c, d); }));
    for (int i = 0; i < 150; ++i)
        insertText(QStringLiteral("clip %1").arg(i), start.addSecs(i * 60));

    const QDateTime now = start.addSecs(200 * 60);
    const auto result = call<qint64>([&](auto c, auto d) {
        // The table's 0 becomes an empty optional, meaning no limit on age.
        store_->prune(maxItems, maxAge > 0 ? std::optional(maxAge) : std::nullopt, now, c, d);
    });
    QCOMPARE(result, ClipboardStore::Result<qint64>(removed));
    const auto rest = page(QString());
    // The 2 are the pinned and the favourite clip, kept on top of the maximum.
    QCOMPARE(rest->size(), 150 - removed + 2);
    QCOMPARE(rest->at(0).preview, QStringLiteral("pinned"));
    QCOMPARE(rest->at(1).preview, QStringLiteral("clip 149"));
    // A favourite is spared but not moved up: it stays in order of use and so comes last, behind
    // the oldest plain clip.
    QCOMPARE(rest->last().preview, QStringLiteral("favorite"));
    QCOMPARE(rest->at(rest->size() - 2).preview, QStringLiteral("clip %1").arg(oldestKept));
}

void ClipboardStoreTest::namesFromTheDatabaseNeverReachOutsideThePayloadFolder()
{
    QVERIFY(open());
    const QString outside = dir_ + QStringLiteral("/precious.png");
    const QString outsideThumb = dir_ + QStringLiteral("/precious.thumb.png");
    // Both a picture and a matching thumbnail lie one level above the payloads, so a wrong path
    // for either would do visible harm.
    writeFile(outside, "not the store's");
    writeFile(outsideThumb, "not the store's either");
    const auto image = insert(clip(ClipPayload::image(png(4, 4), QStringLiteral("image/png")), start));
    // The name would lead out of the payload folder to the file above, as a damaged or altered
    // database might.
    openDatabaseFile()->execute(QStringLiteral("UPDATE clips SET payload_file = '../precious.png'"));

    makeStore();
    QVERIFY(open()); // the sweep ignores the name, so the real files are orphans now
    QVERIFY(QFile::exists(outside));
    // The name is not followed, and the clip counts as having no payload, although a file does
    // exist at that path.
    QCOMPARE(call<ClipPayload>([&](auto c, auto d) { store_->loadPayload(image->entry.id, c, d); }),
             ClipboardStore::Result<ClipPayload>::failure(Error::make(Code::missingPayload)));
    // The row can still be deleted, but its invalid name leads to no file being removed.
    QCOMPARE(call<qint64>([&](auto c, auto d) { store_->deleteEntry(image->entry.id, c, d); }),
             ClipboardStore::Result<qint64>(1));
    QVERIFY(QFile::exists(outside));
    QVERIFY(QFile::exists(outsideThumb));

    QVERIFY(ClipboardStore::isValidPayloadName(QStringLiteral("6F1C2D3E-4A5B-4C6D-8E7F-0123456789AB.png")));
    // Names must have the exact form that the store writes: an upper-case id, a dot and a short
    // extension.
    QVERIFY(!ClipboardStore::isValidPayloadName(QStringLiteral("6f1c2d3e-4a5b-4c6d-8e7f-0123456789ab.png")));
    QVERIFY(!ClipboardStore::isValidPayloadName(QStringLiteral("6F1C2D3E-4A5B-4C6D-8E7F-0123456789AB.toolong")));
    // In many pattern languages the end mark also matches before a final line break, so this form
    // needs its own check.
    QVERIFY(!ClipboardStore::isValidPayloadName(QStringLiteral("6F1C2D3E-4A5B-4C6D-8E7F-0123456789AB.png\n")));
    // Thumbnail names are derived from the entry and do not belong in the database column, so they
    // are not valid there.
    QVERIFY(!ClipboardStore::isValidPayloadName(QStringLiteral("6F1C2D3E-4A5B-4C6D-8E7F-0123456789AB.thumb.png")));
}

QTEST_GUILESS_MAIN(ClipboardStoreTest)
#include "tst_clipboard_store.moc"
