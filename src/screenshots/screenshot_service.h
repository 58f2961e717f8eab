#pragma once

#include "screenshots/captured_screenshot.h"
#include "screenshots/screen_capturing.h"
#include "screenshots/screen_selecting.h"
#include "screenshots/screenshot_run_outcome.h"
#include "screenshots/screenshot_types.h"

#include <QDateTime>
#include <QObject>

#include <functional>
#include <optional>

namespace pindle {

class AppSettings;
class ScreenshotClipboardWriting;
class ScreenshotSaver;

// The one owner of screenshot runs. A run checks that the screen may be
// read, lets the user choose what to capture, captures it, and then copies
// and/or saves it as PNG, or reads its text and copies that. One run at a
// time: a second one while the first is under way answers `busy`. It never
// shows anything itself; the caller presents the outcome.
class ScreenshotService : public QObject
{
    Q_OBJECT
public:
    struct Collaborators
    {
        AppSettings& settings;
        ScreenCapturing& capturer;
        ScreenSelecting& selector;
        ScreenCapturePermission& permission;
        ScreenshotClipboardWriting& clipboard;
        ScreenshotSaver& saver;
        TextRecognizing recognizeText;
        std::function<QDateTime()> now;
    };

    explicit ScreenshotService(Collaborators collaborators, QObject* parent = nullptr);
    ~ScreenshotService() override;

    const ScreenshotFlow& flow() const { return flow_; }
    bool isIdle() const { return flow_.phase.kind == ScreenshotPhase::Kind::idle; }

    AppSettings& settings() const { return c_.settings; }
    ScreenshotClipboardWriting& clipboard() const { return c_.clipboard; }
    ScreenshotSaver& saver() const { return c_.saver; }
    ScreenSelecting& selector() const { return c_.selector; }
    ScreenCapturing& capturer() const { return c_.capturer; }

    void run(CaptureMode mode, ScreenshotDestination destination, std::function<void(ScreenshotRunOutcome)> done);
    // Lets the user choose an area and captures its whole display, keeping
    // the chosen area on screen for marking up in place.
    void captureInPlace(ScreenshotDestination destination, std::function<void(InPlaceCaptureOutcome)> done);

    // Answers whether the clipboard took the picture.
    void copyToClipboard(const CapturedScreenshot& shot, std::function<void(bool)> done);
    // Reads the picture's text and copies it; answers the text or why not.
    void copyRecognizedText(const QImage& image, const QDateTime& date,
                            std::function<void(Result<QString, ScreenshotError>)> done);

Q_SIGNALS:
    void flowChanged();

private:
    // How a run goes on once the user chose: the capture to take and the
    // mode the target was chosen by; or why it stops.
    struct Choice
    {
        enum class Kind { capture, cancelled, failed };
        Kind kind = Kind::cancelled;
        ScreenshotError error = ScreenshotError::captureFailed;
        std::function<void(CaptureCompletion)> capture;
        CaptureMode chosenBy = CaptureMode::area;
    };

    void setPhase(ScreenshotPhase phase);
    void checkPermission(CaptureMode mode, std::function<void(std::optional<ScreenshotError>)> done);
    void choose(CaptureMode mode, std::function<void(Choice)> done);
    void finish(const CapturedImage& captured, CaptureMode chosenBy, ScreenshotDestination destination,
                std::function<void(ScreenshotRunOutcome)> done);
    void deliver(const CapturedScreenshot& shot, ScreenshotDestination destination,
                 std::function<void(ScreenshotDelivery)> done);

    Collaborators c_;
    ScreenshotFlow flow_;
};

} // namespace pindle
