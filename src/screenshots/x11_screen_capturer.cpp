#include "screenshots/x11_screen_capturer.h"

#include "platform/x11_screen_grabber.h"
#include "screenshots/own_windows.h"
#include "screenshots/screen_selection_overlay.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include <cmath>

#include <malloc.h>

namespace pindle {

uint32_t captureDisplayId(const QScreen* screen)
{
    return uint32_t(qHash(screen->name()));
}

QScreen* screenOfCaptureDisplay(const CaptureDisplay& display)
{
    for (QScreen* screen : QGuiApplication::screens()) {
        if (captureDisplayId(screen) == display.id)
            return screen;
    }
    return nullptr;
}

namespace {

uint32_t displayId(const QScreen* screen)
{
    return captureDisplayId(screen);
}

QScreen* screenOf(const CaptureDisplay& display)
{
    return screenOfCaptureDisplay(display);
}

// Qt keeps each screen's top-left corner in device pixels and scales the
// rest of it; the root window counts device pixels throughout.
QRect devicePixels(const DesktopRect& rect, const CaptureDisplay& display)
{
    const DesktopCoordinates coordinates = DesktopCoordinates::current();
    const QRectF frame = coordinates.toQt(display.frame);
    const QRectF r = coordinates.toQt(rect);
    const double s = display.scale;
    const QPointF origin = frame.topLeft() + (r.topLeft() - frame.topLeft()) * s;
    return QRect(int(std::lround(origin.x())), int(std::lround(origin.y())), pixelLength(r.width(), s),
                 pixelLength(r.height(), s));
}

DesktopRect desktopRectOfPixels(const QRect& pixels)
{
    QScreen* screen = QGuiApplication::screenAt(pixels.center());
    const double s = screen ? screen->devicePixelRatio() : 1.0;
    const QPointF origin = screen ? QPointF(screen->geometry().topLeft()) : QPointF();
    const QRectF logical(origin + (QPointF(pixels.topLeft()) - origin) / s, QSizeF(pixels.size()) / s);
    return DesktopCoordinates::current().fromQt(logical);
}

} // namespace

QList<CaptureDisplay> captureDisplaysFromScreens()
{
    QList<CaptureDisplay> displays;
    QList<QScreen*> screens = QGuiApplication::screens();
    if (QScreen* primary = QGuiApplication::primaryScreen()) {
        screens.removeAll(primary);
        screens.prepend(primary);
    }
    const DesktopCoordinates coordinates = DesktopCoordinates::current();
    for (QScreen* screen : std::as_const(screens)) {
        const QString name = screen->model().isEmpty() ? screen->name() : screen->model();
        displays << CaptureDisplay{displayId(screen), coordinates.fromQt(QRectF(screen->geometry())),
                                   screen->devicePixelRatio(), name};
    }
    return displays;
}

X11ScreenCapturer::X11ScreenCapturer(OwnWindows& ownWindows, QObject* parent)
    : QObject(parent), ownWindows_(ownWindows), grabber_(std::make_unique<X11ScreenGrabber>())
{
}

X11ScreenCapturer::~X11ScreenCapturer() = default;

QList<CaptureDisplay> X11ScreenCapturer::displays()
{
    return captureDisplaysFromScreens();
}

QImage X11ScreenCapturer::grabDisplay(const CaptureDisplay& display)
{
    return grabWithoutOwnWindows(devicePixels(display.frame, display), false);
}

QImage X11ScreenCapturer::grabWithoutOwnWindows(const QRect& pixels, bool inPlace)
{
    return grabWithoutOwnWindows(QList<QRect>{pixels}, inPlace).constFirst();
}

QList<QImage> X11ScreenCapturer::grabWithoutOwnWindows(const QList<QRect>& areas, bool inPlace)
{
    // Unmapped windows must be gone, and the windows under them redrawn,
    // before the root is read. Where nothing but the root lay under them,
    // the server painted it as it unmapped them; any other window draws in
    // its own time, which is watched for. A program that does not answer
    // at all has 40 ms.
    constexpr std::chrono::milliseconds redrawLimit{40};
    grabber_->takeAway(ownWindows_.shownWindows());
    const bool hid = ownWindows_.hide();
    if (hid) {
        QGuiApplication::sync();
        if (ownWindows_.putAwayLately())
            QThread::msleep(redrawLimit.count());
        else
            grabber_->waitUntilRedrawn(ownWindows_.hiddenWindows(), redrawLimit);
    }
    grabber_->stopWatchingRedraws();
    QList<QImage> images;
    for (const QRect& pixels : areas)
        images << (inPlace ? grabber_->grabRootInPlace(pixels) : grabber_->grabRoot(pixels));
    if (hid)
        ownWindows_.restore();
    return images;
}

void X11ScreenCapturer::takeStills(const QList<CaptureDisplay>& displays)
{
    releaseStills();
    rest_.cancel();
    QList<CaptureDisplay> present;
    QList<QRect> areas;
    for (const CaptureDisplay& display : displays) {
        if (screenOf(display)) {
            present << display;
            areas << devicePixels(display.frame, display);
        }
    }
    if (areas.isEmpty())
        return;
    // Into the shared memory of the last stills, when nothing holds them any
    // more: a whole display's worth of fresh memory costs more than reading
    // the screen, and copying it out again as much.
    const QList<QImage> images = grabWithoutOwnWindows(areas, true);
    for (qsizetype i = 0; i < present.size(); ++i) {
        if (!images[i].isNull())
            stills_.insert(present[i].id, images[i]);
    }
}

QImage X11ScreenCapturer::still(const CaptureDisplay& display) const
{
    return stills_.value(display.id);
}

void X11ScreenCapturer::releaseStills()
{
    stills_.clear();
    if (restScheduler_)
        rest_ = restScheduler_->after(restDelay, [this] { letSparesGo(); });
}

bool X11ScreenCapturer::keepsSpareMemory() const
{
    return grabber_->holdsSharedMemory() || (picker_ && picker_->hasSparePanels());
}

void X11ScreenCapturer::letSparesGo()
{
    // Not while the user is still choosing: the panels' pictures are in use.
    if (!stills_.isEmpty() || (picker_ && picker_->isPresenting()))
        return;
    // A held selection's panels keep their picture until they go; its
    // memory goes with them.
    grabber_->releaseSharedMemory();
    if (picker_)
        picker_->dropSparePanels();
    // Whole displays' worth of panels were freed: hand the pages back to
    // the system rather than keep them in the allocator's free lists.
    ::malloc_trim(0);
}

bool X11ScreenCapturer::displayStillExists(const CaptureDisplay& display) const
{
    return stills_.contains(display.id);
}

void X11ScreenCapturer::captureDisplay(const CaptureDisplay& display, CaptureCompletion done)
{
    if (!screenOf(display)) {
        releaseStills();
        done(Result<CapturedImage, ScreenshotError>::failure(ScreenshotError::displayUnavailable));
        return;
    }
    // A copy: the still's memory is read into again by the next capture.
    QImage image = displayStillExists(display) ? X11ScreenGrabber::opaqueCopy(still(display), still(display).rect())
                                               : grabDisplay(display);
    releaseStills();
    if (image.isNull()) {
        done(Result<CapturedImage, ScreenshotError>::failure(ScreenshotError::captureFailed));
        return;
    }
    done(CapturedImage{image, std::max(1.0, display.scale)});
}

void X11ScreenCapturer::captureArea(const AreaSelection& area, CaptureCompletion done)
{
    const CaptureDisplay& display = area.display;
    if (!screenOf(display)) {
        releaseStills();
        done(Result<CapturedImage, ScreenshotError>::failure(ScreenshotError::displayUnavailable));
        return;
    }
    QImage image;
    if (displayStillExists(display)) {
        const QImage whole = still(display);
        const double k = display.frame.width > 0 ? whole.width() / display.frame.width : display.scale;
        const QRect crop = pixelRectIn(area.rect, display.frame, k).intersected(whole.rect());
        image = X11ScreenGrabber::opaqueCopy(whole, crop);
    } else {
        image = grabWithoutOwnWindows(devicePixels(area.rect, display), false);
    }
    releaseStills();
    if (image.isNull()) {
        done(Result<CapturedImage, ScreenshotError>::failure(ScreenshotError::captureFailed));
        return;
    }
    done(CapturedImage{image, std::max(1.0, display.scale)});
}

QList<WindowTarget> X11ScreenCapturer::windowsTopFirst()
{
    windows_ = grabber_->stackedWindows();
    QList<WindowTarget> targets;
    for (auto it = windows_.crbegin(); it != windows_.crend(); ++it)
        targets << WindowTarget{it->window, desktopRectOfPixels(it->bounds), it->bounds};
    return targets;
}

void X11ScreenCapturer::pickWindow(WindowPickCompletion done)
{
    if (!picker_) {
        done(Result<std::optional<WindowTarget>, ScreenshotError>::failure(ScreenshotError::pickerUnavailable));
        return;
    }
    picker_->pickWindow(displays(), [done](std::optional<WindowTarget> window) { done(window); });
}

void X11ScreenCapturer::captureWindow(const WindowTarget& target, CaptureCompletion done)
{
    X11WindowInfo info;
    bool known = false;
    for (const X11WindowInfo& window : std::as_const(windows_)) {
        if (window.window == target.window) {
            info = window;
            known = true;
            break;
        }
    }
    if (!known || !grabber_->windowExists(target.window)) {
        done(Result<CapturedImage, ScreenshotError>::failure(ScreenshotError::windowUnavailable));
        return;
    }
    QScreen* screen = QGuiApplication::screenAt(target.pixels.center());
    const double scale = std::max(1.0, screen ? screen->devicePixelRatio() : 1.0);
    const QImage composited = grabber_->grabComposited(info);
    if (!composited.isNull()) {
        done(CapturedImage{composited, scale});
        return;
    }
    // Without a compositor the screen holds only what is visible: bring the
    // window up first, and give it a moment to draw.
    grabber_->raise(info);
    QPointer<X11ScreenCapturer> self(this);
    QTimer::singleShot(raiseSettleMs, this, [self, info, scale, done] {
        if (!self)
            return;
        if (!self->grabber_->windowExists(info.window)) {
            done(Result<CapturedImage, ScreenshotError>::failure(ScreenshotError::windowUnavailable));
            return;
        }
        const QImage image = self->grabWithoutOwnWindows(info.bounds, false);
        if (image.isNull()) {
            done(Result<CapturedImage, ScreenshotError>::failure(ScreenshotError::windowUnavailable));
            return;
        }
        done(CapturedImage{image, scale});
    });
}

bool X11ScreenCapturePermission::isXWayland()
{
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
           || qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland");
}

} // namespace pindle
