#pragma once

#include "settings/screenshot_settings.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QUuid>

namespace pindle {

// A finished capture. Two captures are the same capture when their ids are.
// A kept capture may hold its PNG bytes only (`image` null): `picture()`
// decodes them each time it is asked.
struct CapturedScreenshot
{
    QUuid id;
    CaptureMode mode = CaptureMode::area;
    QImage image;
    QByteArray png;
    double scale = 1;
    QDateTime capturedAt;

    QImage picture() const
    {
        if (!image.isNull())
            return image;
        return QImage::fromData(png, "PNG");
    }
    // The picture's size in pixels, read from the PNG header when only the
    // bytes are kept.
    QSize pixelSize() const;

    friend bool operator==(const CapturedScreenshot& a, const CapturedScreenshot& b) { return a.id == b.id; }
};

} // namespace pindle
