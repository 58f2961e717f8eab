/*
 * Saves and loads resting positions through UserDefaults. A save writes the latest position first,
 * then reads the map of displays back, changes one entry and writes it whole.
 */
#include "system/resting_position_store.h"

#include "platform/user_defaults.h"

namespace pindle {

RestingPositionStore::RestingPositionStore(UserDefaults& defaults, QString key)
    : defaults_(defaults), key_(std::move(key))
{
}

void RestingPositionStore::save(const std::optional<RestingPosition>& position)
{
    if (!position) {
        defaults_.remove(key_);
        return;
    }
    const auto json = position->toJson();
    // A position that cannot be encoded clears the latest one but leaves the map as it was.
    if (!json) {
        defaults_.remove(key_);
        return;
    }
    defaults_.set(key_, *json);

    // An unreadable map comes back empty, so this save starts a new one holding just this display.
    QMap<QString, RestingPosition> positions = positionsByDisplay();
    positions.insert(position->displayID, *position);
    if (const auto map = RestingPosition::mapToJson(positions))
        defaults_.set(byDisplayKey(), *map);
    else
        defaults_.remove(byDisplayKey());
}

std::optional<RestingPosition> RestingPositionStore::load() const
{
    const auto data = defaults_.dataValue(key_);
    if (!data)
        return std::nullopt;
    return RestingPosition::fromJson(*data);
}

QMap<QString, RestingPosition> RestingPositionStore::positionsByDisplay() const
{
    const auto data = defaults_.dataValue(byDisplayKey());
    if (!data)
        return {};
    return RestingPosition::mapFromJson(*data).value_or(QMap<QString, RestingPosition>());
}

} // namespace pindle
