/*
 * Turns a shelf entry into its JSON object and back. Reading checks that the keys are there with
 * the right types before it takes the values, and gives up the whole entry at the first one it
 * cannot use. Dates and ids pass through small conversion functions that other code can call as
 * well. The identity's native path and device are not written, so an entry read back comes without
 * them.
 */
#include "fileshelf/file_shelf_item.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace pindle {

namespace {

constexpr qint64 referenceDateMSecs = 978307200000; // 2001-01-01 00:00:00 UTC

std::string utf8(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

// Throws when the value is not a string, so callers check is_string() first.
QString text(const nlohmann::json& value)
{
    const auto& string = value.get_ref<const std::string&>();
    return QString::fromUtf8(string.data(), qsizetype(string.size()));
}

// Null when the key is absent. The pointer leads into `object` and lasts no longer than it.
const nlohmann::json* member(const nlohmann::json& object, const char* key)
{
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

} // namespace

double secondsSinceReferenceDate(const QDateTime& date)
{
    // A date one and a half seconds into 2001 is 978307201500 ms, which gives 1.5.
    return double(date.toMSecsSinceEpoch() - referenceDateMSecs) / 1000.0;
}

QDateTime dateFromReferenceSeconds(double seconds)
{
    // Rounded, not cut off, so a fraction that a double holds slightly too low still gives back
    // its millisecond.
    return QDateTime::fromMSecsSinceEpoch(qRound64(seconds * 1000.0) + referenceDateMSecs, Qt::UTC);
}

QString upperCaseUuid(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

nlohmann::json FileShelfItem::toJson() const
{
    nlohmann::json place = nlohmann::json::object();
    if (identity.volume)
        place["volume"] = utf8(*identity.volume);
    if (identity.fileID)
        place["fileID"] = std::uint64_t(*identity.fileID);
    place["path"] = utf8(identity.path);

    nlohmann::json object = nlohmann::json::object();
    object["id"] = utf8(upperCaseUuid(id));
    const QByteArray base64 = bookmark.toBase64();
    object["bookmark"] = std::string(base64.constData(), size_t(base64.size()));
    object["name"] = utf8(name);
    object["isDirectory"] = isDirectory;
    object["identity"] = std::move(place);
    object["addedAt"] = secondsSinceReferenceDate(addedAt);
    return object;
}

std::optional<FileShelfItem> FileShelfItem::fromJson(const nlohmann::json& object)
{
    if (!object.is_object())
        return std::nullopt;
    const nlohmann::json* id = member(object, "id");
    const nlohmann::json* bookmark = member(object, "bookmark");
    const nlohmann::json* name = member(object, "name");
    const nlohmann::json* isDirectory = member(object, "isDirectory");
    const nlohmann::json* identity = member(object, "identity");
    const nlohmann::json* addedAt = member(object, "addedAt");
    // All types are checked before any value is read, because the json getters throw on a wrong
    // type.
    if (!id || !id->is_string() || !bookmark || !bookmark->is_string() || !name || !name->is_string()
        || !isDirectory || !isDirectory->is_boolean() || !identity || !identity->is_object() || !addedAt
        || !addedAt->is_number())
        return std::nullopt;

    FileShelfItem item;
    // Text that is no UUID gives a null id, and so does the all-zero UUID; both refuse the entry.
    item.id = QUuid::fromString(text(*id));
    if (item.id.isNull())
        return std::nullopt;
    // Strict decoding: by default Qt skips invalid characters, and damaged text would pass as a
    // bookmark with other bytes.
    const auto decoded =
        QByteArray::fromBase64Encoding(text(*bookmark).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    item.bookmark = *decoded;
    item.name = text(*name);
    item.isDirectory = isDirectory->get<bool>();
    const double seconds = addedAt->get<double>();
    // Beyond some 30,000 years either way it is no date at all.
    if (!std::isfinite(seconds) || std::abs(seconds) > 1e12)
        return std::nullopt;
    // Within the limit above, the milliseconds stay near 1e15, so the conversion cannot overflow
    // 64 bits.
    item.addedAt = dateFromReferenceSeconds(seconds);

    const nlohmann::json* path = member(*identity, "path");
    if (!path || !path->is_string())
        return std::nullopt;
    item.identity.path = text(*path);
    // An explicit null counts as absent here and for "fileID"; any other wrong type refuses the
    // entry.
    if (const nlohmann::json* volume = member(*identity, "volume"); volume && !volume->is_null()) {
        if (!volume->is_string())
            return std::nullopt;
        item.identity.volume = text(*volume);
    }
    if (const nlohmann::json* fileID = member(*identity, "fileID"); fileID && !fileID->is_null()) {
        // Parsed JSON holds non-negative integers as unsigned, but an object built in code may
        // hold a signed one. 42 is taken in either form; -1 and 42.0 refuse the entry.
        if (fileID->is_number_unsigned())
            item.identity.fileID = fileID->get<std::uint64_t>();
        else if (fileID->is_number_integer() && fileID->get<std::int64_t>() >= 0)
            item.identity.fileID = std::uint64_t(fileID->get<std::int64_t>());
        else
            return std::nullopt;
    }
    return item;
}

} // namespace pindle
