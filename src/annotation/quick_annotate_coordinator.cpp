/*
 * Binds references to the screenshot service and the full editor, which must therefore outlive the
 * coordinator.
 */
#include "annotation/quick_annotate_coordinator.h"

namespace pindle {

QuickAnnotateCoordinator::QuickAnnotateCoordinator(ScreenshotService& screenshots,
                                                   AnnotationEditorCoordinator& fullEditor, QObject* parent)
    : QObject(parent), screenshots_(screenshots), fullEditor_(fullEditor)
{
}

} // namespace pindle
