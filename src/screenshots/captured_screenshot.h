#pragma once

#include "settings/screenshot_settings.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QUuid>

namespace pindle {

// A finished capture.
struct CapturedScreenshot
{
    QUuid id;
    CaptureMode mode = CaptureMode::area;
    QImage image;
    QByteArray png;
    double scale = 1;
    QDateTime capturedAt;
};

} // namespace pindle
