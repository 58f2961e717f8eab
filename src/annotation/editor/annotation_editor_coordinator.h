#pragma once

#include "annotation/editor/annotation_window_presenting.h"
#include "annotation/editor/discard_alert.h"
#include "annotation/model/annotation_editor.h"
#include "screenshots/captured_screenshot.h"
#include "screenshots/screenshot_types.h"

#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace pindle {

class ScreenshotClipboardWriting;
class ScreenshotSaver;
class ScreenshotService;

// One screenshot the editor can open.
struct AnnotationSource
{
    QUuid id;
    QImage image;
    double scale = 1;
    QDateTime capturedAt;
};

// The window actions the editor views call.
struct AnnotationEditorActions
{
    std::function<void()> copy;
    std::function<void()> save;
    std::function<void()> close;
    std::function<void()> copyAndClose;
    // Absent: the toolbar shows no close button.
    std::function<void()> requestClose;
};

// Owns the one annotation editor of the process: which screenshot is open,
// its model, the outcome of the last copy or save, and the window. It asks
// before marks that were neither copied nor saved are thrown away. Every
// wait (a question, the clipboard, the save dialog) is followed by a check
// that the same screenshot is still open. Main thread only.
class AnnotationEditorCoordinator : public QObject
{
    Q_OBJECT
public:
    enum class OpenResult { opened, focused, kept, busy };
    using MakeDocument = std::function<std::optional<AnnotationEditor::Document>()>;

    // With the screenshot service's clipboard writer, saver and settings,
    // and a window of its own.
    explicit AnnotationEditorCoordinator(ScreenshotService& screenshots, QObject* parent = nullptr);
    AnnotationEditorCoordinator(ScreenshotClipboardWriting& clipboard, ScreenshotSaver& saver,
                                std::function<ScreenshotSaveLocation()> saveLocation,
                                AnnotationWindowPresenting& window, QObject* parent = nullptr);
    ~AnnotationEditorCoordinator() override;

    const std::optional<AnnotationSource>& source() const { return source_; }
    AnnotationEditor* editor() const { return editor_.get(); }
    const std::optional<QString>& status() const { return status_; }
    bool isConfirming() const { return confirming_; }
    AnnotationWindowPresenting& window() const { return window_; }

    // Opens the capture, decoding its picture afresh from the PNG bytes when
    // asked (the capture's own image when they do not decode). A capture
    // without any usable picture opens nothing and answers `kept`.
    void openScreenshot(const CapturedScreenshot& capture, bool decodeAfresh,
                        std::function<void(OpenResult)> done = {});
    void open(const AnnotationSource& source, MakeDocument makeDocument, std::function<void(OpenResult)> done = {});
    // Closes, asking first when marks would be lost; answers whether it did.
    void requestClose(std::function<void(bool)> done = {});
    // Closes at once, without asking.
    void closeAndReset();
    // Whether the program may quit; asks when marks would be lost. A quit
    // while another question is up brings that one forward and answers
    // false: the user answers it, then quits again.
    void confirmQuit(DiscardAnswer answer);
    // The flattened image onto the clipboard; answers whether it got there.
    void copy(std::function<void(bool)> done = {});
    // The flattened image into a file; nothing when no image could be made.
    void save(std::function<void(std::optional<ScreenshotSaveResult>)> done = {});
    AnnotationEditorActions makeActions();

    static inline const QString copiedStatus = QStringLiteral("✓ Copied. Press Ctrl+V to paste it.");
    static inline const QString noImageStatus = QStringLiteral("I couldn't make the image.");
    // After a copy or save, of marks made while it was under way.
    static inline const QString newerMarksNote = QStringLiteral("Your newer marks aren't copied or saved yet.");
    static inline const QString editedSuffix = QStringLiteral(" (edited)");

Q_SIGNALS:
    void sourceChanged();
    void editorChanged();
    void statusChanged();
    // After every close, also of an editor that was not open.
    void closed();

private:
    struct Export
    {
        QByteArray png;
        AnnotationEditor::Snapshot revision;
    };
    std::optional<Export> renderExport();
    void setStatus(const std::optional<QString>& status);
    void setSource(const std::optional<AnnotationSource>& source);
    void bringForwardIfVisible();
    static void retire(std::unique_ptr<AnnotationEditor> editor);
    bool isStillOpen(const QUuid& id) const { return source_ && source_->id == id; }
    void markExported(const AnnotationEditor::Snapshot& revision);
    void finishOpen(const AnnotationSource& source, const MakeDocument& makeDocument,
                    const std::function<void(OpenResult)>& done);

    std::unique_ptr<AnnotationWindowPresenting> ownWindow_;
    ScreenshotClipboardWriting& clipboard_;
    ScreenshotSaver& saver_;
    std::function<ScreenshotSaveLocation()> saveLocation_;
    AnnotationWindowPresenting& window_;
    std::optional<AnnotationSource> source_;
    std::unique_ptr<AnnotationEditor> editor_;
    std::optional<QString> status_;
    bool confirming_ = false;
};

} // namespace pindle
