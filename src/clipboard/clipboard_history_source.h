#pragma once

#include "clipboard/clip_entry.h"
#include "clipboard/clip_kind.h"
#include "clipboard/clipboard_status.h"
#include "clipboard/clipboard_store_error.h"
#include "platform/result.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace pindle {

// What the history model and the clipboard paper use of the clipboard
// service: the history's pages and writes, and the observed status, notice
// and revision. The service stands behind it in the program; tests put a fake
// in its place to decide when each answer arrives.
//
// Completions arrive on the main thread, and never once the context object
// is gone.
class ClipboardHistorySource : public QObject
{
    Q_OBJECT
public:
    using Error = ClipboardStoreError;
    template <typename T>
    using Completion = std::function<void(Result<T, Error>)>;

    using QObject::QObject;

    // At most 500 entries for a search text and a filter, pinned first, then
    // the most recently used.
    virtual void entries(const QString& query, ClipboardFilter filter, QObject* context,
                         Completion<QList<ClipEntry>> done) = 0;
    // How many entries the history holds.
    virtual void count(QObject* context, Completion<qint64> done) = 0;
    // Reads and decodes an image entry's thumbnail away from the main thread;
    // the image (null when missing or unreadable) comes back on the main
    // thread, never once the context is gone.
    virtual void loadThumbnail(const ClipEntry& entry, QObject* context, std::function<void(QImage)> done) = 0;

    virtual void setPinned(bool pinned, const QUuid& id, QObject* context, Completion<void> done) = 0;
    virtual void setFavorite(bool favorite, const QUuid& id, QObject* context, Completion<void> done) = 0;
    virtual void deleteEntry(const QUuid& id, QObject* context, Completion<void> done) = 0;

    virtual ClipboardStatus status() const = 0;
    // A message for the user that the clipboard views show until cleared.
    virtual std::optional<QString> notice() const = 0;
    // Rises after every change of the stored history.
    virtual qint64 revision() const = 0;

Q_SIGNALS:
    void statusChanged();
    void noticeChanged();
    void revisionChanged();
};

} // namespace pindle
