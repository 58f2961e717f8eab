#pragma once

#include "clipboard/clip_entry.h"

#include <functional>

namespace pindle {

// What the clipboard paper's controls can ask of whoever shows it: give an
// entry back, leave the paper, and turn recording on or off. The host decides
// what each one does.
struct ClipboardPaperActions
{
    // Return on an entry: copy it back, or paste it, as the host decides.
    std::function<void(const ClipEntry&)> primary;
    // Copy the entry back to the clipboard.
    std::function<void(const ClipEntry&)> copy;
    // Paste the entry into the app that was in front; empty when the host
    // offers no paste. The paper can paste exactly while this is set.
    std::function<void(const ClipEntry&)> paste;
    // Leave the paper: back to the command list when canGoBack, else close.
    std::function<void()> back;
    std::function<void()> startRecording;
    // Pause a running recording, resume a paused one.
    std::function<void()> togglePause;
    // Open the desktop's settings that direct paste needs; empty where the
    // desktop has none to open (X11 needs no permission), which hides the
    // note line's "Open Settings" button.
    std::function<void()> openAccessibilitySettings;
    // The paper was opened from the command list.
    bool canGoBack = false;
};

} // namespace pindle
