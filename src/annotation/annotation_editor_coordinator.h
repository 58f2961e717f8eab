#pragma once

#include "annotation/discard_alert.h"
#include "screenshots/captured_screenshot.h"

#include <QObject>

namespace pindle {

class ScreenshotService;

// Stand-in until the annotation editor exists: it opens no window and so
// never holds edits of its own. The real coordinator opens captures in the
// editor window and tracks whether its marks were copied or saved.
class AnnotationEditorCoordinator : public QObject
{
    Q_OBJECT
public:
    explicit AnnotationEditorCoordinator(ScreenshotService& screenshots, QObject* parent = nullptr);

    // Opens the capture in the editor, decoding it afresh from its PNG data
    // when asked.
    void openScreenshot(const CapturedScreenshot& capture, bool decodeAfresh);

    // Answers true at once when no marks wait to be copied or saved;
    // otherwise asks the discard alert. Confirming while the alert is up.
    void confirmQuit(DiscardAnswer answer);
    bool isConfirming() const { return confirming_; }
    // Closes the editor window and clears its state.
    void closeAndReset();

    // Marks that were neither copied nor saved.
    bool hasUnexportedEdits() const { return hasUnexportedEdits_; }
    void setHasUnexportedEdits(bool value) { hasUnexportedEdits_ = value; }

    // How the discard question is asked; a message box by default.
    DiscardAlert discardAlert;

Q_SIGNALS:
    void closed();

private:
    ScreenshotService& screenshots_;
    bool hasUnexportedEdits_ = false;
    bool confirming_ = false;
};

} // namespace pindle
