#pragma once

#include "system/resting_position.h"

#include <QMap>
#include <QString>

#include <optional>

namespace pindle {

class UserDefaults;

// Keeps the mascot's resting places in the settings: the last one saved on
// any display under `key` ("restingPosition"), and the last one of each
// display under `key` + "ByDisplay". Both are JSON stored as data. Nothing is
// cached: every call reads or writes the settings.
class RestingPositionStore
{
public:
    explicit RestingPositionStore(UserDefaults& defaults, QString key = QStringLiteral("restingPosition"));

    // Nothing removes the last position (the per-display map stays). A
    // position also replaces its display's entry in the map; entries are
    // never removed.
    void save(const std::optional<RestingPosition>& position);
    // Nothing when missing or unreadable.
    std::optional<RestingPosition> load() const;
    // Empty when missing or unreadable.
    QMap<QString, RestingPosition> positionsByDisplay() const;

    const QString& key() const { return key_; }
    QString byDisplayKey() const { return key_ + QStringLiteral("ByDisplay"); }

private:
    UserDefaults& defaults_;
    QString key_;
};

} // namespace pindle
