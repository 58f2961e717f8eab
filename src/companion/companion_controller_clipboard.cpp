#include "companion/companion_controller.h"

#include "clipboard/clip_entry.h"

namespace pindle {

// The clipboard paper's side of the companion: choosing, copying and pasting
// entries, the paper's keys and recording from the paper.

void CompanionController::chooseClip(const ClipEntry&, bool, bool) {}

void CompanionController::useClip(const ClipEntry&) {}

void CompanionController::copyClip(const ClipEntry&) {}

void CompanionController::pasteClip(const ClipEntry&) {}

void CompanionController::pasteKeepingOpen() {}

void CompanionController::pasteAndClose() {}

void CompanionController::closeAfterCopy() {}

void CompanionController::startClipboardRecording() {}

void CompanionController::toggleClipboardPause() {}

bool CompanionController::handleClipboardPaperKey(const OverlayKeyCommand&)
{
    return false;
}

} // namespace pindle
