/*
 * Puts a payload on the clipboard and then files the same payload in the clipboard history. The
 * write comes first, because the count it returns is what the monitor needs to recognise the
 * change; the recording comes last, because its completion is what answers the caller.
 */
#include "screenshots/screenshot_clipboard.h"

#include "clipboard/clipboard_capture.h"
#include "clipboard/clipboard_monitor.h"
#include "clipboard/clipboard_service.h"
#include "clipboard/pasteboard_access.h"

#include <QGuiApplication>

namespace pindle {

ScreenshotClipboard::ScreenshotClipboard(ClipboardService& service, QString sourceName)
    : service_(service), sourceName_(std::move(sourceName))
{
}

QString ScreenshotClipboard::ownIdentifier()
{
    const QString desktopFile = QGuiApplication::desktopFileName();
    return desktopFile.isEmpty() ? QStringLiteral("pindle") : desktopFile;
}

void ScreenshotClipboard::copyClip(const ClipPayload& payload, const QDateTime& capturedAt,
                                   std::function<void(bool)> done)
{
    const std::optional<qint64> count = service_.pasteboard().write(ClipboardCapture::pasteboardItems(payload));
    if (!count) {
        if (done)
            done(false);
        return;
    }
    service_.monitor().markSelfWrite(*count);
    const CapturedClip clip{payload, ClipSource{ownIdentifier(), sourceName_}, capturedAt};
    // The recording's own answer is dropped: a refused clip still reports true, since the
    // clipboard already holds the payload.
    service_.record(clip, nullptr, [done = std::move(done)](bool) {
        if (done)
            done(true);
    });
}

} // namespace pindle
