#pragma once

#include "clipboard/clipboard_history_source.h"

namespace pindle {

class ClipboardService;

// The clipboard service as the history model and the paper see it: pages,
// writes, the entry count and thumbnail files from its store, and its
// status, notice and revision with their change signals.
class ClipboardServiceHistory final : public ClipboardHistorySource
{
    Q_OBJECT
public:
    explicit ClipboardServiceHistory(ClipboardService& service, QObject* parent = nullptr);

    ClipboardService& clipboardService() const { return service_; }

    void entries(const QString& query, ClipboardFilter filter, QObject* context,
                 Completion<QList<ClipEntry>> done) override;
    void count(QObject* context, Completion<qint64> done) override;
    void loadThumbnail(const ClipEntry& entry, QObject* context, std::function<void(QImage)> done) override;
    void setPinned(bool pinned, const QUuid& id, QObject* context, Completion<void> done) override;
    void setFavorite(bool favorite, const QUuid& id, QObject* context, Completion<void> done) override;
    void deleteEntry(const QUuid& id, QObject* context, Completion<void> done) override;
    ClipboardStatus status() const override;
    std::optional<QString> notice() const override;
    qint64 revision() const override;

private:
    ClipboardService& service_;
};

} // namespace pindle
