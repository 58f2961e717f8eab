/*
 * Gates quitting on unexported edits: with none it answers at once, otherwise it passes the
 * question to the replaceable discardAlert and reports the reply.
 */
#include "annotation/annotation_editor_coordinator.h"

namespace pindle {

AnnotationEditorCoordinator::AnnotationEditorCoordinator(ScreenshotService& screenshots, QObject* parent)
    : QObject(parent), discardAlert([](DiscardAnswer answer) { showQuitDiscardAlert(nullptr, std::move(answer)); }),
      screenshots_(screenshots)
{
}

void AnnotationEditorCoordinator::openScreenshot(const CapturedScreenshot&, bool) {}

void AnnotationEditorCoordinator::confirmQuit(DiscardAnswer answer)
{
    if (!hasUnexportedEdits_) {
        answer(true);
        return;
    }
    confirming_ = true;
    // The guarded pointer allows the reply to arrive after this object is gone; the caller still
    // gets its answer then.
    discardAlert([self = QPointer<AnnotationEditorCoordinator>(this), answer = std::move(answer)](bool discard) {
        if (self)
            self->confirming_ = false;
        answer(discard);
    });
}

void AnnotationEditorCoordinator::closeAndReset()
{
    hasUnexportedEdits_ = false;
    Q_EMIT closed();
}

} // namespace pindle
