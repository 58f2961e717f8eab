#pragma once

#include "platform/scheduler.h"
#include "screenshots/screen_capturing.h"
#include "screenshots/selection_backdrop.h"

#include <QHash>
#include <QObject>

class QScreen;

#include <memory>

namespace pindle {

class OwnWindows;
class ScreenSelectionOverlay;
class X11ScreenGrabber;
struct X11WindowInfo;

// The displays as Qt sees them, primary first.
QList<CaptureDisplay> captureDisplaysFromScreens();
// A screen's display id, as the displays above carry it.
uint32_t captureDisplayId(const QScreen* screen);
// The screen a display id names now; none once it is gone.
QScreen* screenOfCaptureDisplay(const CaptureDisplay& display);

// Captures on X11. Area and display pictures are cut from the stills taken
// just before the selection panels appeared (so the panels, and our other
// windows, are never in them); without stills the root is read at once.
// Windows are read from the compositor's copy when one runs, else raised
// and read from the screen.
class X11ScreenCapturer final : public QObject, public ScreenCapturing, public SelectionBackdrop
{
    Q_OBJECT
public:
    explicit X11ScreenCapturer(OwnWindows& ownWindows, QObject* parent = nullptr);
    ~X11ScreenCapturer() override;

    void setWindowPicker(ScreenSelectionOverlay* overlay) { picker_ = overlay; }
    X11ScreenGrabber& grabber() const { return *grabber_; }

    // The display's pixels now (our windows hidden meanwhile); null on failure.
    QImage grabDisplay(const CaptureDisplay& display);

    QList<CaptureDisplay> displays() override;
    void pickWindow(WindowPickCompletion done) override;
    void captureDisplay(const CaptureDisplay& display, CaptureCompletion done) override;
    void captureArea(const AreaSelection& area, CaptureCompletion done) override;
    void captureWindow(const WindowTarget& window, CaptureCompletion done) override;

    void takeStills(const QList<CaptureDisplay>& displays) override;
    QImage still(const CaptureDisplay& display) const override;
    void releaseStills() override;
    QList<WindowTarget> windowsTopFirst() override;

    // How long a raised window gets to draw itself before it is read.
    static constexpr int raiseSettleMs = 150;

    // The memory kept for the next capture (the shared memory the stills
    // were read into, the put-away selection panels) is
    // given back once no capture has started for this long after the last.
    static constexpr Scheduler::Duration restDelay = std::chrono::seconds(5);
    void setRestScheduler(Scheduler& scheduler) { restScheduler_ = &scheduler; }
    // Whether any of that memory is still kept.
    bool keepsSpareMemory() const;

private:
    // Reads the root with our windows off the screen meanwhile.
    QImage grabWithoutOwnWindows(const QRect& pixels, bool inPlace);
    QList<QImage> grabWithoutOwnWindows(const QList<QRect>& areas, bool inPlace);
    bool displayStillExists(const CaptureDisplay& display) const;

    OwnWindows& ownWindows_;
    std::unique_ptr<X11ScreenGrabber> grabber_;
    ScreenSelectionOverlay* picker_ = nullptr;
    // Read in place: they show the shared memory the screen was read into,
    // whose fourth bytes are not set; what is cut from them is copied opaque.
    QHash<uint32_t, QImage> stills_;
    QList<X11WindowInfo> windows_;
    Scheduler* restScheduler_ = nullptr;
    WaitHandle rest_;

    void letSparesGo();
};

// Reading the screen needs an X11 session; under XWayland it gives nothing
// but our own windows, so it counts as not allowed.
class X11ScreenCapturePermission final : public ScreenCapturePermission
{
public:
    static bool isXWayland();
    bool isGranted() override { return !isXWayland(); }
    bool request() override { return !isXWayland(); }
    void probe(std::function<void(bool)> done) override { done(!isXWayland()); }
};

} // namespace pindle
