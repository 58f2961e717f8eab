#include "platform/file_thumbnails.h"

#include "platform/file_bookmark.h"

#include <QCryptographicHash>
#include <QFile>
#include <QImageReader>

#include <sys/stat.h>

namespace pindle::FileThumbnails {

namespace {

QByteArray cacheFolder()
{
    QByteArray base = qgetenv("XDG_CACHE_HOME");
    if (!base.startsWith('/')) {
        const QByteArray home = qgetenv("HOME");
        if (!home.startsWith('/'))
            return {};
        base = home + "/.cache";
    }
    return base + "/thumbnails";
}

} // namespace

QImage cached(const QByteArray& path)
{
    struct stat info{};
    if (path.isEmpty() || ::stat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    const QByteArray folder = cacheFolder();
    if (folder.isEmpty())
        return {};
    const QByteArray uri = FileBookmark::fileUrl(path).toEncoded();
    const QByteArray name = QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex() + ".png";
    for (const char* size : {"normal", "large", "x-large", "xx-large"}) {
        QImageReader reader(QFile::decodeName(folder + '/' + size + '/' + name), "png");
        if (!reader.canRead())
            continue;
        if (reader.text(QStringLiteral("Thumb::MTime")).toLongLong() != qint64(info.st_mtime))
            continue; // made from an older version of the file
        QImage image = reader.read();
        if (!image.isNull())
            return image;
    }
    return {};
}

QImage scaledImage(const QByteArray& path, const QSize& size, qint64 maxBytes)
{
    struct stat info{};
    if (path.isEmpty() || ::stat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > maxBytes)
        return {};
    QFile file(QFile::decodeName(path));
    if (QFile::encodeName(file.fileName()) != path || !file.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&file);
    if (!reader.canRead())
        return {};
    const QSize full = reader.size();
    if (full.isValid() && !full.isEmpty())
        reader.setScaledSize(full.scaled(size, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    return reader.read();
}

} // namespace pindle::FileThumbnails
