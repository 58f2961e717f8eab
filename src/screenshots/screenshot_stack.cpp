/*
 * Builds the parts of the screenshot feature and wires them together, ending with the service that
 * drives them. The capturer gets its window picker and scheduler after construction, because the
 * overlay that serves as picker needs the capturer first. Text recognition and the clock reach the
 * service as plain functions.
 */
#include "screenshots/screenshot_stack.h"

#include "platform/tesseract_text_reader.h"
#include "screenshots/bookmarked_screenshot_folder.h"
#include "screenshots/own_windows.h"
#include "screenshots/screen_selection_overlay.h"
#include "screenshots/screenshot_clipboard.h"
#include "screenshots/screenshot_drag.h"
#include "screenshots/screenshot_file_system.h"
#include "screenshots/screenshot_save_panel.h"
#include "screenshots/screenshot_saver.h"
#include "screenshots/screenshot_service.h"
#include "screenshots/text_recognizer.h"
#include "screenshots/x11_screen_capturer.h"

namespace pindle {

// Initializers run in the order the members are declared in the header, so each part passed by
// reference here already exists. The saver keeps a reference to `folder`, which must outlive this
// object.
ScreenshotStack::ScreenshotStack(AppSettings& settings, ClipboardService& clipboard, BookmarkedScreenshotFolder& folder,
                                 Scheduler& scheduler)
    : ownWindows_(std::make_unique<OwnWindows>()),
      capturer_(std::make_unique<X11ScreenCapturer>(*ownWindows_)),
      overlay_(std::make_unique<ScreenSelectionOverlay>(*capturer_)),
      permission_(std::make_unique<X11ScreenCapturePermission>()),
      clipboard_(std::make_unique<ScreenshotClipboard>(clipboard, QStringLiteral("Pindle Screenshot"))),
      fileSystem_(std::make_unique<SystemScreenshotFileSystem>()),
      panel_(std::make_unique<SystemScreenshotSavePanel>()),
      saver_(std::make_unique<ScreenshotSaver>(*fileSystem_, folder, *panel_))
{
    capturer_->setWindowPicker(overlay_.get());
    capturer_->setRestScheduler(scheduler);
    textRecognizer_ = std::make_unique<TextRecognizer>(
        [](const QImage& image, std::chrono::milliseconds deadline, const std::atomic_bool& stop) {
            // `stop` is passed on by address so that the reader can watch it while it works. Only
            // the text and engineUnavailable are copied from the reading; a timeout isn't marked
            // here.
            const TesseractTextReader::Reading reading = TesseractTextReader::read(image, deadline, &stop);
            return RecognizedText{reading.text, reading.engineUnavailable};
        },
        scheduler, TesseractTextReader::defaultDeadline, TesseractTextReader::workers());
    service_ = std::make_unique<ScreenshotService>(ScreenshotService::Collaborators{
        settings, *capturer_, *overlay_, *permission_, *clipboard_, *saver_,
        [recognizer = textRecognizer_.get()](const QImage& image, std::function<void(RecognizedText)> done) {
            recognizer->recognize(image, std::move(done));
        },
        [] { return QDateTime::currentDateTime(); }});
    dragSource_ = std::make_unique<ScreenshotDragSource>();
}

ScreenshotStack::~ScreenshotStack() = default;

} // namespace pindle
