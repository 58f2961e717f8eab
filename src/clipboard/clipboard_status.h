#pragma once

#include <QString>

namespace pindle {

// The one status every clipboard view shows: whether the history can be
// used and whether it is recording.
struct ClipboardStatus
{
    enum class Kind { unavailable, notStarted, recording, paused, accessDenied };
    Kind kind = Kind::notStarted;
    QString problem; // only for unavailable

    static ClipboardStatus unavailable(QString problem) { return {Kind::unavailable, std::move(problem)}; }
    static ClipboardStatus of(Kind kind) { return {kind, {}}; }
    bool operator==(const ClipboardStatus&) const = default;
};

} // namespace pindle
