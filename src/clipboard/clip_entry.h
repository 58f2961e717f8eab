#pragma once

#include "clipboard/captured_clip.h"
#include "clipboard/clip_kind.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

namespace pindle {

// One stored clip as the history lists it. Made only by the clip store.
struct ClipEntry
{
    QUuid id; // its upper-case text is also the base name of the entry's files
    ClipKind kind = ClipKind::text;
    QDateTime capturedAt; // first recorded
    QDateTime lastUsedAt; // last captured again or copied back; orders the list
    // For text its first 1,000 characters, trimmed; for a link the link; for
    // an image "Image, <width> × <height>".
    QString preview;
    bool isPinned = false;
    std::optional<ClipSource> source;
    qint64 payloadSize = 0; // UTF-8 bytes of a text or link, bytes of an image
    std::optional<int> imageWidth;
    std::optional<int> imageHeight;
    bool isFavorite = false;

    bool operator==(const ClipEntry&) const = default;
};

} // namespace pindle
