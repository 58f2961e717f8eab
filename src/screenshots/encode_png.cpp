#include "screenshots/encode_png.h"

#include <QBuffer>
#include <QImageWriter>

#include <cmath>

namespace pindle {

std::optional<QByteArray> encodePNG(const QImage& image, double scale)
{
    if (image.isNull())
        return std::nullopt;
    const double dpi = 72 * std::max(1.0, scale);
    const int dotsPerMeter = int(std::round(dpi / 0.0254));
    QImage marked = image;
    marked.setDotsPerMeterX(dotsPerMeter);
    marked.setDotsPerMeterY(dotsPerMeter);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly))
        return std::nullopt;
    QImageWriter writer(&buffer, "png");
    // Light compression: a 4K screenshot encodes in about half the time of
    // the default level for a file about a tenth larger, and the encoding
    // is what the user waits for after Ctrl+C.
    writer.setQuality(80);
    if (!writer.write(marked))
        return std::nullopt;
    return bytes;
}

} // namespace pindle
