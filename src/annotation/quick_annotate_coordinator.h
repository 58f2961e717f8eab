#pragma once

#include "annotation/editor/discard_alert.h"
#include "screenshots/captured_screenshot.h"

#include <QObject>
#include <QString>

#include <functional>

namespace pindle {

class AnnotationEditorCoordinator;
class ScreenshotService;

// One quick annotation over the screen.
class InPlaceAnnotationSession
{
public:
    enum class End { cancelled, done, handedOff };
    virtual ~InPlaceAnnotationSession() = default;
    virtual void finish(End end) = 0;
};

// Stand-in until quick annotation exists: no session is ever open, so there
// are never marks to lose. The real coordinator marks up a region directly
// over the screen and hands it to the full editor on request.
class QuickAnnotateCoordinator : public QObject
{
    Q_OBJECT
public:
    QuickAnnotateCoordinator(ScreenshotService& screenshots, AnnotationEditorCoordinator& fullEditor,
                             QObject* parent = nullptr);

    // A quick annotation produced a capture.
    std::function<void(const CapturedScreenshot&)> onCaptured;
    // A quick annotation copied its text.
    std::function<void(const QString&)> onTextCopied;

    // The session under way, or none.
    InPlaceAnnotationSession* session() const { return nullptr; }

    // Whether quitting may go on; with marks neither copied nor saved the
    // user is asked first.
    void confirmDiscardBeforeQuit(DiscardAnswer answer) { answer(true); }

private:
    ScreenshotService& screenshots_;
    AnnotationEditorCoordinator& fullEditor_;
};

} // namespace pindle
