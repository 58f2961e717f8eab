/*
 * Owns the long-lived screenshot objects and lends them out by reference. The classes are only
 * declared here, so including this header doesn't pull in the X11 and text recognition headers;
 * code that uses a part includes that part's own header.
 */
#pragma once

#include <memory>

class QObject;

namespace pindle {

class AppSettings;
class BookmarkedScreenshotFolder;
class ClipboardService;
class OwnWindows;
class Scheduler;
class ScreenSelectionOverlay;
class ScreenshotClipboard;
class ScreenshotDragSource;
class ScreenshotFileSystem;
class ScreenshotSavePanelPresenting;
class ScreenshotSaver;
class ScreenshotService;
class ScreenCapturePermission;
class TextRecognizer;
class X11ScreenCapturer;

// Everything a screenshot needs on this system, made once at start-up and
// kept for the life of the process.
class ScreenshotStack
{
public:
    ScreenshotStack(AppSettings& settings, ClipboardService& clipboard, BookmarkedScreenshotFolder& folder,
                    Scheduler& scheduler);
    // Defined in the source file, where the owned classes are complete, as unique_ptr needs that
    // to delete them.
    ~ScreenshotStack();

    // The accessors are const yet return references that can be changed: a const stack fixes which
    // objects it owns, not their state.
    ScreenshotService& service() const { return *service_; }
    ScreenshotSaver& saver() const { return *saver_; }
    ScreenshotClipboard& clipboard() const { return *clipboard_; }
    OwnWindows& ownWindows() const { return *ownWindows_; }
    ScreenSelectionOverlay& overlay() const { return *overlay_; }
    X11ScreenCapturer& capturer() const { return *capturer_; }
    // Drags of finished shots out of the program (the workspace's cards).
    ScreenshotDragSource& dragSource() const { return *dragSource_; }

private:
    // The order of the members matters. Each is built after the ones it refers to and destroyed
    // before them, so a new member belongs below those it uses.
    std::unique_ptr<OwnWindows> ownWindows_;
    std::unique_ptr<X11ScreenCapturer> capturer_;
    std::unique_ptr<ScreenSelectionOverlay> overlay_;
    // Held by its general type, as are the file system and the panel; only the constructor names
    // the concrete classes.
    std::unique_ptr<ScreenCapturePermission> permission_;
    std::unique_ptr<ScreenshotClipboard> clipboard_;
    std::unique_ptr<ScreenshotFileSystem> fileSystem_;
    std::unique_ptr<ScreenshotSavePanelPresenting> panel_;
    std::unique_ptr<ScreenshotSaver> saver_;
    std::unique_ptr<TextRecognizer> textRecognizer_;
    std::unique_ptr<ScreenshotService> service_;
    std::unique_ptr<ScreenshotDragSource> dragSource_;
};

} // namespace pindle
