/*
 * Reads and writes the shelf as one JSON document and decides when a file may be moved aside. load
 * and save only queue loadNow and saveNow on executor_, so the file and savedGeneration_ see one
 * queued operation at a time. A load ends as a list, as no list once setAsideDamagedFile has moved
 * the file away, or as a failure that leaves shelf.json in place. A save passes the generation
 * test, makeFolder and encode before the atomic write.
 */
#include "fileshelf/file_shelf_store.h"

#include "platform/app_paths.h"
#include "platform/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <nlohmann/json.hpp>

#include <cstdio>

namespace pindle {

namespace {

const QString shelfName = QStringLiteral("shelf.json");
const QString unreadableName = QStringLiteral("shelf.unreadable.json");

} // namespace

FileShelfStore::FileShelfStore(QString directory, Clock now) : directory_(std::move(directory)), now_(std::move(now))
{
    if (!now_)
        now_ = systemClock();
}

FileShelfStore::~FileShelfStore()
{
    // Queued jobs hold this, so they must end before the members go.
    executor_.waitForIdle();
}

QString FileShelfStore::defaultDirectory()
{
    // Kept empty rather than made relative: loadNow and makeFolder refuse an empty directory,
    // which would otherwise mean the working directory.
    const QString data = AppPaths::dataFolder();
    return data.isEmpty() ? QString() : QDir(data).filePath(QStringLiteral("FileShelf"));
}

QString FileShelfStore::shelfFile() const
{
    return QDir(directory_).filePath(shelfName);
}

QString FileShelfStore::unreadableFile() const
{
    return QDir(directory_).filePath(unreadableName);
}

void FileShelfStore::load(QObject* context, std::function<void(Loaded)> done)
{
    executor_.submit<Loaded>(context, [this] { return loadNow(); }, std::move(done));
}

void FileShelfStore::save(QList<FileShelfItem> items, qint64 generation, QObject* context,
                          std::function<void(Saved)> done)
{
    executor_.submit<Saved>(
        context, [this, items = std::move(items), generation] { return saveNow(items, generation); },
        std::move(done));
}

FileShelfStore::Loaded FileShelfStore::loadNow()
{
    const QString cantRead = QStringLiteral("Can't read the shelf.");
    if (directory_.isEmpty())
        return Loaded::failure(Failure::storage(cantRead));

    const PrivateFiles::ReadResult read = PrivateFiles::read(shelfFile(), maxFileBytes);
    // No file yet gives an empty list, not the empty optional, which would mean damaged.
    if (read.status == PrivateFiles::ReadStatus::missing)
        return std::optional<QList<FileShelfItem>>(QList<FileShelfItem>());
    if (read.status != PrivateFiles::ReadStatus::ok)
        return Loaded::failure(Failure::storage(cantRead));

    const auto damaged = [this]() -> Loaded {
        const auto aside = setAsideDamagedFile();
        if (!aside)
            return Loaded::failure(aside.error());
        return std::optional<QList<FileShelfItem>>();
    };

    // The last argument turns exceptions off, so bad JSON comes back as a discarded value.
    const nlohmann::json document = nlohmann::json::parse(read.data.constBegin(), read.data.constEnd(), nullptr, false);
    // The version is judged on its own first, so a newer file is refused
    // rather than taken for a damaged one.
    if (document.is_discarded() || !document.is_object())
        return damaged();
    // A version written as "1" or 1.0 is not an integer and counts as damaged.
    const auto version = document.find("version");
    if (version == document.end() || !version->is_number_integer())
        return damaged();
    // Unsigned values are compared as such: read as signed, 18446744073709551615 would become -1
    // and pass as an old version. The version reported is capped at INT64_MAX.
    if (version->is_number_unsigned() ? version->get<std::uint64_t>() >= 2 : version->get<std::int64_t>() >= 2)
        return Loaded::failure(Failure::newer(version->is_number_unsigned()
                                                  ? qint64(std::min<std::uint64_t>(version->get<std::uint64_t>(),
                                                                                   std::uint64_t(INT64_MAX)))
                                                  : version->get<std::int64_t>()));

    const auto items = document.find("items");
    if (items == document.end() || !items->is_array())
        return damaged();
    QList<FileShelfItem> kept;
    QSet<QUuid> seen;
    for (const nlohmann::json& object : *items) {
        std::optional<FileShelfItem> item = FileShelfItem::fromJson(object);
        // One bad entry sets the whole file aside, so its contents are kept instead of being lost
        // in the next save.
        if (!item)
            return damaged();
        if (seen.contains(item->id))
            continue;
        seen.insert(item->id);
        kept.append(std::move(*item));
    }
    // Cut after repeated ids are dropped: 52 entries with 3 repeats keep 49, while 53 distinct
    // ones keep the first 50.
    if (kept.size() > 50)
        kept.resize(50);
    return std::optional<QList<FileShelfItem>>(std::move(kept));
}

Result<void, FileShelfStore::Failure> FileShelfStore::setAsideDamagedFile()
{
    const Failure cantReset = Failure::storage(QStringLiteral("Can't reset the damaged shelf."));
    const QString unreadable = unreadableFile();
    // An earlier damaged file keeps its contents under a dated name: it may
    // still hold entries the user wants back.
    if (QFileInfo(unreadable).exists() || QFileInfo(unreadable).isSymLink()) {
        const QString stamp = now_().toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        QString earlier = QDir(directory_).filePath(QStringLiteral("shelf.unreadable-%1.json").arg(stamp));
        // exists() follows links and is false for a dangling one, hence the isSymLink test. Taken
        // names count on with -2, then -3.
        for (int n = 2; QFileInfo(earlier).exists() || QFileInfo(earlier).isSymLink(); ++n)
            earlier = QDir(directory_).filePath(QStringLiteral("shelf.unreadable-%1-%2.json").arg(stamp).arg(n));
        if (std::rename(QFile::encodeName(unreadable).constData(), QFile::encodeName(earlier).constData()) != 0)
            return Result<void, Failure>::failure(cantReset);
    }
    // The earlier file had to move first, since rename replaces a file already at the target name.
    if (std::rename(QFile::encodeName(shelfFile()).constData(), QFile::encodeName(unreadable).constData()) != 0)
        return Result<void, Failure>::failure(cantReset);
    return {};
}

FileShelfStore::Saved FileShelfStore::makeFolder()
{
    if (directory_.isEmpty() || !PrivateFiles::ensureFolder(directory_))
        return Saved::failure(QStringLiteral("Can't create the folder %1.").arg(directory_));
    // Linux desktops have no flag that keeps a folder out of backups.
    return {};
}

QByteArray FileShelfStore::encode(const QList<FileShelfItem>& items)
{
    nlohmann::json list = nlohmann::json::array();
    for (const FileShelfItem& item : items)
        list.push_back(item.toJson());
    nlohmann::json document = nlohmann::json::object();
    document["version"] = formatVersion;
    document["items"] = std::move(list);
    // With -1 the text has no line breaks or indents; replace writes U+FFFD for invalid UTF-8,
    // where dump would otherwise throw.
    const std::string text = document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return QByteArray(text.data(), qsizetype(text.size()));
}

FileShelfStore::Saved FileShelfStore::saveNow(const QList<FileShelfItem>& items, qint64 generation)
{
    // With generation 5 written, a late 4 or a repeated 5 succeeds without a write, so an older
    // list can't replace a newer one.
    if (generation <= savedGeneration_)
        return {};
    if (const Saved folder = makeFolder(); !folder)
        return folder;
    if (const std::optional<QString> error = PrivateFiles::writeAtomically(shelfFile(), encode(items)))
        return Saved::failure(*error);
    // Raised only after the write, so a generation that failed can be tried again.
    savedGeneration_ = generation;
    return {};
}

} // namespace pindle
