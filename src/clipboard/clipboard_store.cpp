/*
 * Keeps the clip history in an SQLite database, with image data and thumbnails as files in a
 * folder beside it. The main-thread methods wrap their arguments in a job for a serial executor,
 * the Worker does the database work there, and run() turns what it throws into a Result for the
 * completion. open() has to come first, because the Worker's database operations refuse to run
 * without a connection. Files are written before the row that names them and removed after that
 * row is gone, so an interruption leaves at worst a stray file, which the next open sweeps away.
 */
#include "clipboard/clipboard_store.h"

#include "clipboard/sqlite_database.h"
#include "commands/search_folding.h"
#include "commands/text_utilities.h"
#include "platform/app_paths.h"
#include "platform/logging.h"
#include "platform/private_files.h"
#include "platform/serial_executor.h"
#include "platform/stored_values.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QImageReader>
#include <QImageWriter>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <iterator>

#include <sys/stat.h>

namespace pindle {

namespace {

// These names are the on-disk layout. Changing one makes an existing history or its thumbnails
// impossible to find.
const QString databaseName = QStringLiteral("history.sqlite");
const QString payloadFolderName = QStringLiteral("payloads");
const QString thumbnailSuffix = QStringLiteral(".thumb.png");
// The SQLite files that belong to the database: the journal of the default
// rollback mode, and those of write-ahead logging should a later version use it.
const QString databaseCompanions[] = {QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")};

// Raise this together with a new step at the end of migrateSchema(). A database with a higher
// number is refused.
constexpr int currentSchemaVersion = 2;
// Both limits count characters, not bytes. The full text is still stored in text_value, but a word
// beyond the first 20000 characters is not found by a search.
constexpr int previewCharacters = 1000;
constexpr int searchCharacters = 20000;

// SQLite's primary result codes that mean the file itself is bad.
constexpr int sqliteCorrupt = 11;
constexpr int sqliteNotADatabase = 26;

// prune() accepts these values and replaces anything else with defaultMaxItems.
constexpr int allowedMaxItems[] = {25, 50, 100, 200, 500};
constexpr int defaultMaxItems = 100;

// The unique index on kind and content_hash is what keeps one row per content; insert() relies on
// it when it looks for an existing clip. Databases already at version 1 never run this text again,
// so a new column belongs in a later step, not here.
const QString schemaVersion1 = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS clips (\n"
    "    id TEXT PRIMARY KEY,\n"
    "    kind TEXT NOT NULL,\n"
    "    captured_at REAL NOT NULL,\n"
    "    last_used_at REAL NOT NULL,\n"
    "    preview TEXT NOT NULL,\n"
    "    search_text TEXT NOT NULL,\n"
    "    content_hash TEXT NOT NULL,\n"
    "    pinned INTEGER NOT NULL DEFAULT 0,\n"
    "    source_bundle_id TEXT,\n"
    "    source_name TEXT,\n"
    "    text_value TEXT,\n"
    "    payload_file TEXT,\n"
    "    payload_type TEXT,\n"
    "    payload_size INTEGER NOT NULL DEFAULT 0,\n"
    "    image_width INTEGER,\n"
    "    image_height INTEGER\n"
    ");\n"
    "CREATE UNIQUE INDEX IF NOT EXISTS clips_identity ON clips(kind, content_hash);\n"
    "CREATE INDEX IF NOT EXISTS clips_order ON clips(pinned, last_used_at);\n"
    "PRAGMA user_version = 1;");

// ADD COLUMN fails when the column exists, so this must run once per database. Setting
// user_version in the same transaction ensures that.
const QString schemaVersion2 =
    QStringLiteral("ALTER TABLE clips ADD COLUMN favorite INTEGER NOT NULL DEFAULT 0;\nPRAGMA user_version = 2;");

// decodeRow() reads these columns by position, 0 for id up to 11 for favorite. Change the order
// here and there together, and add new columns at the end.
const QString entryColumns = QStringLiteral("id, kind, captured_at, last_used_at, preview, pinned, source_bundle_id, "
                                            "source_name, payload_size, image_width, image_height, favorite");

// Sixteen columns but fifteen placeholders, because pinned is a literal 0. The favorite column is
// left to its default of 0. insert() binds its values in exactly this order.
const QString insertSql = QStringLiteral(
    "INSERT INTO clips (id, kind, captured_at, last_used_at, preview, search_text, content_hash, pinned, "
    "source_bundle_id, source_name, text_value, payload_file, payload_type, payload_size, image_width, "
    "image_height) VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?, ?, ?)");

// Each optional condition has a placeholder that switches it off: an empty search text, a NULL
// kind or a 0 for favourites lets every row pass. That is why page() binds the text and the kind
// twice. instr() compares literally, so "%" and "_" in a search are ordinary characters, unlike
// with LIKE.
const QString pageSql = QStringLiteral("SELECT ") + entryColumns
                        + QStringLiteral(" FROM clips\n"
                                         "WHERE (? = '' OR instr(search_text, ?) > 0) AND (? IS NULL OR kind = ?) "
                                         "AND (? = 0 OR favorite = 1)\n"
                                         "ORDER BY pinned DESC, last_used_at DESC LIMIT ?");

using Value = SQLiteDatabase::Value;
using Failure = SQLiteDatabase::Failure;
using Code = ClipboardStoreError::Code;

using StoredValues::dateFromReferenceSeconds;
using StoredValues::referenceSeconds;

// The one text form of an id, used both for the id column and for payload file names. It has to be
// uppercase and without braces, or isValidPayloadName() would reject the files named after it.
QString idText(const QUuid& id)
{
    return StoredValues::uuidText(id);
}

// A missing text is bound as NULL, which keeps "unknown" apart from an empty string.
Value optionalText(const std::optional<QString>& text)
{
    return text ? Value(*text) : Value();
}

Value optionalInteger(const std::optional<int>& value)
{
    return value ? Value(qint64(*value)) : Value();
}

// "ABC.png" → "ABC.thumb.png".
QString thumbnailName(const QString& payloadName)
{
    const qsizetype dot = payloadName.lastIndexOf(QLatin1Char('.'));
    return (dot < 0 ? payloadName : payloadName.left(dot)) + thumbnailSuffix;
}

// The switch has no default, so a compiler can warn when a new code is not named here. The empty
// string after it is reached only by a value outside the enum.
QString caseName(Code code)
{
    switch (code) {
    case Code::newerSchema:
        return QStringLiteral("newerSchema");
    case Code::storage:
        return QStringLiteral("storage");
    case Code::notOpen:
        return QStringLiteral("notOpen");
    case Code::textTooLarge:
        return QStringLiteral("textTooLarge");
    case Code::imageTooLarge:
        return QStringLiteral("imageTooLarge");
    case Code::unreadableImage:
        return QStringLiteral("unreadableImage");
    case Code::entryNotFound:
        return QStringLiteral("entryNotFound");
    case Code::missingPayload:
        return QStringLiteral("missingPayload");
    case Code::unreadablePayload:
        return QStringLiteral("unreadablePayload");
    }
    return {};
}

} // namespace

// Two codes carry details: schema version 3 reads "newerSchema(version: 3)", and a storage failure
// quotes its text. The others are just their name.
QString ClipboardStoreError::description() const
{
    switch (code) {
    case Code::newerSchema:
        return caseName(code) + QStringLiteral("(version: ") + QString::number(version) + QLatin1Char(')');
    case Code::storage:
        return caseName(code) + QStringLiteral("(text: \"") + text + QStringLiteral("\")");
    default:
        return caseName(code);
    }
}

// --- The store's state and operations. Everything here runs on the store's
// worker thread, one call at a time, and reports failures by throwing
// ClipboardStoreError or SQLiteDatabase::Failure.
class ClipboardStore::Worker
{
public:
    // payloads_ is built from directory_, so directory_ must stay declared before it: members are
    // initialised in declaration order, not in the order written here.
    Worker(QString directory, ClipboardLimits limits, Clock clock)
        : directory_(std::move(directory))
        , payloads_(directory_ + QLatin1Char('/') + payloadFolderName)
        , limits_(limits)
        , clock_(std::move(clock))
    {
    }

    bool open();
    InsertOutcome insert(const CapturedClip& clip);
    QList<ClipEntry> page(const QString& query, std::optional<ClipKind> kind, bool favoritesOnly, int limit);
    qint64 count();
    ClipPayload loadPayload(const QUuid& id);
    void update(const QString& sql, Value value, const QUuid& id);
    qint64 deleteWhere(const QString& clause, std::optional<Value> value);
    qint64 clearAll();
    qint64 prune(int maxItems, std::optional<qint64> maxAgeSeconds, const QDateTime& now);

private:
    SQLiteDatabase& database();
    void prepareDirectories();
    void migrateSchema(SQLiteDatabase& database);
    void moveDamagedFilesAside();
    void sweepOrphanPayloads();
    std::shared_ptr<SQLiteDatabase> openDatabase();
    std::optional<ClipEntry> findByHash(ClipKind kind, const QString& hash);
    static std::optional<ClipEntry> decodeRow(const SQLiteDatabase::Statement& row);
    void writePayload(const QByteArray& data, const QString& name);
    void removePayload(const QString& name);
    QString databasePath() const { return directory_ + QLatin1Char('/') + databaseName; }
    QString payloadPath(const QString& name) const { return payloads_ + QLatin1Char('/') + name; }
    QStringList payloadFolderEntries() const;

    const QString directory_;
    const QString payloads_;
    const ClipboardLimits limits_;
    const Clock clock_;
    // Null until openDatabase() has delivered a checked and migrated connection. The other
    // operations reach it through database(), which turns null into a notOpen error.
    std::shared_ptr<SQLiteDatabase> database_;
};

SQLiteDatabase& ClipboardStore::Worker::database()
{
    if (!database_)
        throw ClipboardStoreError::make(Code::notOpen);
    return *database_;
}

// --- Opening

bool ClipboardStore::Worker::open()
{
    // Opening again is harmless and reports that nothing was replaced.
    if (database_)
        return false;
    // This must come before openDatabase(), which creates the database file inside the folder.
    prepareDirectories();
    try {
        database_ = openDatabase();
        // The sweep is inside the try because it reads rows: damage that shows up here leads to
        // the same recovery as damage found while opening.
        sweepOrphanPayloads();
        return false;
    } catch (const Failure& failure) {
        // Extended SQLite result codes keep the primary code in their low byte. For example, 267 %
        // 256 = 11, so that special form of corruption is recognised too. Other failures, such as
        // a locked file or a full disk, say nothing about the content, so the history stays where
        // it is and the error is reported.
        const int primary = failure.code % 256;
        if (primary != sqliteCorrupt && primary != sqliteNotADatabase)
            throw ClipboardStoreError::storage(failure.description());
        qCWarning(lcClipboard, "Clipboard history is damaged (%s); starting a fresh one.",
                  qUtf8Printable(failure.description()));
    }
    // The damaged history is kept, never deleted: it may still hold what
    // someone needs, and a tool can often recover most of it.
    moveDamagedFilesAside();
    // The old files are out of the way, so this creates an empty history. A second failure is not
    // caught here and reaches the caller through run(). Returning true tells the caller that a
    // fresh history replaced a damaged one.
    database_ = openDatabase();
    return true;
}

std::shared_ptr<SQLiteDatabase> ClipboardStore::Worker::openDatabase()
{
    // SQLite would create the file with the umask's modes; made here first,
    // it is owner-only from the start, and the journal copies its modes.
    if (const std::optional<QString> failure = PrivateFiles::ensureFile(databasePath()))
        throw ClipboardStoreError::storage(*failure);
    auto database = SQLiteDatabase::open(databasePath());
    // If the check or the migration throws, the local pointer closes the connection on the way
    // out, and database_ never refers to a database with an unfinished schema.
    migrateSchema(*database);
    return database;
}

void ClipboardStore::Worker::prepareDirectories()
{
    // Owner-only, also when the folders already existed with wider modes.
    // No folder at all (no private place for it) is refused, never guessed.
    if (directory_.isEmpty() || !PrivateFiles::ensureFolder(directory_) || !PrivateFiles::ensureFolder(payloads_))
        throw ClipboardStoreError::storage(QStringLiteral("Can't create the history folder."));
}

void ClipboardStore::Worker::migrateSchema(SQLiteDatabase& database)
{
    // Makes SQLite overwrite deleted content with zeros, so that removed clips do not linger in
    // the file's free pages. The setting belongs to the connection and is therefore made at each
    // open.
    database.execute(QStringLiteral("PRAGMA secure_delete = ON"));

    {
        // The check runs before anything is written to the file. It yields a row "ok" when it
        // finds nothing; any other text is raised as corruption so that open() takes its recovery
        // path. The inner block ends the statement before the migration begins.
        SQLiteDatabase::Statement check = database.prepare(QStringLiteral("PRAGMA quick_check"));
        const int result = check.step();
        // 100 is SQLite's code for a row and 101 its code for being done; anything else is a real
        // error and is passed on with its own code.
        if (result == 100) {
            if (check.text(0) != QStringLiteral("ok"))
                throw Failure{sqliteCorrupt, QStringLiteral("quick_check failed")};
        } else if (result != 101) {
            throw Failure{result, database.errorMessage()};
        }
    }

    const qint64 version = database.scalarInt(QStringLiteral("PRAGMA user_version"));
    // This is a ClipboardStoreError, not a Failure, so open() does not mistake a newer history for
    // a damaged one and leaves its files untouched.
    if (version > currentSchemaVersion)
        throw ClipboardStoreError::newerSchema(version);

    // Runs one step as a whole: the tables and user_version change together or not at all, so a
    // step that was interrupted is simply repeated at the next open. IMMEDIATE takes the write
    // lock at the start instead of midway.
    const auto migrate = [&database](const QString& sql) {
        database.execute(QStringLiteral("BEGIN IMMEDIATE"));
        try {
            database.execute(sql);
            database.execute(QStringLiteral("COMMIT"));
        } catch (const Failure&) {
            // A failing rollback is ignored so that the rethrow below reports the original error,
            // which says more.
            try {
                database.execute(QStringLiteral("ROLLBACK"));
            } catch (const Failure&) {
            }
            throw;
        }
    };
    // The version is read once, and the steps run in ascending order. A new database reports 0 and
    // runs both steps; one at version 1 gets just the favorite column; one at version 2 runs
    // neither.
    if (version <= 0)
        migrate(schemaVersion1);
    if (version <= 1)
        migrate(schemaVersion2);
}

void ClipboardStore::Worker::moveDamagedFilesAside()
{
    // When the sweep found the damage, the connection is still open. It has to be closed before
    // its files are renamed.
    database_.reset();
    const QString stamp = clock_().toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = directory_ + QStringLiteral("/Damaged history ") + stamp;
    // A second damaged history within the same second gets "-2" after the stamp, then "-3", so
    // that an earlier one is not mixed with it.
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = directory_ + QStringLiteral("/Damaged history ") + stamp + QLatin1Char('-') + QString::number(n);
    const QString cannotMove = QStringLiteral("Can't set the damaged history aside.");
    if (!PrivateFiles::ensureFolder(aside))
        throw ClipboardStoreError::storage(cannotMove);

    // The companion files have to move with the database: SQLite could apply a journal left behind
    // to the fresh database of the same name. The payload folder goes too, because its images
    // belong to the old rows and a later sweep would delete them as orphans.
    QStringList names{databaseName};
    for (const QString& companion : databaseCompanions)
        names.append(databaseName + companion);
    names.append(payloadFolderName);
    for (const QString& name : names) {
        const QString from = directory_ + QLatin1Char('/') + name;
        // exists() follows links and answers false for a link whose target is gone. The second
        // test makes sure such a link is moved as well and does not stay in the way of the new
        // file.
        if (!QFileInfo(from).exists() && !QFileInfo(from).isSymLink())
            continue;
        // A rename in the same folder tree: nothing is copied or lost.
        if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(aside + QLatin1Char('/') + name).constData())
            != 0)
            throw ClipboardStoreError::storage(cannotMove);
    }
    qCWarning(lcClipboard, "Moved the damaged clipboard history to %s.", qUtf8Printable(aside));
    // The payload folder was just moved away, so it has to be made again before an image can be
    // stored.
    prepareDirectories();
}

QStringList ClipboardStore::Worker::payloadFolderEntries() const
{
    // Hidden: a write interrupted by a crash leaves a hidden temporary file.
    return QDir(payloads_).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

void ClipboardStore::Worker::sweepOrphanPayloads()
{
    // Collects the files that rows still name and deletes the rest. Strays come from a crash
    // between writing a file and inserting its row, or between deleting a row and removing its
    // file.
    SQLiteDatabase::Statement query =
        database().prepare(QStringLiteral("SELECT payload_file FROM clips WHERE payload_file IS NOT NULL"));
    QSet<QString> kept;
    while (query.next()) {
        const std::optional<QString> name = query.text(0);
        if (!name || !isValidPayloadName(*name))
            continue;
        kept.insert(*name);
        // Rows name just the payload, so its thumbnail has to be added here or the sweep would
        // delete it.
        kept.insert(thumbnailName(*name));
    }
    for (const QString& name : payloadFolderEntries()) {
        if (!kept.contains(name))
            QFile::remove(payloadPath(name));
    }
}

// --- Recording

std::optional<ClipEntry> ClipboardStore::Worker::findByHash(ClipKind kind, const QString& hash)
{
    // At most one row can match, because the unique index covers these same two columns.
    SQLiteDatabase::Statement query = database().prepare(QStringLiteral("SELECT ") + entryColumns
                                                         + QStringLiteral(" FROM clips WHERE kind = ? AND content_hash = ?"));
    query.bind({rawValue(kind), hash});
    if (!query.next())
        return std::nullopt;
    return decodeRow(query);
}

// Looks for the same content first, then checks the limits, writes any image files and inserts the
// row last. The outcome tells whether an entry was added or an existing one moved up.
ClipboardStore::InsertOutcome ClipboardStore::Worker::insert(const CapturedClip& clip)
{
    SQLiteDatabase& db = database();
    const ClipPayload& payload = clip.payload;
    const QString hash = payload.contentHash();
    // A clip without a valid capture time is dated by the clock, since last_used_at decides its
    // place in the list and its age.
    const QDateTime capturedAt = clip.capturedAt.isValid() ? clip.capturedAt : clock_();
    const double captureTime = referenceSeconds(capturedAt);

    // Known content keeps its id, pin, favourite mark, source and first capture time; just
    // last_used_at moves. Nothing is decoded or written to the payload folder for it.
    if (std::optional<ClipEntry> existing = findByHash(payload.kind(), hash)) {
        db.prepare(QStringLiteral("UPDATE clips SET last_used_at = ? WHERE id = ?"))
            .bind({captureTime, idText(existing->id)})
            .run();
        // The entry was read before the update, so its time has to be brought in line with the row
        // by hand.
        existing->lastUsedAt = dateFromReferenceSeconds(captureTime);
        return {InsertOutcome::Kind::bumped, *existing};
    }

    ClipEntry entry;
    entry.id = QUuid::createUuid();
    entry.kind = payload.kind();
    // The time goes through the stored form and back, so the returned entry carries the same value
    // as one read from the database later.
    entry.capturedAt = dateFromReferenceSeconds(captureTime);
    entry.lastUsedAt = entry.capturedAt;
    entry.source = clip.source;

    QString searchSource;
    Value textValue;
    Value payloadFile;
    Value payloadType;
    switch (payload.kind()) {
    case ClipKind::text: {
        // The limit applies to UTF-8 bytes, not to QString's length: "é" is one unit there but
        // counts as two bytes here.
        const QByteArray utf8 = payload.string().toUtf8();
        if (utf8.size() > limits_.maxTextBytes)
            throw ClipboardStoreError::make(Code::textTooLarge);
        // Trimming affects the preview alone. The stored text keeps its surrounding spaces and
        // line breaks, so pasting gives back exactly what was copied.
        entry.preview = characterPrefix(payload.string().trimmed(), previewCharacters);
        entry.payloadSize = utf8.size();
        searchSource = characterPrefix(payload.string(), searchCharacters);
        textValue = payload.string();
        break;
    }
    case ClipKind::url:
        entry.preview = payload.string();
        entry.payloadSize = payload.string().toUtf8().size();
        searchSource = payload.string();
        textValue = payload.string();
        break;
    case ClipKind::image: {
        const QByteArray& data = payload.imageData();
        // The size is checked before decoding, so an oversized image costs no decoding work.
        if (data.size() > limits_.maxImageBytes)
            throw ClipboardStoreError::make(Code::imageTooLarge);
        // Making the thumbnail also proves that the data can be decoded. Nothing has been written
        // yet, so a refusal here leaves no files behind.
        const std::optional<Thumbnail> thumbnail = makeThumbnail(data, limits_.thumbnailPixelSize);
        if (!thumbnail)
            throw ClipboardStoreError::make(Code::unreadableImage);
        const QString extension = fileExtension(payload.imageType());
        const QString name = idText(entry.id) + QLatin1Char('.') + extension;
        writePayload(data, name);
        // Without its thumbnail the entry would be incomplete, so the image already written is
        // taken back before the error goes on.
        try {
            writePayload(thumbnail->png, thumbnailName(name));
        } catch (...) {
            removePayload(name);
            throw;
        }
        // A picture 800 wide and 600 high gets the preview "Image, 800 × 600", from the size of
        // the image itself and not of the thumbnail.
        entry.preview = QStringLiteral("Image, ") + QString::number(thumbnail->width) + QStringLiteral(" × ")
                        + QString::number(thumbnail->height);
        entry.payloadSize = data.size();
        entry.imageWidth = thumbnail->width;
        entry.imageHeight = thumbnail->height;
        // An image has no text of its own, so these words let a search for "image", "picture" or a
        // format such as "png" find it.
        searchSource = QStringLiteral("image picture ") + extension;
        payloadFile = name;
        payloadType = payload.imageType();
        break;
    }
    }

    // Adding the app's name lets a search find clips by where they came from. The line break keeps
    // it from joining the last word of the content.
    if (clip.source && clip.source->name)
        searchSource += QLatin1Char('\n') + *clip.source->name;
    const QString searchText = foldForSearch(searchSource);

    // The row is what makes the files part of the history. If it cannot be inserted, they are
    // removed again. payloadFile holds a string just for images, so for text and addresses there
    // is nothing to undo.
    try {
        db.prepare(insertSql)
            .bind({idText(entry.id), rawValue(entry.kind), captureTime, captureTime, entry.preview, searchText, hash,
                   clip.source ? Value(clip.source->bundleID) : Value(),
                   clip.source ? optionalText(clip.source->name) : Value(), textValue, payloadFile, payloadType,
                   entry.payloadSize, optionalInteger(entry.imageWidth), optionalInteger(entry.imageHeight)})
            .run();
    } catch (const Failure& failure) {
        if (const auto* name = std::get_if<QString>(&payloadFile))
            removePayload(*name);
        throw ClipboardStoreError::storage(failure.description());
    }
    return {InsertOutcome::Kind::inserted, entry};
}

std::optional<ClipboardStore::Thumbnail> ClipboardStore::makeThumbnail(const QByteArray& data, int maxPixelSize)
{
    QByteArray bytes = data; // shared, not copied
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Qt's allocation limit stays in force: an image that would need more
    // memory than that when decoded is refused, not decoded.
    QImageReader reader(&buffer);
    // The data comes without a file name, so the format has to be recognised from the bytes.
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead())
        return std::nullopt;
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    const int longest = std::max(size.width(), size.height());
    // Scaling is asked for before reading, so a format that supports it need not decode at full
    // size. The lower bound keeps very flat images alive: with a limit of 256, 4000 × 1 would
    // scale to 256 × 0 and is raised to 256 × 1.
    if (size.isValid() && longest > maxPixelSize)
        reader.setScaledSize(size.scaled(maxPixelSize, maxPixelSize, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    Thumbnail thumbnail;
    // The stored size is the image's own, read before any scaling; formats
    // that cannot tell it up front report it once decoded.
    thumbnail.width = size.isValid() ? size.width() : image.width();
    thumbnail.height = size.isValid() ? size.height() : image.height();
    if (thumbnail.width < 1 || thumbnail.height < 1)
        return std::nullopt;
    // Catches an image whose size was not known before decoding and that was therefore read
    // unscaled.
    if (std::max(image.width(), image.height()) > maxPixelSize)
        image = image.scaled(maxPixelSize, maxPixelSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QBuffer output(&thumbnail.png);
    output.open(QIODevice::WriteOnly);
    // Thumbnails are PNG whatever the source format, which is what their suffix says and what
    // loadThumbnail() reads.
    QImageWriter writer(&output, "png");
    if (!writer.write(image))
        return std::nullopt;
    return thumbnail;
}

QString ClipboardStore::fileExtension(const QString& imageType)
{
    // Never derived from the type text itself: another app chooses it, and a
    // name built from it could leave the payload folder.
    static const QHash<QString, QString> extensions = {
        {QStringLiteral("image/png"), QStringLiteral("png")},
        {QStringLiteral("image/apng"), QStringLiteral("png")},
        {QStringLiteral("image/jpeg"), QStringLiteral("jpg")},
        {QStringLiteral("image/jpg"), QStringLiteral("jpg")},
        {QStringLiteral("image/pjpeg"), QStringLiteral("jpg")},
        {QStringLiteral("image/gif"), QStringLiteral("gif")},
        {QStringLiteral("image/bmp"), QStringLiteral("bmp")},
        {QStringLiteral("image/x-bmp"), QStringLiteral("bmp")},
        {QStringLiteral("image/x-ms-bmp"), QStringLiteral("bmp")},
        {QStringLiteral("image/tiff"), QStringLiteral("tiff")},
        {QStringLiteral("image/webp"), QStringLiteral("webp")},
        {QStringLiteral("image/heic"), QStringLiteral("heic")},
        {QStringLiteral("image/heif"), QStringLiteral("heif")},
        {QStringLiteral("image/avif"), QStringLiteral("avif")},
        {QStringLiteral("image/jxl"), QStringLiteral("jxl")},
        {QStringLiteral("image/svg+xml"), QStringLiteral("svg")},
        {QStringLiteral("image/x-icon"), QStringLiteral("ico")},
        {QStringLiteral("image/vnd.microsoft.icon"), QStringLiteral("ico")},
        {QStringLiteral("image/x-portable-pixmap"), QStringLiteral("ppm")},
        // Type identifiers of the other desktop, as some apps still offer them.
        {QStringLiteral("public.png"), QStringLiteral("png")},
        {QStringLiteral("public.jpeg"), QStringLiteral("jpg")},
        {QStringLiteral("public.tiff"), QStringLiteral("tiff")},
        {QStringLiteral("public.heic"), QStringLiteral("heic")},
        {QStringLiteral("com.compuserve.gif"), QStringLiteral("gif")},
        {QStringLiteral("com.microsoft.bmp"), QStringLiteral("bmp")},
        {QStringLiteral("org.webmproject.webp"), QStringLiteral("webp")},
    };
    // "image/png; charset=binary" and "IMAGE/PNG" name the same type.
    const QString key = imageType.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    // An unlisted type is still stored, under "img"; its real type is kept in the payload_type
    // column. An extension added to the table must have one to five letters or digits, or
    // isValidPayloadName() refuses the file.
    return extensions.value(key, QStringLiteral("img"));
}

bool ClipboardStore::isValidPayloadName(const QString& name)
{
    // The pattern allows no slash and a single dot, so a matching name cannot lead out of the
    // folder. \z is strict about the end, where $ would also accept a trailing line break. A
    // thumbnail's name has two dots and does not match.
    static const QRegularExpression form(QStringLiteral(
        "\\A[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.[A-Za-z0-9]{1,5}\\z"));
    return form.match(name).hasMatch();
}

void ClipboardStore::Worker::writePayload(const QByteArray& data, const QString& name)
{
    // A thumbnail is accepted when the name it derives from would be: "ID.thumb.png" loses its
    // suffix, becomes "ID.png" and is tested in that form.
    const bool thumbnail = name.endsWith(thumbnailSuffix)
                           && isValidPayloadName(name.chopped(thumbnailSuffix.size()) + QStringLiteral(".png"));
    if (!isValidPayloadName(name) && !thumbnail)
        throw ClipboardStoreError::storage(QStringLiteral("Can't save the image."));
    if (PrivateFiles::writeAtomically(payloadPath(name), data))
        throw ClipboardStoreError::storage(QStringLiteral("Can't save the image."));
}

void ClipboardStore::Worker::removePayload(const QString& name)
{
    // Names come back from the database: only the store's own form is ever
    // joined to the folder, so nothing outside it can be touched.
    if (!isValidPayloadName(name))
        return;
    // Results are ignored, because either file may already be gone. One that could not be removed
    // is tried again by the sweep at the next open, once no row names it.
    QFile::remove(payloadPath(name));
    QFile::remove(payloadPath(thumbnailName(name)));
}

// --- Reading

QList<ClipEntry> ClipboardStore::Worker::page(const QString& query, std::optional<ClipKind> kind,
                                              bool favoritesOnly, int limit)
{
    SQLiteDatabase& db = database();
    // The search text has to be folded by the same function as the stored search_text, or the
    // literal comparison would miss matches.
    const QString folded = foldForSearch(query.trimmed());
    const Value kindValue = kind ? Value(rawValue(*kind)) : Value();
    SQLiteDatabase::Statement statement = db.prepare(pageSql);
    statement.bind({folded, folded, kindValue, kindValue, favoritesOnly, qint64(limit)});
    QList<ClipEntry> entries;
    while (statement.next()) {
        // A row that cannot be decoded is skipped instead of failing the page, so a page may hold
        // fewer entries than the limit even when more rows exist.
        if (std::optional<ClipEntry> entry = decodeRow(statement))
            entries.append(std::move(*entry));
    }
    return entries;
}

std::optional<ClipEntry> ClipboardStore::Worker::decodeRow(const SQLiteDatabase::Statement& row)
{
    // The positions follow entryColumns. An entry needs a readable id and a known kind; without
    // either the row is treated as absent.
    const std::optional<QString> id = row.text(0);
    const std::optional<QString> kindText = row.text(1);
    if (!id || !kindText)
        return std::nullopt;
    const std::optional<QUuid> uuid = StoredValues::uuidFromText(*id);
    const std::optional<ClipKind> kind = clipKindFromRawValue(*kindText);
    if (!uuid || !kind)
        return std::nullopt;
    ClipEntry entry;
    entry.id = *uuid;
    entry.kind = *kind;
    entry.capturedAt = dateFromReferenceSeconds(row.real(2));
    entry.lastUsedAt = dateFromReferenceSeconds(row.real(3));
    entry.preview = row.text(4).value_or(QString());
    entry.isPinned = row.boolean(5);
    // The bundle id decides whether there is a source at all; the name may be missing on its own.
    if (const std::optional<QString> bundleID = row.text(6))
        entry.source = ClipSource{*bundleID, row.text(7)};
    entry.payloadSize = row.integer(8);
    // The dimensions are NULL for entries that are not images, and stay unset instead of becoming
    // 0.
    if (const std::optional<qint64> width = row.optionalInt(9))
        entry.imageWidth = int(*width);
    if (const std::optional<qint64> height = row.optionalInt(10))
        entry.imageHeight = int(*height);
    entry.isFavorite = row.boolean(11);
    return entry;
}

qint64 ClipboardStore::Worker::count()
{
    return database().scalarInt(QStringLiteral("SELECT COUNT(*) FROM clips"));
}

ClipPayload ClipboardStore::Worker::loadPayload(const QUuid& id)
{
    SQLiteDatabase::Statement query = database().prepare(
        QStringLiteral("SELECT kind, text_value, payload_file, payload_type FROM clips WHERE id = ?"));
    query.bind({idText(id)});
    if (!query.next())
        throw ClipboardStoreError::make(Code::entryNotFound);
    const std::optional<ClipKind> kind = clipKindFromRawValue(query.text(0).value_or(QString()));
    // A kind this code does not know is reported as not found, in keeping with page(), which does
    // not list such a row either.
    if (!kind)
        throw ClipboardStoreError::make(Code::entryNotFound);
    if (*kind != ClipKind::image) {
        const std::optional<QString> text = query.text(1);
        if (!text)
            throw ClipboardStoreError::make(Code::missingPayload);
        return *kind == ClipKind::text ? ClipPayload::text(*text) : ClipPayload::url(*text);
    }
    const std::optional<QString> file = query.text(2);
    const std::optional<QString> type = query.text(3);
    // The name comes from the database, so its form is checked before it is joined to the folder.
    if (!file || !type || !isValidPayloadName(*file))
        throw ClipboardStoreError::make(Code::missingPayload);
    // Reading is given the same limit that insert() applied, so a file that has grown beyond it
    // since is not loaded as a whole.
    PrivateFiles::ReadResult read = PrivateFiles::read(payloadPath(*file), limits_.maxImageBytes);
    switch (read.status) {
    case PrivateFiles::ReadStatus::ok:
        return ClipPayload::image(std::move(read.data), *type);
    case PrivateFiles::ReadStatus::missing:
        throw ClipboardStoreError::make(Code::missingPayload);
    case PrivateFiles::ReadStatus::failed:
        break;
    }
    // There, but not readable now (permissions, a failing disk): the entry
    // must not be given up for lost.
    throw ClipboardStoreError::make(Code::unreadablePayload);
}

// --- Changing and deleting

void ClipboardStore::Worker::update(const QString& sql, Value value, const QUuid& id)
{
    // The statement must take the new value first and the id second. An id without a row changes
    // nothing and is not an error.
    database().prepare(sql).bind({std::move(value), idText(id)}).run();
}

qint64 ClipboardStore::Worker::deleteWhere(const QString& clause, std::optional<Value> value)
{
    // The clause becomes part of the SQL, so it has to be fixed text with anything variable passed
    // as the value. It is used twice, to collect the file names and to delete, and the transaction
    // keeps another connection from changing the rows in between.
    SQLiteDatabase& db = database();
    db.execute(QStringLiteral("BEGIN IMMEDIATE"));
    qint64 count = 0;
    QStringList files;
    try {
        SQLiteDatabase::Statement select = db.prepare(QStringLiteral("SELECT payload_file FROM clips WHERE ") + clause);
        if (value)
            select.bind({*value});
        while (select.next()) {
            // Counts every matching row, including those without a file.
            ++count;
            if (std::optional<QString> file = select.text(0))
                files.append(*file);
        }
        SQLiteDatabase::Statement remove = db.prepare(QStringLiteral("DELETE FROM clips WHERE ") + clause);
        if (value)
            remove.bind({*value});
        remove.run();
        db.execute(QStringLiteral("COMMIT"));
    } catch (const Failure&) {
        // As in the migration, a failed rollback must not hide the error that caused it.
        try {
            db.execute(QStringLiteral("ROLLBACK"));
        } catch (const Failure&) {
        }
        throw;
    }
    // Only once the rows are gone for good: files never go for rows that stay.
    for (const QString& file : std::as_const(files))
        removePayload(file);
    return count;
}

qint64 ClipboardStore::Worker::clearAll()
{
    const qint64 count = deleteWhere(QStringLiteral("1 = 1"), std::nullopt);
    // deleteWhere() removed the files that rows named. This also clears whatever else lies in the
    // folder, such as interrupted writes.
    for (const QString& name : payloadFolderEntries())
        QFile::remove(payloadPath(name));
    // Rebuilding the file returns the freed space to the disk. It cannot run inside a transaction,
    // so it follows the commit. It needs room for a copy and may fail, but the entries are already
    // gone, so clearing still counts as done.
    try {
        database().execute(QStringLiteral("VACUUM"));
    } catch (const Failure&) {
    }
    return count;
}

qint64 ClipboardStore::Worker::prune(int maxItems, std::optional<qint64> maxAgeSeconds, const QDateTime& now)
{
    // A limit outside the choices the settings offer (a damaged or hand-edited
    // setting) must never empty the history.
    if (std::find(std::begin(allowedMaxItems), std::end(allowedMaxItems), maxItems) == std::end(allowedMaxItems))
        maxItems = defaultMaxItems;
    qint64 removed = 0;
    if (maxAgeSeconds) {
        // Age counts from the last use, not from the capture. The comparison is strict, so an
        // entry exactly at the maximum age stays.
        const double cutoff = referenceSeconds(now) - double(*maxAgeSeconds);
        removed += deleteWhere(QStringLiteral("pinned = 0 AND favorite = 0 AND last_used_at < ?"), Value(cutoff));
    }
    // Runs after the age limit, on what that left. With a limit of 100 and 130 unprotected
    // entries, of which 10 are too old, the first step removes 10 and this one the 20 least
    // recently used, for a result of 30. Pinned and favourite entries are neither removed nor
    // counted towards the limit.
    removed += deleteWhere(QStringLiteral("pinned = 0 AND favorite = 0 AND id NOT IN\n"
                                          "(SELECT id FROM clips WHERE pinned = 0 AND favorite = 0 "
                                          "ORDER BY last_used_at DESC LIMIT ?)"),
                           Value(qint64(maxItems)));
    return removed;
}

// --- The main-thread face

QString ClipboardStore::defaultDirectory()
{
    // Empty when there is no private place: the store then refuses to open.
    const QString base = AppPaths::privateDataFolder();
    return base.isEmpty() ? QString() : base + QStringLiteral("/Clipboard");
}

// cleanPath() leaves an empty path empty, so a missing private folder is still refused when the
// store opens. The worker gets its own copy of the limits, and each side reads its own.
ClipboardStore::ClipboardStore(QString directory, ClipboardLimits limits, Clock clock)
    : directory_(QDir::cleanPath(directory))
    , limits_(limits)
    , worker_(std::make_shared<Worker>(directory_, limits, std::move(clock)))
    , executor_(std::make_unique<SerialExecutor>("pindle-clips"))
{
}

// Defined here because destroying the executor's unique_ptr needs its complete type.
ClipboardStore::~ClipboardStore() = default;

// The common path of the database operations. The job holds its own share of the worker, so the
// worker lives as long as a job that uses it. Exceptions are caught on the worker thread and
// travel back as values, with SQLite failures and standard exceptions both becoming storage
// errors.
template <typename T>
void ClipboardStore::run(QObject* context, std::function<T(Worker&)> operation, Completion<T> done)
{
    executor_->submit<Result<T>>(
        context,
        [worker = worker_, operation = std::move(operation)]() -> Result<T> {
            try {
                // An operation without a result has nothing to wrap, so success is an empty
                // Result.
                if constexpr (std::is_void_v<T>) {
                    operation(*worker);
                    return Result<T>();
                } else {
                    return Result<T>(operation(*worker));
                }
            } catch (const ClipboardStoreError& error) {
                return Result<T>::failure(error);
            } catch (const Failure& failure) {
                return Result<T>::failure(ClipboardStoreError::storage(failure.description()));
            } catch (const std::exception& error) {
                return Result<T>::failure(ClipboardStoreError::storage(QString::fromLocal8Bit(error.what())));
            }
        },
        std::move(done));
}

void ClipboardStore::open(QObject* context, Completion<bool> done)
{
    // The answer is true when a damaged history was set aside and a fresh one started.
    run<bool>(context, [](Worker& worker) { return worker.open(); }, std::move(done));
}

void ClipboardStore::insert(CapturedClip clip, QObject* context, Completion<InsertOutcome> done)
{
    run<InsertOutcome>(
        context, [clip = std::move(clip)](Worker& worker) { return worker.insert(clip); }, std::move(done));
}

void ClipboardStore::page(QString query, std::optional<ClipKind> kind, bool favoritesOnly, int limit,
                          QObject* context, Completion<QList<ClipEntry>> done)
{
    // The arguments are captured by value, since the job may run after the caller's variables are
    // gone.
    run<QList<ClipEntry>>(
        context,
        [query = std::move(query), kind, favoritesOnly, limit](Worker& worker) {
            return worker.page(query, kind, favoritesOnly, limit);
        },
        std::move(done));
}

void ClipboardStore::count(QObject* context, Completion<qint64> done)
{
    run<qint64>(context, [](Worker& worker) { return worker.count(); }, std::move(done));
}

void ClipboardStore::loadPayload(QUuid id, QObject* context, Completion<ClipPayload> done)
{
    run<ClipPayload>(context, [id](Worker& worker) { return worker.loadPayload(id); }, std::move(done));
}

std::optional<QUrl> ClipboardStore::thumbnailURL(const ClipEntry& entry) const
{
    if (entry.kind != ClipKind::image)
        return std::nullopt;
    // The thumbnail's name follows from the id alone, since thumbnailName() drops the payload's
    // extension. Whether the file exists is not checked.
    return QUrl::fromLocalFile(directory_ + QLatin1Char('/') + payloadFolderName + QLatin1Char('/')
                               + idText(entry.id) + thumbnailSuffix);
}

void ClipboardStore::loadThumbnail(const ClipEntry& entry, QObject* context, std::function<void(QImage)> done)
{
    // Here the completion runs at once, before this method returns, while an image is answered
    // later through the executor. Callers must be ready for both.
    if (entry.kind != ClipKind::image) {
        if (done)
            done(QImage());
        return;
    }
    const QString path = directory_ + QLatin1Char('/') + payloadFolderName + QLatin1Char('/') + idText(entry.id)
                         + thumbnailSuffix;
    const int maxSide = limits_.thumbnailPixelSize;
    // The job needs just a path and a number and does not touch the worker or the database. It
    // goes through the same executor, so it takes its turn with the writes.
    executor_->submit<QImage>(
        context,
        [path, maxSide]() -> QImage {
            const PrivateFiles::ReadResult file = PrivateFiles::read(path, maxThumbnailFileBytes);
            // Any failure gives a null image, so the caller can show a placeholder without
            // handling an error.
            if (file.status != PrivateFiles::ReadStatus::ok)
                return {};
            QByteArray data = file.data;
            QBuffer buffer(&data);
            QImageReader reader(&buffer, "png");
            // A thumbnail is small; anything claiming more is not ours.
            const QSize size = reader.size();
            // The size is asked for before the pixels are decoded. With a thumbnail size of 256,
            // sides of up to 1024 are accepted.
            if (!size.isValid() || size.width() > maxSide * 4 || size.height() > maxSide * 4)
                return {};
            return reader.read();
        },
        std::move(done));
}

void ClipboardStore::setPinned(QUuid id, bool pinned, QObject* context, Completion<void> done)
{
    run<void>(
        context,
        [id, pinned](Worker& worker) {
            // Pinning leaves last_used_at alone, so an entry that is unpinned returns to its old
            // place by time.
            worker.update(QStringLiteral("UPDATE clips SET pinned = ? WHERE id = ?"), pinned, id);
        },
        std::move(done));
}

void ClipboardStore::setFavorite(QUuid id, bool favorite, QObject* context, Completion<void> done)
{
    run<void>(
        context,
        [id, favorite](Worker& worker) {
            worker.update(QStringLiteral("UPDATE clips SET favorite = ? WHERE id = ?"), favorite, id);
        },
        std::move(done));
}

void ClipboardStore::touch(QUuid id, QDateTime date, QObject* context, Completion<void> done)
{
    run<void>(
        context,
        [id, date](Worker& worker) {
            // The date is stored in the same unit as in insert(), which the ordering and the age
            // limit both compare.
            worker.update(QStringLiteral("UPDATE clips SET last_used_at = ? WHERE id = ?"), referenceSeconds(date),
                          id);
        },
        std::move(done));
}

void ClipboardStore::deleteEntry(QUuid id, QObject* context, Completion<qint64> done)
{
    run<qint64>(
        context, [id](Worker& worker) { return worker.deleteWhere(QStringLiteral("id = ?"), Value(idText(id))); },
        std::move(done));
}

void ClipboardStore::deleteUnpinned(QObject* context, Completion<qint64> done)
{
    run<qint64>(
        context,
        [](Worker& worker) { return worker.deleteWhere(QStringLiteral("pinned = 0 AND favorite = 0"), std::nullopt); },
        std::move(done));
}

void ClipboardStore::clearAll(QObject* context, Completion<qint64> done)
{
    run<qint64>(context, [](Worker& worker) { return worker.clearAll(); }, std::move(done));
}

void ClipboardStore::prune(int maxItems, std::optional<qint64> maxAgeSeconds, QDateTime now, QObject* context,
                           Completion<qint64> done)
{
    // The time is the caller's, so the age limit is measured from the request even if the job has
    // to wait its turn.
    run<qint64>(
        context,
        [maxItems, maxAgeSeconds, now](Worker& worker) { return worker.prune(maxItems, maxAgeSeconds, now); },
        std::move(done));
}

void ClipboardStore::waitForIdle()
{
    executor_->waitForIdle();
}

bool ClipboardStore::drain(std::chrono::steady_clock::time_point deadline)
{
    // The deadline is a point on the steady clock, so a change of the system time does not move
    // it.
    return executor_->drain(deadline);
}

} // namespace pindle
