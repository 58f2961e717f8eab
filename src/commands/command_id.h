/*
 * Wraps the identifier string in a type of its own, which a plain QString doesn't turn into
 * silently, and hashes it by that string for both QHash and the standard containers.
 */
#pragma once

#include <QHashFunctions>
#include <QString>

#include <functional>

namespace pindle {

// A command's fixed identifier, in kebab-case ("clipboard-history", "timer-5").
struct CommandID
{
    QString rawValue;

    CommandID() = default;
    explicit CommandID(QString raw) : rawValue(std::move(raw)) {}

    friend bool operator==(const CommandID&, const CommandID&) = default;
};

inline size_t qHash(const CommandID& id, size_t seed = 0) noexcept
{
    return qHash(id.rawValue, seed);
}

} // namespace pindle

template <>
struct std::hash<pindle::CommandID>
{
    size_t operator()(const pindle::CommandID& id) const noexcept { return qHash(id.rawValue); }
};
