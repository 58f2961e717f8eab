#include "screenshots/png_encoding.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageWriter>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>
#include <cmath>

namespace pindle {

namespace {

// Qt's PNG writer turns "quality" into zlib's level as (100 − q) × 9 / 91:
// 80 gives level 1, the fastest that still compresses. Screens are mostly
// flat colour, so it costs little in size and most of the time.
constexpr int fastQuality = 80;

} // namespace

std::optional<QByteArray> encodePNG(const QImage& image, double scale)
{
    if (image.isNull())
        return std::nullopt;
    const double dpi = 72.0 * std::max(1.0, scale);
    const int dotsPerMeter = int(std::lround(dpi / 0.0254));
    QImage marked = image;
    marked.setDotsPerMeterX(dotsPerMeter);
    marked.setDotsPerMeterY(dotsPerMeter);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setQuality(fastQuality);
    if (!writer.write(marked))
        return std::nullopt;
    return bytes;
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
