#pragma once

#include <QByteArrayView>

#include <cstring>
#include <optional>

namespace pindle {

// Where the byte first occurs in the data, or nothing. The log follower uses
// it to find the end of a log's first line without scanning byte by byte.
inline std::optional<qsizetype> firstIndexOfByteInData(char byte, QByteArrayView data)
{
    if (data.isEmpty())
        return std::nullopt;
    const void* found = std::memchr(data.data(), static_cast<unsigned char>(byte), static_cast<size_t>(data.size()));
    if (!found)
        return std::nullopt;
    return static_cast<const char*>(found) - data.data();
}

} // namespace pindle
