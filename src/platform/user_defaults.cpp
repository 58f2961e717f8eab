/*
 * Keeps typed settings in memory and, in the file-backed store, mirrors them to a JSON file. A
 * value passes through normalized on its way in, so the stores hold just the types that toJson can
 * write and fromJson gives back. The typed getters go through the virtual object method and
 * compare the exact type. The file-backed store loads once, in its constructor, and settles there
 * whether the file may be written; later changes rewrite the whole file through save.
 */
#include "platform/user_defaults.h"

#include "platform/logging.h"
#include "platform/private_files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

#include <unistd.h>

namespace pindle {

namespace {

using Json = nlohmann::json;

// Deeper nesting than any settings have; a file past it is damaged.
constexpr int maxNesting = 64;
// Far more than any settings file; a larger file is not read at all.
constexpr qint64 maxFileBytes = 16 * 1024 * 1024;

// Data has no JSON type of its own: it is written as an object with this one key.
constexpr const char* kDataKey = "$data";

// Expects a normalized value and calls itself for the items of lists and maps. Integers and
// doubles stay apart in the text: a qint64 3 is written as 3 and a double 3 as 3.0, which is how
// fromJson can restore the type.
Json toJson(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::LongLong:
        return static_cast<std::int64_t>(value.toLongLong());
    case QMetaType::Double:
        return value.toDouble();
    case QMetaType::QString:
        return value.toString().toStdString();
    case QMetaType::QByteArray:
        // Base64 fits arbitrary bytes into a JSON string: the two bytes "hi" become {"$data":
        // "aGk="}.
        return Json::object({{kDataKey, value.toByteArray().toBase64().toStdString()}});
    case QMetaType::QVariantList: {
        Json array = Json::array();
        for (const QVariant& item : value.toList())
            array.push_back(toJson(item));
        return array;
    }
    case QMetaType::QVariantMap: {
        Json object = Json::object();
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            object[it.key().toStdString()] = toJson(it.value());
        return object;
    }
    default:
        // Null reads back as an invalid value, which fromJson and load leave out.
        return nullptr;
    }
}

// The reverse of toJson. Null has no settings type and gives an invalid QVariant; inside arrays
// and objects such items are skipped, so [1, null, 2] becomes a list of two.
QVariant fromJson(const Json& json)
{
    switch (json.type()) {
    case Json::value_t::boolean:
        return json.get<bool>();
    case Json::value_t::number_integer:
        return QVariant::fromValue<qint64>(json.get<std::int64_t>());
    // The parser gives non-negative integers this type, so a plain 5 arrives here and must become
    // a qint64 for integerValue to find it. Numbers from 2^63 up do not fit and become a double,
    // which may round them.
    case Json::value_t::number_unsigned: {
        const auto unsignedValue = json.get<std::uint64_t>();
        if (unsignedValue <= static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
            return QVariant::fromValue<qint64>(static_cast<qint64>(unsignedValue));
        return static_cast<double>(unsignedValue);
    }
    case Json::value_t::number_float:
        return json.get<double>();
    case Json::value_t::string:
        return QString::fromStdString(json.get<std::string>());
    case Json::value_t::array: {
        QVariantList list;
        for (const Json& item : json) {
            QVariant converted = fromJson(item);
            if (converted.isValid())
                list.append(converted);
        }
        return list;
    }
    case Json::value_t::object: {
        // An object with a second key, or with something other than a string under this one, stays
        // a dictionary. The contains test must come before the lookup, since operator[] on a const
        // object requires the key to exist.
        if (json.size() == 1 && json.contains(kDataKey) && json[kDataKey].is_string())
            return QByteArray::fromBase64(QByteArray::fromStdString(json[kDataKey].get<std::string>()));
        QVariantMap map;
        for (auto it = json.begin(); it != json.end(); ++it) {
            QVariant converted = fromJson(it.value());
            if (converted.isValid())
                map.insert(QString::fromStdString(it.key()), converted);
        }
        return map;
    }
    default:
        return {};
    }
}

// Compares the type before reading, because QVariant::value would convert: the string "5" would
// pass as the integer 5. A missing key arrives as an invalid QVariant, matches no type and gives
// nullopt too.
template <typename T>
std::optional<T> typed(const QVariant& value, QMetaType::Type type)
{
    if (value.typeId() != type)
        return std::nullopt;
    return value.value<T>();
}

} // namespace

// Widens the integer types listed here to qint64 and float to double, so that the getters and
// toJson have one type to check for each kind of value. Lists and maps are converted item by item,
// at any depth.
QVariant UserDefaults::normalized(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Double:
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return value;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return QVariant::fromValue<qint64>(value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const auto unsignedValue = value.toULongLong();
        // The largest value that fits is 9223372036854775807; one more would turn negative in the
        // cast, so it is refused.
        if (unsignedValue > static_cast<qulonglong>(std::numeric_limits<qint64>::max()))
            return {};
        return QVariant::fromValue<qint64>(static_cast<qint64>(unsignedValue));
    }
    case QMetaType::Float:
        return value.toDouble();
    case QMetaType::QStringList: {
        QVariantList list;
        for (const QString& item : value.toStringList())
            list.append(item);
        return list;
    }
    case QMetaType::QVariantList: {
        QVariantList list;
        for (const QVariant& item : value.toList()) {
            QVariant converted = normalized(item);
            // One item that cannot be stored refuses the whole list, rather than shifting the
            // positions of those after it. An empty list is valid.
            if (!converted.isValid())
                return {};
            list.append(converted);
        }
        return list;
    }
    case QMetaType::QVariantMap: {
        QVariantMap map;
        const QVariantMap source = value.toMap();
        for (auto it = source.begin(); it != source.end(); ++it) {
            QVariant converted = normalized(it.value());
            if (!converted.isValid())
                return {};
            map.insert(it.key(), converted);
        }
        return map;
    }
    default:
        return {};
    }
}

std::optional<bool> UserDefaults::boolValue(const QString& key) const
{
    return typed<bool>(object(key), QMetaType::Bool);
}

std::optional<qint64> UserDefaults::integerValue(const QString& key) const
{
    return typed<qint64>(object(key), QMetaType::LongLong);
}

std::optional<double> UserDefaults::doubleValue(const QString& key) const
{
    const QVariant value = object(key);
    // A file edited by hand may say 2 where 2.0 is meant, and fromJson makes that an integer.
    // Beyond 2^53 the result may be rounded.
    if (value.typeId() == QMetaType::LongLong)
        return static_cast<double>(value.toLongLong());
    return typed<double>(value, QMetaType::Double);
}

std::optional<QString> UserDefaults::stringValue(const QString& key) const
{
    return typed<QString>(object(key), QMetaType::QString);
}

std::optional<QByteArray> UserDefaults::dataValue(const QString& key) const
{
    return typed<QByteArray>(object(key), QMetaType::QByteArray);
}

std::optional<QVariantList> UserDefaults::arrayValue(const QString& key) const
{
    return typed<QVariantList>(object(key), QMetaType::QVariantList);
}

std::optional<QVariantMap> UserDefaults::dictionaryValue(const QString& key) const
{
    return typed<QVariantMap>(object(key), QMetaType::QVariantMap);
}

// --- InMemoryDefaults

QVariant InMemoryDefaults::object(const QString& key) const
{
    return values_.value(key);
}

// An invalid value is handed to remove, which does its own counting, so such a call counts once. A
// refused value leaves both the old value and the count as they were.
void InMemoryDefaults::set(const QString& key, const QVariant& value)
{
    if (!value.isValid()) {
        remove(key);
        return;
    }
    QVariant stored = normalized(value);
    if (!stored.isValid()) {
        qCWarning(lcSettings, "Setting \"%s\" not stored: values of type %s cannot be kept.",
                  qUtf8Printable(key), value.typeName());
        return;
    }
    values_.insert(key, stored);
    ++writes_;
}

void InMemoryDefaults::remove(const QString& key)
{
    values_.remove(key);
    // Counts even when the key was absent, unlike JsonFileDefaults::remove, which saves only after
    // a real removal.
    ++writes_;
}

QStringList InMemoryDefaults::keys() const
{
    QStringList result = values_.keys();
    // QHash has no fixed order; sorting gives the same list for the same keys.
    result.sort();
    return result;
}

// --- JsonFileDefaults

JsonFileDefaults::JsonFileDefaults(QString path) : path_(std::move(path))
{
    load();
}

// Fills values_ and settles writable_. With no file the store starts empty and writable, so the
// first change creates one. In the other cases writable_ turns false whenever a save would replace
// a file that has to stay as it is.
void JsonFileDefaults::load()
{
    // A write cut short by a crash left its temporary file behind; it is
    // never finished, so it only takes space.
    const QString target = writeTarget();
    PrivateFiles::removeLeftoverTemporaries(path_);
    if (target != path_)
        PrivateFiles::removeLeftoverTemporaries(target);

    // Read without waiting (a pipe at the path would block forever) and
    // through a link, which many keep to a folder of their own settings.
    const PrivateFiles::ReadResult read = PrivateFiles::read(path_, maxFileBytes, PrivateFiles::Links::follow);
    if (read.status == PrivateFiles::ReadStatus::missing)
        return;
    if (read.status != PrivateFiles::ReadStatus::ok) {
        // The content was never seen, so a later save would destroy it unread.
        writable_ = false;
        problem_ = QStringLiteral("I couldn't read the settings file %1 (%2), so changes are kept "
                                  "only until Pindle quits.")
                       .arg(path_, read.failure);
        qCWarning(lcSettings, "%s", qUtf8Printable(problem_));
        return;
    }
    const QByteArray& bytes = read.data;

    // Settings are a few levels deep; a file nested far deeper is no
    // settings file, and converting it would run out of stack.
    bool tooDeep = false;
    // The parser passes the number of containers already open, so the outermost object starts at
    // depth 0. 64 nested levels are accepted; the 65th starts at depth 64 and trips the limit.
    // Returning false discards the element.
    const Json::parser_callback_t depthLimit = [&tooDeep](int depth, Json::parse_event_t event, Json&) {
        if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start)
            && depth >= maxNesting) {
            tooDeep = true;
            return false;
        }
        // Once the limit is hit, the rest is discarded as well instead of being built in memory.
        return !tooDeep;
    };
    // The last argument turns exceptions off: broken input, empty input included, gives a
    // discarded value instead.
    Json document = Json::parse(bytes.constBegin(), bytes.constEnd(), depthLimit, false);
    // Valid JSON with something other than an object at the top, such as an array, also goes down
    // the path for damaged files.
    if (!tooDeep && !document.is_discarded() && document.is_object()) {
        for (auto it = document.begin(); it != document.end(); ++it) {
            QVariant value = fromJson(it.value());
            if (value.isValid())
                values_.insert(QString::fromStdString(it.key()), value);
        }
        // A file the user made read-only (or one in a folder that cannot be
        // written) is theirs to keep as it is.
        if (!read.ownerWritable || ::access(QFile::encodeName(path_).constData(), W_OK) != 0) {
            // The values just read stay in use and only saving is turned off, hence a notice and
            // not a problem.
            writable_ = false;
            notice_ = QStringLiteral("The settings file %1 is read-only, so changes you make are kept only "
                                     "until Pindle quits.")
                          .arg(path_);
            qCInfo(lcSettings, "%s", qUtf8Printable(notice_));
        }
        return;
    }

    // Keep the user's file: move it aside and start with defaults. Behind a
    // link the damaged file is the link's target; the link stays.
    const QString damaged = target;
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = damaged + QStringLiteral(".damaged-") + stamp;
    // Two damaged files within one second would share a name: the second gets "-2" after the
    // stamp, the third "-3".
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = damaged + QStringLiteral(".damaged-") + stamp + QLatin1Char('-') + QString::number(n);
    const QString what = tooDeep ? QStringLiteral("was nested too deeply to be settings")
                                 : QStringLiteral("was not valid JSON");
    // The new name is in the same folder, so the rename needs no copying across file systems.
    if (::rename(QFile::encodeName(damaged).constData(), QFile::encodeName(aside).constData()) == 0) {
        // writable_ stays true here: the old place is free, and the next change creates a new file
        // there.
        movedAside_ = aside;
        problem_ = QStringLiteral("The settings file %1 %2. I moved it to %3 and started with default settings.")
                       .arg(path_, what, aside);
    } else {
        writable_ = false;
        problem_ = QStringLiteral("The settings file %1 %2 and could not be moved aside, so I left it as it is "
                                  "and keep changes only until Pindle quits.")
                       .arg(path_, what);
    }
    qCWarning(lcSettings, "%s", qUtf8Printable(problem_));
}

QString JsonFileDefaults::writeTarget() const
{
    // Follows a chain of links to the file at its end, which need not exist
    // yet. A loop gives the path itself: it cannot be read, so it is never
    // written.
    QString current = path_;
    // The bound ends a loop such as a → b → a. The loop examines 40 paths, so a chain of up to 39
    // links is resolved.
    for (int hops = 0; hops < 40; ++hops) {
        const QFileInfo info(current);
        if (!info.isSymLink())
            return current;
        // symLinkTarget gives an absolute path even for a relative link, so the next round can use
        // it as it is.
        current = info.symLinkTarget();
    }
    return path_;
}

// Writes all values, not just the changed one. A failure is only logged: the values stay in memory
// and writable_ stays true, so the next change tries again.
void JsonFileDefaults::save()
{
    if (!writable_)
        return;
    // Json keeps object keys sorted, so the file's order does not vary with that of the hash.
    Json document = Json::object();
    for (auto it = values_.begin(); it != values_.end(); ++it)
        document[it.key().toStdString()] = toJson(it.value());
    const std::string text = document.dump(2) + "\n";

    // The settings name the user's apps and folders: owner-only, like every
    // file Pindle writes.
    std::optional<QString> failure;
    if (!PrivateFiles::ensureFolder(QFileInfo(path_).absolutePath()))
        failure = QStringLiteral("can't create its folder");
    else
        failure = PrivateFiles::writeAtomically(writeTarget(), QByteArray::fromStdString(text));
    if (failure)
        qCWarning(lcSettings, "Couldn't save the settings file %s: %s", qUtf8Printable(path_), qUtf8Printable(*failure));
}

QVariant JsonFileDefaults::object(const QString& key) const
{
    return values_.value(key);
}

// The new value is in force in memory even when save is turned off or fails. Setting an equal
// value again still rewrites the file.
void JsonFileDefaults::set(const QString& key, const QVariant& value)
{
    if (!value.isValid()) {
        remove(key);
        return;
    }
    QVariant stored = normalized(value);
    if (!stored.isValid()) {
        qCWarning(lcSettings, "Setting \"%s\" not stored: values of type %s cannot be kept.",
                  qUtf8Printable(key), value.typeName());
        return;
    }
    values_.insert(key, stored);
    save();
}

void JsonFileDefaults::remove(const QString& key)
{
    // Removing a key that is not there changes nothing, so the file is not rewritten.
    if (values_.remove(key) > 0)
        save();
}

QStringList JsonFileDefaults::keys() const
{
    QStringList result = values_.keys();
    result.sort();
    return result;
}

} // namespace pindle
