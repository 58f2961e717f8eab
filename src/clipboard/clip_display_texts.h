#pragma once

#include "clipboard/clip_entry.h"
#include "clipboard/clip_kind.h"
#include "clipboard/clipboard_empty_state.h"

#include <QDateTime>
#include <QString>

#include <optional>

// How clips are worded wherever they are shown (the clipboard paper, its rows
// and the notch workspace), so every surface says the same.
namespace pindle {

// "Text", "Link" or "Image".
QString clipKindWord(ClipKind kind);
// "clips", "text clips", "links", "images" or "favorites".
QString clipFilterNoun(ClipboardFilter filter);

// The first two non-blank lines of a text, each trimmed of spaces and tabs,
// joined by a line feed; empty when there are none.
QString twoLinePreview(const QString& text);

struct LinkParts
{
    QString title;
    QString detail;

    bool operator==(const LinkParts&) const = default;
};

// A link as title and detail: the host without "www." and the path with its
// query; a mailto link as the address and "Email address"; text that is no
// address as itself with no detail.
LinkParts linkDisplayParts(const QString& text);
// The same for a one-line row: long paths shortened to "/first/…/last", and
// a query or fragment shown only as "?…" or "#…".
LinkParts compactLinkParts(const QString& text);

// An image's pixel size and file size ("1920 × 1080 · 2.1 MB"); for other
// entries the preview.
QString clipDetailText(const ClipEntry& entry);

// Kind, source app and age: "Link · Firefox · 3 min. ago".
QString clipMetaLine(const ClipEntry& entry, const QDateTime& now);
// The first moment after `now` at which the entry's meta line reads
// otherwise ("just now" turning into "5 sec. ago", and so on).
QDateTime clipMetaLineChanges(const ClipEntry& entry, const QDateTime& now);

// What a screen reader says for an entry: kind, "pinned", "favorite", the
// content and the meta line, joined with ", ". The first form reads the clock.
QString clipAccessibilityLabel(const ClipEntry& entry);
QString clipAccessibilityLabel(const ClipEntry& entry, const QDateTime& now);

// The message shown in place of an empty history list.
QString emptyHistoryText(const std::optional<ClipboardEmptyState>& state, ClipboardFilter filter, bool paused);

} // namespace pindle
