#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

#include <optional>

namespace pindle {

// Where the user left the mascot on a display, as fractions of the display's
// resting area (0 = left or top edge, 1 = right or bottom edge), so the place
// survives a change of resolution or a move to a display of another size.
struct RestingPosition
{
    QString displayID;
    double x = 0.5;
    double y = 0.5;
    // False when the drop snapped back to the home spot under the notch.
    bool isUserSelected = false;

    friend bool operator==(const RestingPosition&, const RestingPosition&) = default;

    // {"displayID": …, "isUserSelected": …, "x": …, "y": …}. Nothing when a
    // fraction is not finite (JSON has no form for it).
    std::optional<QByteArray> toJson() const;
    // All four members with their types; other members are ignored.
    static std::optional<RestingPosition> fromJson(const QByteArray& json);

    // An object from display identifier to position; nothing when any entry
    // cannot be encoded or decoded.
    static std::optional<QByteArray> mapToJson(const QMap<QString, RestingPosition>& positions);
    static std::optional<QMap<QString, RestingPosition>> mapFromJson(const QByteArray& json);
};

} // namespace pindle
