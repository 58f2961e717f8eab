#pragma once

#include "clipboard/clip_payload.h"
#include "clipboard/pasteboard_contents.h"
#include "platform/result.h"

#include <QLatin1String>
#include <QList>
#include <QStringList>

// The two translations between clipboard contents and a clip: reading what
// another app copied into a payload (or a reason to skip it), and turning a
// stored payload back into clipboard representations with our marker. The
// only place that knows which X11 targets and MIME types mean what.
namespace pindle::ClipboardCapture {

// Why a clipboard change gives no clip.
enum class Skip {
    sensitive,   // a password manager or another app marked it as secret or transient
    selfWritten, // we wrote it ourselves
    unsupported, // copied files, or nothing we record (no text, link or image)
    empty,       // only whitespace, or a link set aside for an image that could not be read
    textTooLarge,  // text above the size limit of what is recorded; never read whole
    imageTooLarge, // an image above that limit; never read whole
};

using ReadResult = Result<ClipPayload, Skip>;

// Written, with no bytes, alongside everything we put on the clipboard.
inline constexpr QLatin1String markerType("application/x-pindle-restored");

// Linux password managers (KeePassXC, KDE's) offer this target with the
// value "secret" on passwords they copy.
inline constexpr QLatin1String passwordManagerHintType("x-kde-passwordManagerHint");

// Any of these on offer makes a change sensitive: the password-manager hint,
// and the concealed, transient and generated-content conventions (and
// particular password managers' and text tools' own markers) of the wider
// clipboard-manager world, which some apps also offer on X11.
const QStringList& ignoredTypes();

// Plain text, in the order it is read: the first one on offer is used.
const QStringList& textTypes();
// Pictures, most preferred first.
const QStringList& imageTypes();

// The UTF-8 text type we write.
inline constexpr QLatin1String writtenTextType("text/plain;charset=utf-8");
// Copied files: file managers offer the files as URIs, GNOME's also in its
// own list.
inline constexpr QLatin1String uriListType("text/uri-list");
inline constexpr QLatin1String gnomeCopiedFilesType("x-special/gnome-copied-files");
// A link as browsers copy it: UTF-16, the address on the first line and the
// title on the second.
inline constexpr QLatin1String mozillaURLType("text/x-moz-url");
inline constexpr QLatin1String pngType("image/png");
inline constexpr QLatin1String tiffType("image/tiff");

// Classifies the contents. In order: our marker → selfWritten; a sensitive
// type → sensitive; copied files → unsupported; then plain text (a link when
// its trimmed form passes the link test, else the text as read) outranks an
// image, which outranks a link given as text, and a browser's link or a
// non-file URI list is the last resort. Reads the types once, at most two
// texts and one image.
ReadResult read(PasteboardContents& contents);

// The representations of a payload, our marker last: text as UTF-8 text; a
// link as UTF-8 text and, unless it is a mailto: address, also as a URI
// list; an image as its bytes under its own type.
QList<PasteboardItem> pasteboardItems(const ClipPayload& payload);

// The URIs of a text/uri-list, without comments and blank lines.
QStringList uriListEntries(const QByteArray& bytes);

} // namespace pindle::ClipboardCapture
