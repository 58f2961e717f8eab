/*
 * Does the geometry between desktop points and image pixels, and turns errors and results into the
 * sentences shown to the user. Desktop y grows upwards and image y downwards, so the functions
 * that return pixel rectangles measure from the display's top edge, its maxY.
 */
#include "screenshots/screenshot_types.h"

#include "screenshots/captured_screenshot.h"

#include <QFileInfo>
#include <QImageReader>
#include <QBuffer>

#include <algorithm>
#include <cmath>

namespace pindle {

namespace {

// Shared by the pixel functions so that they round alike: 2.5 gives 3 and -2.5 gives -3.
int roundAway(double v)
{
    return int(std::round(v)); // std::round takes halves away from zero
}

} // namespace

// The maximum edges are left out so that a shared edge belongs to one display. With frames from 0
// to 1920 and from 1920 to 3840, x = 1920 is on the second only.
bool CaptureDisplay::holds(DesktopPoint p) const
{
    return p.x >= frame.minX() && p.x < frame.maxX() && p.y >= frame.minY() && p.y < frame.maxY();
}

// The points may come in either order. On a display from 0 to 1920, a drag from x = 1900 to 2000
// gives x = 1900 and width 20; if both points lie beyond the same edge, the width is 0.
DesktopRect CaptureDisplay::rectBetween(DesktopPoint p, DesktopPoint q) const
{
    const double px = std::clamp(p.x, frame.minX(), frame.maxX());
    const double qx = std::clamp(q.x, frame.minX(), frame.maxX());
    const double py = std::clamp(p.y, frame.minY(), frame.maxY());
    const double qy = std::clamp(q.y, frame.minY(), frame.maxY());
    return {std::min(px, qx), std::min(py, qy), std::abs(px - qx), std::abs(py - qy)};
}

DesktopRect CaptureDisplay::pixelAligned(const DesktopRect& r) const
{
    // A scale below 1 is treated as 1, which also keeps the divisions below from dividing by zero.
    const double s = std::max(1.0, scale);
    const double ox = frame.minX();
    const double oy = frame.minY();
    // Minimum edges round down and maximum edges up, so the result covers the whole request. At
    // scale 2 with the origin at 0, edges 10.3 and 20.1 become 10 and 20.5.
    const double minX = std::floor((r.minX() - ox) * s) / s + ox;
    const double minY = std::floor((r.minY() - oy) * s) / s + oy;
    const double maxX = std::ceil((r.maxX() - ox) * s) / s + ox;
    const double maxY = std::ceil((r.maxY() - oy) * s) / s + oy;
    const double x0 = std::max(minX, frame.minX());
    const double y0 = std::max(minY, frame.minY());
    const double x1 = std::min(maxX, frame.maxX());
    const double y1 = std::min(maxY, frame.maxY());
    // True when the rectangle lies wholly outside the display; without this check the width or
    // height would come out negative.
    if (x1 < x0 || y1 < y0)
        return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

std::optional<CaptureDisplay> CaptureDisplay::displayAt(DesktopPoint p, const QList<CaptureDisplay>& displays)
{
    // If frames overlap, as on mirrored displays, the earlier one in the list wins.
    for (const CaptureDisplay& display : displays) {
        if (display.holds(p))
            return display;
    }
    return std::nullopt;
}

// The floor of 1 keeps a very thin length from vanishing: 0.2 points at scale 1 rounds to 0 and
// comes back as 1.
int pixelLength(double points, double scale)
{
    return std::max(1, roundAway(points * scale));
}

QRect pixelRectIn(const DesktopRect& rect, const DesktopRect& displayFrame, double pixelsPerPoint)
{
    const double x = rect.minX() - displayFrame.minX();
    // Flips the y axis: with the display's top at 900 and the rectangle's top at 800, it starts
    // 100 points below the top of the picture.
    const double y = displayFrame.maxY() - rect.maxY();
    return {roundAway(x * pixelsPerPoint), roundAway(y * pixelsPerPoint), pixelLength(rect.width, pixelsPerPoint),
            pixelLength(rect.height, pixelsPerPoint)};
}

// Rounds the edges and takes the size from their difference, where pixelRectIn rounds the size by
// itself. At 1.5 pixels per point, x = 1 and width 1 give edges 2 and 3, so 1 pixel wide;
// pixelRectIn gives 2. Selections that share an edge thus meet without gap or overlap, but a
// sliver can come out 0 wide.
QRect inPlaceCrop(const DesktopRect& selected, const DesktopRect& displayFrame, int imageWidth)
{
    // Pixels per point as the picture really has them, used for both axes. A frame without width
    // gives 1 and avoids dividing by zero.
    const double k = displayFrame.width > 0 ? imageWidth / displayFrame.width : 1.0;
    const double x = selected.minX() - displayFrame.minX();
    const double y = displayFrame.maxY() - selected.maxY();
    const int left = roundAway(x * k);
    const int top = roundAway(y * k);
    const int right = roundAway((x + selected.width) * k);
    const int bottom = roundAway((y + selected.height) * k);
    return {left, top, right - left, bottom - top};
}

QString screenshotErrorMessage(ScreenshotError error)
{
    // There is no default label, so a compiler that checks enum switches can point out a newly
    // added error without a sentence.
    switch (error) {
    case ScreenshotError::permissionRequested:
        return QStringLiteral("I can't capture the screen in this session. Screenshots need an X11 session: log in "
                              "to one, then try again.");
    case ScreenshotError::permissionDenied:
        return QStringLiteral("I'm not allowed to capture the screen in this session. Screenshots need an X11 "
                              "session, then try again.");
    case ScreenshotError::displaysChanged:
        return QStringLiteral("Your displays changed while you were choosing, so I stopped. Try again?");
    case ScreenshotError::displayUnavailable:
        return QStringLiteral("That display isn't available any more.");
    case ScreenshotError::windowUnavailable:
        return QStringLiteral("That window closed before I could capture it.");
    case ScreenshotError::pickerUnavailable:
        return QStringLiteral("The window picker didn't open. Try again in a moment.");
    case ScreenshotError::captureFailed:
        return QStringLiteral("The display server didn't give me a picture. Some content (like protected video) "
                              "can't be captured.");
    case ScreenshotError::encodingFailed:
        return QStringLiteral("I couldn't turn that capture into an image.");
    case ScreenshotError::noTextFound:
        return QStringLiteral("I couldn't find any text there. Nothing was copied.");
    case ScreenshotError::textNotCopied:
        return QStringLiteral("I read the text but couldn't copy it. Try again?");
    case ScreenshotError::textRecognitionUnavailable:
        return QStringLiteral("Text recognition isn't working here, so nothing was copied.");
    case ScreenshotError::textReadTimedOut:
        return QStringLiteral("Reading that took too long, so I stopped. Nothing was copied. Try a smaller area?");
    }
    return {};
}

QString screenshotSaveErrorMessage(ScreenshotSaveError error)
{
    switch (error) {
    case ScreenshotSaveError::diskFull:
        return QStringLiteral("There isn't enough disk space to save it.");
    case ScreenshotSaveError::noPermission:
        return QStringLiteral("I'm not allowed to save there. Choose another folder.");
    case ScreenshotSaveError::folderUnavailable:
        return QStringLiteral("Your screenshot folder isn't available. Choose it again in Settings.");
    case ScreenshotSaveError::failed:
        return QStringLiteral("I couldn't save it.");
    }
    return {};
}

// Joins one sentence for the copy and one for the save, each only if it was attempted. A copied
// and saved shot reads “Copied to the clipboard. Saved as “name.png”.”, with the file name but not
// its folder.
QString ScreenshotDelivery::message() const
{
    QStringList parts;
    if (copied)
        parts << (*copied ? QStringLiteral("Copied to the clipboard.")
                          : QStringLiteral("I couldn't copy it — try Copy again."));
    if (save) {
        switch (save->kind) {
        case ScreenshotSaveResult::Kind::saved:
            parts << QStringLiteral("Saved as “") + QFileInfo(save->path).fileName() + QStringLiteral("”.");
            break;
        case ScreenshotSaveResult::Kind::failed:
            parts << screenshotSaveErrorMessage(save->error);
            break;
        case ScreenshotSaveResult::Kind::cancelled:
            parts << QStringLiteral("Not saved.");
            break;
        }
    }
    // Neither was attempted, so there is no result to report, but the message still isn't empty.
    if (parts.isEmpty())
        return QStringLiteral("Here it is.");
    return parts.join(QLatin1Char(' '));
}

// Uses the decoded image when there is one and otherwise asks the PNG data for its size, without
// decoding the pixels. Data that can't be read gives an invalid QSize.
QSize CapturedScreenshot::pixelSize() const
{
    if (!image.isNull())
        return image.size();
    // QBuffer wants an array it may change, which a const method can't offer from its own member.
    // The copy shares the bytes, so it costs little.
    QByteArray bytes = png;
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, "PNG");
    return reader.size();
}

} // namespace pindle
