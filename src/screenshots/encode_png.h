#pragma once

#include <QByteArray>
#include <QImage>

#include <optional>

namespace pindle {

// The image as PNG bytes, marked 72 × scale dots per inch (a scale under 1
// counts as 1); nothing when it cannot be encoded.
std::optional<QByteArray> encodePNG(const QImage& image, double scale);

} // namespace pindle
