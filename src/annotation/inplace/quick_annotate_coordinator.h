#pragma once

#include "annotation/editor/discard_alert.h"
#include "annotation/inplace/in_place_annotation_presenting.h"
#include "annotation/inplace/in_place_annotation_session.h"
#include "platform/result.h"
#include "screenshots/captured_screenshot.h"
#include "screenshots/screenshot_run_outcome.h"
#include "screenshots/screenshot_types.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace pindle {

class AnnotationEditorCoordinator;
class ScreenshotClipboardWriting;
class ScreenshotSaver;
class ScreenshotService;

// How a quick-annotate start ended.
struct QuickAnnotateStart
{
    enum class Kind { failed, standard, busy, cancelled, window, annotating };
    Kind kind = Kind::cancelled;
    ScreenshotError error = ScreenshotError::captureFailed; // failed
    ScreenshotRunOutcome run = ScreenshotRunOutcome::busy(); // standard

    static QuickAnnotateStart failed(ScreenshotError e) { return {Kind::failed, e, ScreenshotRunOutcome::busy()}; }
    static QuickAnnotateStart standard(ScreenshotRunOutcome r) { return {Kind::standard, {}, std::move(r)}; }
    static QuickAnnotateStart of(Kind k) { return {k, {}, ScreenshotRunOutcome::busy()}; }

    friend bool operator==(const QuickAnnotateStart& a, const QuickAnnotateStart& b)
    {
        if (a.kind != b.kind)
            return false;
        if (a.kind == Kind::failed)
            return a.error == b.error;
        if (a.kind == Kind::standard)
            return a.run == b.run;
        return true;
    }
};

// What quick annotation uses of the screenshot services.
struct QuickAnnotateServices
{
    std::function<void(ScreenshotDestination, std::function<void(InPlaceCaptureOutcome)>)> captureInPlace;
    std::function<void(const QImage&, const QDateTime&, std::function<void(Result<QString, ScreenshotError>)>)>
        copyRecognizedText;
    // Forgets the area kept on screen after the capture and closes the
    // selection panels.
    std::function<void()> releaseSelection;
    std::function<QList<CaptureDisplay>()> displays;
    std::function<ScreenshotSaveLocation()> saveLocation;
    ScreenshotClipboardWriting* clipboard = nullptr;
    ScreenshotSaver* saver = nullptr;
    // PNG encoding off the main thread; the answer comes back on it, and not
    // at all once the context is gone.
    std::function<void(const QImage&, double, QObject*, std::function<void(std::optional<QByteArray>)>)> encodePNG;

    static QuickAnnotateServices from(ScreenshotService& screenshots);
};

// Runs quick annotation: the user picks an area, the display under it is
// frozen in a full-screen panel, and the area is marked up where it stands;
// then copied, saved, read as text or handed to the full editor. At most one
// session at a time. Every wait is followed by a check that the session it
// started for is still the current one. Main thread only.
class QuickAnnotateCoordinator : public QObject
{
    Q_OBJECT
public:
    using ScreenLookup = std::function<InPlaceScreen(const CaptureDisplay&)>;

    QuickAnnotateCoordinator(QuickAnnotateServices services, AnnotationEditorCoordinator& fullEditor,
                             InPlaceAnnotationPresenting& presenter, ScreenLookup screen, QObject* parent = nullptr);
    ~QuickAnnotateCoordinator() override;

    InPlaceAnnotationSession* session() const { return session_; }
    bool isStarting() const { return isStarting_; }
    const std::optional<InPlaceCapture>& capture() const { return capture_; }
    bool isSaving() const { return isSaving_; }
    bool isHandingOff() const { return isHandingOff_; }
    // Whether the quick annotation is running or on its way.
    bool isActive() const { return isStarting_ || session_; }

    // A quick annotation produced a capture for the recent captures.
    std::function<void(const CapturedScreenshot&)> onCaptured = [](const CapturedScreenshot&) {};
    // A quick annotation copied its text.
    std::function<void(const QString&)> onTextCopied = [](const QString&) {};

    // The destination matters only when the whole display is chosen: that
    // becomes an ordinary screenshot.
    void start(ScreenshotDestination destination, std::function<void(QuickAnnotateStart)> done);
    void bringPanelToFront();
    // Whether quitting may go on; with marks neither copied nor saved the
    // user is asked first.
    void confirmDiscardBeforeQuit(DiscardAnswer answer);

    void copy();
    void save();
    void copyText();
    void openFullEditor();
    // Called by the presenter when the screens changed.
    void displaysDidChange();

    static inline const QString copiedStatus = QStringLiteral("✓ Copied. Press Ctrl+V to paste it.");
    static inline const QString textCopiedMarksKeptStatus =
        QStringLiteral("✓ Text copied. Your marks aren't copied or saved yet.");

Q_SIGNALS:
    void sessionChanged();
    void isStartingChanged();

private:
    void finishStart(const InPlaceCaptureOutcome& outcome, const std::function<void(QuickAnnotateStart)>& done);
    void setStarting(bool starting);
    void setSession(InPlaceAnnotationSession* session);
    void sessionDidFinish();
    void recordCapture(const InPlaceCapture& capture);
    bool hasUnexportedMarks() const;
    // After a copy or save that succeeded with `status`: the session ends
    // unless it holds marks made since, or a save dialog of it is up.
    void finishAfterExport(InPlaceAnnotationSession& session, const QString& status);
    InPlaceAnnotationActions makeActions();

    QuickAnnotateServices services_;
    AnnotationEditorCoordinator& fullEditor_;
    InPlaceAnnotationPresenting& presenter_;
    ScreenLookup screen_;
    QPointer<InPlaceAnnotationSession> session_;
    bool isStarting_ = false;
    std::optional<InPlaceCapture> capture_;
    std::optional<QUuid> recordedID_;
    bool isSaving_ = false;
    bool isHandingOff_ = false;
};

} // namespace pindle
