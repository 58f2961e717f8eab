/*
 * Turns resting positions into JSON bytes and back, singly or as a map keyed by display. Writing
 * goes through encode() and bytesOf(), reading through parse() and decode(), and a value that
 * encode() or decode() refuses ends in an empty optional.
 */
#include "system/resting_position.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace pindle {

namespace {

using Json = nlohmann::json;

std::optional<Json> encode(const RestingPosition& position)
{
    if (!std::isfinite(position.x) || !std::isfinite(position.y))
        return std::nullopt;
    return Json{{"displayID", position.displayID.toStdString()},
                {"x", position.x},
                {"y", position.y},
                {"isUserSelected", position.isUserSelected}};
}

std::optional<RestingPosition> decode(const Json& json)
{
    if (!json.is_object())
        return std::nullopt;
    const auto id = json.find("displayID");
    const auto x = json.find("x");
    const auto y = json.find("y");
    const auto selected = json.find("isUserSelected");
    // The end() test comes before each type test because an end iterator must not be dereferenced.
    // Whole numbers pass as well: "x": 1 reads as 1.0.
    if (id == json.end() || !id->is_string() || x == json.end() || !x->is_number() || y == json.end()
        || !y->is_number() || selected == json.end() || !selected->is_boolean())
        return std::nullopt;
    return RestingPosition{QString::fromStdString(id->get<std::string>()), x->get<double>(), y->get<double>(),
                           selected->get<bool>()};
}

Json parse(const QByteArray& bytes)
{
    // With exceptions turned off, malformed text gives a discarded value. It is not an object, so
    // decode() and mapFromJson() both refuse it.
    return Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
}

QByteArray bytesOf(const Json& json)
{
    return QByteArray::fromStdString(json.dump());
}

} // namespace

std::optional<QByteArray> RestingPosition::toJson() const
{
    const auto json = encode(*this);
    if (!json)
        return std::nullopt;
    return bytesOf(*json);
}

std::optional<RestingPosition> RestingPosition::fromJson(const QByteArray& json)
{
    return decode(parse(json));
}

std::optional<QByteArray> RestingPosition::mapToJson(const QMap<QString, RestingPosition>& positions)
{
    // Starts as an object, so an empty map is written as {} and not as null, which mapFromJson()
    // would refuse.
    Json object = Json::object();
    for (auto it = positions.cbegin(); it != positions.cend(); ++it) {
        auto entry = encode(it.value());
        if (!entry)
            return std::nullopt;
        object[it.key().toStdString()] = std::move(*entry);
    }
    return bytesOf(object);
}

std::optional<QMap<QString, RestingPosition>> RestingPosition::mapFromJson(const QByteArray& json)
{
    const Json document = parse(json);
    if (!document.is_object())
        return std::nullopt;
    QMap<QString, RestingPosition> positions;
    for (auto it = document.begin(); it != document.end(); ++it) {
        auto position = decode(it.value());
        if (!position)
            return std::nullopt;
        positions.insert(QString::fromStdString(it.key()), std::move(*position));
    }
    return positions;
}

} // namespace pindle
