#pragma once

#include <QString>

namespace pindle {

// The one recording state every clipboard view shows: the history cannot be
// used (with the reason), recording was never turned on, it runs, it is
// paused, or the desktop refuses access to the clipboard.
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
