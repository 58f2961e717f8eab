#pragma once

#include "clipboard/clip_payload.h"

#include <QDateTime>

#include <functional>

namespace pindle {

// Puts pictures and texts on the clipboard on the program's behalf (a
// screenshot, recognised text, a picked colour, file paths) so that they
// also appear in the clipboard history. Main thread only.
class ScreenshotClipboardWriting
{
public:
    virtual ~ScreenshotClipboardWriting() = default;

    // Answers, on the main thread, whether the clipboard took the payload.
    virtual void copyClip(const ClipPayload& payload, const QDateTime& capturedAt, std::function<void(bool)> done) = 0;
};

} // namespace pindle
