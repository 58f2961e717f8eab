#pragma once

#include <QString>

#include <optional>

namespace pindle {

// What a clip holds. The raw values are the words stored in the history
// database, so they never change.
enum class ClipKind { text, url, image };

inline constexpr ClipKind allClipKinds[] = {ClipKind::text, ClipKind::url, ClipKind::image};

// "text", "url" or "image".
QString rawValue(ClipKind kind);
// Exactly one of the raw values, compared case-sensitively; anything else
// gives no kind.
std::optional<ClipKind> clipKindFromRawValue(const QString& raw);

// How the user narrows the history list.
enum class ClipboardFilter { all, text, links, images, favorites };

inline constexpr ClipboardFilter allClipboardFilters[] = {ClipboardFilter::all, ClipboardFilter::text,
                                                          ClipboardFilter::links, ClipboardFilter::images,
                                                          ClipboardFilter::favorites};

// What a filter selects in the store's page query: one kind or every kind
// (none), and whether only favourites are listed.
std::optional<ClipKind> kindSelected(ClipboardFilter filter);
bool selectsFavoritesOnly(ClipboardFilter filter);

} // namespace pindle
