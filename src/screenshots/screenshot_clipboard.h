#pragma once

#include "screenshots/screenshot_clipboard_writing.h"

#include <QString>

namespace pindle {

class ClipboardService;

// Writes through the clipboard history: the payload goes on the clipboard
// with our marker, the change is registered as our own so the monitor skips
// it, and the clip is recorded with this program as its source, under the
// given source name ("Pindle Screenshot", "Pindle Colour Picker", "Pindle").
// Such copies raise no copied notice.
class ScreenshotClipboard final : public ScreenshotClipboardWriting
{
public:
    ScreenshotClipboard(ClipboardService& service, QString sourceName);

    ClipboardService& service() const { return service_; }
    const QString& sourceName() const { return sourceName_; }

    // Our own identifier as a clip's source: the desktop-file name the
    // application declares, else "pindle".
    static QString ownIdentifier();

    // Answers once the clip is recorded (or refused, as while recording is
    // paused), with whether the clipboard write worked.
    void copyClip(const ClipPayload& payload, const QDateTime& capturedAt, std::function<void(bool)> done) override;

private:
    ClipboardService& service_;
    QString sourceName_;
};

} // namespace pindle
