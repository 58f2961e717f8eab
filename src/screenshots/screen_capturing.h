#pragma once

#include "platform/result.h"
#include "screenshots/screenshot_types.h"

#include <QImage>
#include <QList>
#include <QRect>

#include <functional>
#include <optional>

namespace pindle {

// A picture as captured, in device pixels, with its pixels per point.
struct CapturedImage
{
    QImage image;
    double scale = 1;
};

// A window the user picked; only the capturer that answered it reads it.
struct WindowTarget
{
    uint32_t window = 0;
    DesktopRect frame; // with the window manager's frame
    QRect pixels;      // the same in root pixels
};

using CaptureCompletion = std::function<void(Result<CapturedImage, ScreenshotError>)>;
using WindowPickCompletion = std::function<void(Result<std::optional<WindowTarget>, ScreenshotError>)>;

// Takes pictures of the screen. Everything is on the main thread; the
// completions may run at once or later, on the main thread.
class ScreenCapturing
{
public:
    virtual ~ScreenCapturing() = default;

    virtual QList<CaptureDisplay> displays() = 0;
    // Lets the user click one window; none when they cancelled.
    virtual void pickWindow(WindowPickCompletion done) = 0;
    virtual void captureDisplay(const CaptureDisplay& display, CaptureCompletion done) = 0;
    virtual void captureArea(const AreaSelection& area, CaptureCompletion done) = 0;
    virtual void captureWindow(const WindowTarget& window, CaptureCompletion done) = 0;
};

// Whether this session lets us read the screen.
class ScreenCapturePermission
{
public:
    virtual ~ScreenCapturePermission() = default;
    virtual bool isGranted() = 0;
    virtual bool request() = 0;
    virtual void probe(std::function<void(bool)> done) = 0;
};

// What text recognition gave: the text (lines joined by line feeds), or
// the news that the engine could not start at all, or that the read was
// given up on at its deadline.
struct RecognizedText
{
    QString text;
    bool engineUnavailable = false;
    bool timedOut = false;
};
using TextRecognizing = std::function<void(const QImage& image, std::function<void(RecognizedText)> done)>;

} // namespace pindle
