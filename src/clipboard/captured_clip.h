#pragma once

#include "clipboard/clip_payload.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace pindle {

// The app a clip came from. On Linux the identifier is the app's desktop-file
// id, or its window class when it has none.
struct ClipSource
{
    QString bundleID;
    std::optional<QString> name;

    bool operator==(const ClipSource&) const = default;
};

// A clipboard content just read, with where it came from and when.
struct CapturedClip
{
    ClipPayload payload;
    std::optional<ClipSource> source;
    QDateTime capturedAt;

    bool operator==(const CapturedClip&) const = default;
};

} // namespace pindle
