#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

// Small pictures of files for drags and lists, without decoding whole
// images on the caller's thread when the desktop already made one.
namespace pindle::FileThumbnails {

// The desktop's cached thumbnail of the file (the freedesktop thumbnail
// cache under $XDG_CACHE_HOME/thumbnails), when one exists and was made from
// the file as it is now (its Thumb::MTime matches). Null otherwise.
QImage cached(const QByteArray& path);

// The picture itself, decoded at a reduced size that fits `size`, for image
// files up to `maxBytes`. Null for anything else.
QImage scaledImage(const QByteArray& path, const QSize& size, qint64 maxBytes = 8 * 1024 * 1024);

} // namespace pindle::FileThumbnails
