#pragma once

#include "screenshots/captured_screenshot.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QUuid>

#include <optional>

namespace pindle {

// The screenshots taken during this run, newest first, in memory only. At
// most 12 are kept and at most 160 MiB of PNG between them (the newest is
// kept even alone above that). Kept shots hold their PNG bytes, not the
// decoded picture; each has a thumbnail of at most 480 pixels a side.
class RecentCaptures : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    static constexpr int limit = 12;
    static constexpr qint64 byteLimit = 160LL * 1024 * 1024;
    static constexpr int thumbnailSide = 480;

    const QList<CapturedScreenshot>& shots() const { return shots_; }
    const QHash<QUuid, QImage>& thumbnails() const { return thumbnails_; }

    // Puts the capture first, replacing one with the same id, and trims.
    void add(const CapturedScreenshot& shot);
    void remove(const QUuid& id);
    std::optional<CapturedScreenshot> shotWithID(const QUuid& id) const;
    // Forgets every capture (the workspace's "clear all").
    void clear();

    qint64 totalPNGBytes() const;
    // The picture made small, never enlarged; null when it cannot be made.
    static QImage makeThumbnail(const QImage& image);
    // The shot as kept: its PNG bytes only, unless they do not decode.
    static CapturedScreenshot storedCopy(const CapturedScreenshot& shot);

Q_SIGNALS:
    void shotsChanged();
    void thumbnailsChanged();

private:
    QList<CapturedScreenshot> shots_;
    QHash<QUuid, QImage> thumbnails_;
};

} // namespace pindle
