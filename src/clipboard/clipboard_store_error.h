#pragma once

#include <QString>
#include <QtGlobal>

namespace pindle {

// Size limits of what is recorded, and the thumbnail size.
struct ClipboardLimits
{
    qint64 maxTextBytes = 2'000'000;   // UTF-8 bytes; links have no limit
    qint64 maxImageBytes = 25'000'000; // image bytes
    int thumbnailPixelSize = 240;      // longest side of a thumbnail

    bool operator==(const ClipboardLimits&) const = default;
};

// Why a store operation failed.
struct ClipboardStoreError
{
    enum class Code {
        newerSchema,       // the history was written by a newer Pindle (see version)
        storage,           // the disk or the database failed (see text)
        notOpen,           // the store is not open
        textTooLarge,      // a text above maxTextBytes
        imageTooLarge,     // an image above maxImageBytes
        unreadableImage,   // image bytes that cannot be decoded or thumbnailed
        entryNotFound,     // no entry has that id
        missingPayload,    // the entry's text or image file is gone
        unreadablePayload, // the image file is there but cannot be read now
    };

    Code code = Code::storage;
    qint64 version = 0; // for newerSchema
    QString text;       // for storage

    static ClipboardStoreError make(Code code) { return {code, 0, {}}; }
    static ClipboardStoreError newerSchema(qint64 version) { return {Code::newerSchema, version, {}}; }
    static ClipboardStoreError storage(QString text) { return {Code::storage, 0, std::move(text)}; }

    // The case and its value, as logs show it: notOpen, newerSchema(version: 3),
    // storage(text: "SQLite error 13: database or disk is full").
    QString description() const;

    bool operator==(const ClipboardStoreError&) const = default;
};

} // namespace pindle
