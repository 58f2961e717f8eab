/*
 * Gets a small picture of a file in two independent ways. cached() finds a thumbnail already on
 * disk by the hash of the file's URI and accepts it only if the time stored inside matches the
 * file, while scaledImage() decodes the file itself. Both give a null image for an empty path or
 * for anything that is not a regular file.
 */
#include "platform/file_thumbnails.h"

#include "platform/file_bookmark.h"

#include <QCryptographicHash>
#include <QFile>
#include <QImageReader>
#include <QtEndian>

#include <sys/stat.h>

namespace pindle::FileThumbnails {

namespace {

QByteArray cacheFolder()
{
    QByteArray base = qgetenv("XDG_CACHE_HOME");
    // An unset or relative XDG_CACHE_HOME counts as none, and HOME is used instead. If that is not
    // absolute either, the empty result makes cached() give up.
    if (!base.startsWith('/')) {
        const QByteArray home = qgetenv("HOME");
        if (!home.startsWith('/'))
            return {};
        base = home + "/.cache";
    }
    return base + "/thumbnails";
}

// The value of a tEXt chunk of a PNG file, read from its chunks before the
// image data. (Qt's own reader cuts keys at the first colon, and the
// thumbnail keys are "Thumb::…".)
QByteArray pngText(const QByteArray& png, const QByteArray& key)
{
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    if (!png.startsWith(signature))
        return {};
    qsizetype at = signature.size();
    // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte checksum, so 5 bytes of
    // data move the position on by 17.
    while (at + 8 <= png.size()) {
        const quint32 length = qFromBigEndian<quint32>(png.constData() + at);
        const QByteArray type = png.mid(at + 4, 4);
        if (length > quint32(png.size()) || at + 12 + qsizetype(length) > png.size() || type == "IDAT")
            return {};
        if (type == "tEXt") {
            const QByteArray data = png.mid(at + 8, length);
            const qsizetype zero = data.indexOf('\0');
            if (zero >= 0 && data.left(zero) == key)
                return data.mid(zero + 1);
        }
        at += 12 + qsizetype(length);
    }
    return {};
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
    // The name is a hash of the encoded URI, so the encoding must match, byte for byte, the one
    // used by the program that wrote the thumbnail.
    const QByteArray uri = FileBookmark::fileUrl(path).toEncoded();
    const QByteArray name = QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex() + ".png";
    for (const char* size : {"normal", "large", "x-large", "xx-large"}) {
        QFile file(QFile::decodeName(folder + '/' + size + '/' + name));
        // Thumbnails are small; anything far larger is not one.
        if (!file.open(QIODevice::ReadOnly) || file.size() > 4 * 1024 * 1024)
            continue;
        const QByteArray png = file.readAll();
        bool ok = false;
        // A missing time gives an empty text, which does not convert, so the thumbnail is skipped
        // like an outdated one.
        const qint64 mtime = pngText(png, "Thumb::MTime").toLongLong(&ok);
        if (!ok || mtime != qint64(info.st_mtime))
            continue; // made from an older version of the file
        QImage image = QImage::fromData(png, "png");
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
    // A path whose bytes do not survive the trip through QString would name a different file, so
    // it is refused.
    if (QFile::encodeName(file.fileName()) != path || !file.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&file);
    if (!reader.canRead())
        return {};
    const QSize full = reader.size();
    // A 10000x10 picture fitted into 100x100 comes out as 100x0, which the minimum turns into
    // 100x1. Where the reader reports no size, the picture is decoded unscaled.
    if (full.isValid() && !full.isEmpty())
        reader.setScaledSize(full.scaled(size, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    return reader.read();
}

} // namespace pindle::FileThumbnails
