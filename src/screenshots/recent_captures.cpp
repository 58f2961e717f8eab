/*
 * Keeps a bounded list of captures beside a table of their thumbnails, both keyed by the shot's
 * id. add() makes the thumbnail from the full picture, stores a lighter copy of the shot at the
 * front and drops the oldest ones, with their thumbnails, until both limits hold. The signals go
 * out after both containers are up to date, and just for the one that changed.
 */
#include "screenshots/recent_captures.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>

namespace pindle {

QImage RecentCaptures::makeThumbnail(const QImage& image)
{
    if (image.isNull())
        return {};
    const int w = image.width();
    const int h = image.height();
    const int longest = std::max({w, h, 1});
    // 1920 × 1080 gives 0.25 and so 480 × 270; a 4000 × 2 strip would come to a height of 0, which
    // the lower bound lifts to 1.
    const double factor = std::min(1.0, double(thumbnailSide) / longest);
    const int tw = std::max(1, int(w * factor));
    const int th = std::max(1, int(h * factor));
    QImage thumbnail = image.scaled(tw, th, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                           .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return thumbnail;
}

CapturedScreenshot RecentCaptures::storedCopy(const CapturedScreenshot& shot)
{
    CapturedScreenshot copy = shot;
    QByteArray bytes = shot.png;
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, "PNG");
    // Readable as PNG with a valid size is enough to drop the picture; otherwise the picture
    // stays, as the bytes could not bring it back.
    if (reader.canRead() && reader.size().isValid())
        copy.image = QImage();
    return copy;
}

qint64 RecentCaptures::totalPNGBytes() const
{
    qint64 total = 0;
    for (const CapturedScreenshot& shot : shots_)
        total += shot.png.size();
    return total;
}

void RecentCaptures::add(const CapturedScreenshot& shot)
{
    bool thumbnailsChanged = false;
    // A shot added again under a known id keeps the thumbnail it already has.
    if (!thumbnails_.contains(shot.id)) {
        const QImage thumbnail = makeThumbnail(shot.picture());
        if (!thumbnail.isNull()) {
            thumbnails_.insert(shot.id, thumbnail);
            thumbnailsChanged = true;
        }
    }
    const QList<QUuid> before = [&] {
        QList<QUuid> ids;
        for (const CapturedScreenshot& kept : shots_)
            ids << kept.id;
        return ids;
    }();
    shots_.removeIf([&](const CapturedScreenshot& kept) { return kept.id == shot.id; });
    shots_.prepend(storedCopy(shot));
    qint64 total = totalPNGBytes();
    // The newest shot is at the front and the loop stops at one, so it survives even when it alone
    // is above the byte limit.
    while (shots_.size() > 1 && (shots_.size() > limit || total > byteLimit)) {
        const CapturedScreenshot oldest = shots_.takeLast();
        total -= oldest.png.size();
        if (thumbnails_.remove(oldest.id))
            thumbnailsChanged = true;
    }
    QList<QUuid> after;
    for (const CapturedScreenshot& kept : shots_)
        after << kept.id;
    // Ids and their order are compared, so replacing the front shot under its own id does not
    // count as a change.
    if (after != before)
        Q_EMIT shotsChanged();
    // The local flag hides the signal of the same name, hence the explicit this.
    if (thumbnailsChanged)
        Q_EMIT this->thumbnailsChanged();
}

void RecentCaptures::remove(const QUuid& id)
{
    const auto removed = shots_.removeIf([&](const CapturedScreenshot& kept) { return kept.id == id; });
    const bool thumbnailRemoved = thumbnails_.remove(id);
    if (removed)
        Q_EMIT shotsChanged();
    if (thumbnailRemoved)
        Q_EMIT thumbnailsChanged();
}

std::optional<CapturedScreenshot> RecentCaptures::shotWithID(const QUuid& id) const
{
    for (const CapturedScreenshot& shot : shots_) {
        if (shot.id == id)
            return shot;
    }
    return std::nullopt;
}

void RecentCaptures::clear()
{
    const bool hadShots = !shots_.isEmpty();
    const bool hadThumbnails = !thumbnails_.isEmpty();
    shots_.clear();
    thumbnails_.clear();
    if (hadShots)
        Q_EMIT shotsChanged();
    if (hadThumbnails)
        Q_EMIT thumbnailsChanged();
}

} // namespace pindle
