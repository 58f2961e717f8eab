#include "screenshots/png_encoding.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace pindle {

namespace {

// Screens are flat colour, text and a few photos. Each row is stored as its
// difference from the row above ("Up"), which turns the flat areas and the
// repeated rows of windows into zeros, and deflate runs at its fastest
// level: the file comes out a few percent larger than with the usual
// adaptive filters and default level, at a third of the time.
void appendChunk(QByteArray& out, const char type[4], const QByteArray& data)
{
    char length[4];
    qToBigEndian<quint32>(quint32(data.size()), length);
    out.append(length, 4);
    const qsizetype start = out.size();
    out.append(type, 4);
    out.append(data);
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(out.constData() + start), uInt(4 + data.size()));
    char crcBytes[4];
    qToBigEndian<quint32>(quint32(crc), crcBytes);
    out.append(crcBytes, 4);
}

} // namespace

std::optional<QByteArray> encodePNG(const QImage& picture, double scale)
{
    if (picture.isNull())
        return std::nullopt;
    const bool alpha = picture.hasAlphaChannel();
    const QImage image = picture.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    if (image.isNull())
        return std::nullopt;
    const int width = image.width();
    const int height = image.height();
    const int channels = alpha ? 4 : 3;
    const size_t rowBytes = size_t(width) * size_t(channels);

    z_stream stream{};
    if (deflateInit2(&stream, 1, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::nullopt;
    QByteArray compressed;
    compressed.resize(qsizetype(deflateBound(&stream, uLong((rowBytes + 1) * size_t(height)))));
    stream.next_out = reinterpret_cast<Bytef*>(compressed.data());
    stream.avail_out = uInt(compressed.size());
    std::vector<Bytef> row(rowBytes + 1);
    bool ok = true;
    for (int y = 0; y < height && ok; ++y) {
        const uchar* line = image.constScanLine(y);
        row[0] = 2; // Up
        const uchar* above = y > 0 ? image.constScanLine(y - 1) : nullptr;
        for (size_t i = 0; i < rowBytes; ++i)
            row[i + 1] = Bytef(line[i] - (above ? above[i] : 0));
        stream.next_in = row.data();
        stream.avail_in = uInt(row.size());
        ok = deflate(&stream, y + 1 == height ? Z_FINISH : Z_NO_FLUSH) != Z_STREAM_ERROR;
    }
    if (height == 0 || !ok || stream.avail_in != 0) {
        deflateEnd(&stream);
        return std::nullopt;
    }
    compressed.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);

    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(quint32(width), header.data());
    qToBigEndian<quint32>(quint32(height), header.data() + 4);
    header[8] = 8;                      // bits per channel
    header[9] = char(alpha ? 6 : 2);    // RGBA or RGB
    appendChunk(png, "IHDR", header);
    // 72 dpi per point of the display: a picture at scale 2 is 144 dpi.
    const double dpi = 72.0 * std::max(1.0, scale);
    const quint32 perMetre = quint32(std::lround(dpi / 0.0254));
    QByteArray physical(9, '\0');
    qToBigEndian<quint32>(perMetre, physical.data());
    qToBigEndian<quint32>(perMetre, physical.data() + 4);
    physical[8] = 1; // metres
    appendChunk(png, "pHYs", physical);
    appendChunk(png, "IDAT", compressed);
    appendChunk(png, "IEND", {});
    return png;
}

void encodePNGInBackground(const QImage& image, double scale, QObject* context,
                           std::function<void(std::optional<QByteArray>)> done)
{
    QPointer<QObject> guard(context);
    QThreadPool::globalInstance()->start([image, scale, guard, done = std::move(done)]() mutable {
        std::optional<QByteArray> png = encodePNG(image, scale);
        // The guard is only looked at on the main thread, where the context dies.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, done = std::move(done), png = std::move(png)]() mutable {
                if (guard)
                    done(std::move(png));
            },
            Qt::QueuedConnection);
    });
}

} // namespace pindle
