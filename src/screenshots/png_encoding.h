#pragma once

#include <QByteArray>
#include <QImage>

#include <functional>
#include <optional>

class QObject;

namespace pindle {

// The picture as PNG, marked 72 × max(1, scale) dpi, at a fast compression
// level (a screenshot is encoded while the user waits). None when it cannot
// be encoded.
std::optional<QByteArray> encodePNG(const QImage& image, double scale);

// The same on a worker thread; `done` runs on the main thread, and not at
// all when `context` is gone by then.
void encodePNGInBackground(const QImage& image, double scale, QObject* context,
                           std::function<void(std::optional<QByteArray>)> done);

} // namespace pindle
