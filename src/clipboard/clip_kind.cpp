/*
 * Converts clip kinds to their stored words and back, and splits a list filter into two query
 * conditions, a kind and a favourites test, where `favorites` sets only the second and `all` sets
 * neither.
 */
#include "clipboard/clip_kind.h"

namespace pindle {

QString rawValue(ClipKind kind)
{
    switch (kind) {
    case ClipKind::text:
        return QStringLiteral("text");
    case ClipKind::url:
        return QStringLiteral("url");
    case ClipKind::image:
        return QStringLiteral("image");
    }
    return {};
}

std::optional<ClipKind> clipKindFromRawValue(const QString& raw)
{
    // Searching through rawValue keeps both directions in step, but a kind missing from
    // allClipKinds could be written and not read back.
    for (const ClipKind kind : allClipKinds) {
        if (raw == rawValue(kind))
            return kind;
    }
    return std::nullopt;
}

std::optional<ClipKind> kindSelected(ClipboardFilter filter)
{
    switch (filter) {
    case ClipboardFilter::text:
        return ClipKind::text;
    case ClipboardFilter::links:
        return ClipKind::url;
    case ClipboardFilter::images:
        return ClipKind::image;
    case ClipboardFilter::all:
    case ClipboardFilter::favorites:
        break;
    }
    return std::nullopt;
}

bool selectsFavoritesOnly(ClipboardFilter filter)
{
    return filter == ClipboardFilter::favorites;
}

} // namespace pindle
