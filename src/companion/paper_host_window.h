#pragma once

#include "character/clipboard_reaction.h"
#include "clipboard/clip_entry.h"
#include "companion/clipboard_returning.h"
#include "companion/overlay_key_command.h"
#include "platform/scheduler.h"

#include <QWidget>

#include <functional>

namespace pindle {

class AppSettings;
class ClipboardHistoryModel;
class ClipboardPaperView;
class PaperSheetView;
class ScreenshotPaperModel;
class ScreenshotPaperView;

// A small frameless window that holds the clipboard paper on its sheet,
// until the companion holds its papers itself. The tray menu's "Clipboard
// History" entry and the clipboard hot key open it at the top of the screen
// under the pointer; it keeps the app that was in front as the paste
// target, works from the keyboard alone, and gives the keyboard back to that
// app before pasting (0.15 s later, so the app is in front when the keys
// arrive). Clicking elsewhere or Esc closes it.
class PaperHostWindow : public QWidget
{
    Q_OBJECT
public:
    struct Services
    {
        ClipboardHistoryModel& model;
        AppSettings& settings;
        Scheduler& scheduler;
        ClipboardReturning& returning;
        // Re-evaluates recording after the recording setting changed.
        std::function<void()> updateRecording;
    };

    // Messages written to the history's note (Linux wording).
    static const QString copiedText;
    static const QString pastedKeepingOpenText;
    static QString copyFailureText(ClipboardReturning::CopyResult result);
    static QString pasteFailureText(ClipboardReturning::PasteResult result);

    // How long the target app gets to come to the front before the keys.
    static constexpr std::chrono::milliseconds pasteDelay{150};

    explicit PaperHostWindow(Services services, QWidget* parent = nullptr);
    ~PaperHostWindow() override;

    ClipboardPaperView& paper() const { return *paper_; }
    bool isOpen() const { return open_; }
    bool isPastingInPlace() const { return pastingInPlace_; }

    // Opens the clipboard history; closes it when it is already open.
    void toggleClipboardHistory();
    void openClipboardHistory();
    void closePaper();

    // The screenshot paper on the same sheet, in place of the clipboard's.
    // Its keys go to `screenshotKeys`.
    void showScreenshotPaper(ScreenshotPaperModel& model);
    bool showsScreenshotPaper() const { return open_ && screenshotShown_; }
    ScreenshotPaperView* screenshotPaper() const { return screenshotView_; }
    std::function<bool(const OverlayKeyCommand&)> screenshotKeys;
    // The paper was put away (by a key, a click elsewhere or the owner).
    std::function<void()> onClosed;

    // The paper's keys: answers whether the command was used.
    bool handleKey(const OverlayKeyCommand& command);

    // The mascot's reactions to giving clips back (none until the companion
    // exists to play them).
    std::function<void(ClipboardReaction)> onReaction;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void rebuildActions();
    void chooseClip(const ClipEntry& entry, bool paste, bool keepOpen);
    void closeAfterCopy();
    void pasteAndClose();
    void pasteKeepingOpen();
    void react(ClipboardReaction reaction);
    void placeOnScreen(QSize sheetSize);

    Services services_;
    PaperSheetView* sheet_;
    ClipboardPaperView* paper_;
    ScreenshotPaperView* screenshotView_ = nullptr;
    bool screenshotShown_ = false;
    bool open_ = false;
    bool pastingInPlace_ = false;
    WaitHandle pasteWait_;
    WaitHandle settleWait_;
};

} // namespace pindle
