#include "companion/companion_controller.h"

namespace pindle {

// The companion's side of a screenshot: starting runs, presenting their
// outcome, the screenshot paper's linger, actions and keys.

void CompanionController::runCapture(CaptureMode, ScreenshotDestination, bool, bool, bool) {}

void CompanionController::captureFromWorkspace(CaptureMode) {}

void CompanionController::deliverCaptureOutcome(const ScreenshotRunOutcome&, bool) {}

bool CompanionController::isQuickAnnotateActive() const
{
    return false;
}

void CompanionController::presentCaptureResult(bool) {}

void CompanionController::acknowledgeCapture() {}

void CompanionController::scheduleScreenshotLinger() {}

void CompanionController::animateScreenshotPaper(std::optional<CharacterPose>) {}

void CompanionController::noticeCapture() {}

PresentationLocation CompanionController::resultLocation() const
{
    return PresentationLocation::desktop;
}

bool CompanionController::presentInNotch()
{
    return false;
}

void CompanionController::openScreenshotPaperOnCompanion(bool) {}

bool CompanionController::quickAnnotateChoice(CaptureMode) const
{
    return false;
}

ScreenshotPaperActions CompanionController::screenshotPaperActions()
{
    return {};
}

bool CompanionController::handleScreenshotPaperKey(const OverlayKeyCommand&)
{
    return false;
}

void CompanionController::captureFromPaper(CaptureMode) {}

void CompanionController::copyFromPaper() {}

void CompanionController::saveFromPaper() {}

void CompanionController::editFromPaper() {}

void CompanionController::screenshotBack() {}

} // namespace pindle
