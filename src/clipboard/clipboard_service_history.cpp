/*
 * Presents a ClipboardService through the ClipboardHistorySource interface by passing calls
 * straight through and keeping no state beyond a reference to the service. Writes go through the
 * service, while the entry count and thumbnails come directly from its store. The service is not
 * owned, so it has to outlive this object.
 */
#include "clipboard/clipboard_service_history.h"

#include "clipboard/clipboard_service.h"

namespace pindle {

ClipboardServiceHistory::ClipboardServiceHistory(ClipboardService& service, QObject* parent)
    : ClipboardHistorySource(parent), service_(service)
{
    // Each service signal is connected to the signal of the same name, so views that know just the
    // interface hear about changes without a slot in between.
    connect(&service_, &ClipboardService::statusChanged, this, &ClipboardHistorySource::statusChanged);
    connect(&service_, &ClipboardService::noticeChanged, this, &ClipboardHistorySource::noticeChanged);
    connect(&service_, &ClipboardService::revisionChanged, this, &ClipboardHistorySource::revisionChanged);
}

void ClipboardServiceHistory::entries(const QString& query, ClipboardFilter filter, QObject* context,
                                      Completion<QList<ClipEntry>> done)
{
    service_.entries(query, filter, context, std::move(done));
}

void ClipboardServiceHistory::count(QObject* context, Completion<qint64> done)
{
    // The service offers no count of its own, so this asks the store, which counts every row
    // whatever the current search or filter.
    service_.store().count(context, std::move(done));
}

void ClipboardServiceHistory::loadThumbnail(const ClipEntry& entry, QObject* context, std::function<void(QImage)> done)
{
    service_.store().loadThumbnail(entry, context, std::move(done));
}

void ClipboardServiceHistory::setPinned(bool pinned, const QUuid& id, QObject* context, Completion<void> done)
{
    service_.setPinned(pinned, id, context, std::move(done));
}

void ClipboardServiceHistory::setFavorite(bool favorite, const QUuid& id, QObject* context, Completion<void> done)
{
    service_.setFavorite(favorite, id, context, std::move(done));
}

void ClipboardServiceHistory::deleteEntry(const QUuid& id, QObject* context, Completion<void> done)
{
    service_.deleteEntry(id, context, std::move(done));
}

ClipboardService::Status ClipboardServiceHistory::status() const
{
    return service_.status();
}

std::optional<QString> ClipboardServiceHistory::notice() const
{
    return service_.notice();
}

qint64 ClipboardServiceHistory::revision() const
{
    return service_.revision();
}

} // namespace pindle
