#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace pindle {

// One representation written to the clipboard: a MIME type (or X11 target
// name) and its bytes.
struct PasteboardItem
{
    QString type;
    QByteArray data;

    bool operator==(const PasteboardItem&) const = default;
};

// What is on the clipboard at one moment, as types and their bytes.
//
// Reading from X11 is a conversation with the app that owns the clipboard, so
// an implementation may block for as long as that app takes to answer (within
// its own time limits): use it where blocking does no harm.
class PasteboardContents
{
public:
    virtual ~PasteboardContents() = default;

    // The types on offer, in the owner's order; empty when there is no owner
    // or it does not say.
    virtual QStringList types() = 0;
    // The bytes for one type, or nothing when the owner refuses or fails.
    virtual std::optional<QByteArray> data(const QString& type) = 0;
    // Whether the last data() answered nothing because the owner offered
    // more than the size limit of what is recorded.
    virtual bool lastReadTooLarge() const { return false; }

    // The bytes for one type as text, decoded the way that type is encoded
    // (see decodeText); nothing when the bytes cannot be read.
    std::optional<QString> string(const QString& type);

    // STRING is Latin-1; text/x-moz-url is UTF-16 (either byte order, with or
    // without a byte-order mark, in UTF-8 from a few apps); everything else
    // is UTF-8. One trailing NUL, which some X11 apps send, is dropped.
    static QString decodeText(const QString& type, const QByteArray& bytes);
};

} // namespace pindle
