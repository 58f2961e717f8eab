#pragma once

#include "annotation/editor/discard_alert.h"

namespace pindle {

class AnnotationEditorCoordinator;
struct AnnotationSource;

// Between the editor coordinator and its window.
class AnnotationWindowPresenting
{
public:
    virtual ~AnnotationWindowPresenting() = default;

    // Makes or reuses the editor window for the source, shows the
    // coordinator's editor in it, and brings it forward.
    virtual void show(const AnnotationSource& source, AnnotationEditorCoordinator& coordinator) = 0;
    // Makes the window key and front.
    virtual void bringToFront() = 0;
    // Hides the window and gives the keyboard back to where it was.
    virtual void close() = 0;
    // Asks the discard question; answers true when the user discards.
    virtual void confirmDiscard(DiscardReason reason, DiscardAnswer answer) = 0;
    // Brings a question that is up back in front of the user.
    virtual void raiseConfirmation() = 0;

    virtual bool windowExists() const = 0;
    // Shown and not minimised.
    virtual bool windowVisible() const = 0;
    // Shown again from minimised.
    virtual void restoreWindow() = 0;
};

} // namespace pindle
