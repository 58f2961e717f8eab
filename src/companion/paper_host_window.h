#pragma once

#include "character/clipboard_reaction.h"
#include "clipboard/clip_entry.h"
#include "companion/clipboard_returning.h"
#include "companion/overlay_key_command.h"
#include "platform/scheduler.h"

#include <QWidget>

class QStackedLayout;

#include <functional>

namespace pindle {

class AppSettings;
class ClipboardHistoryModel;
class ClipboardPaperView;
class FileShelfPaperModel;
class FileShelfPaperView;
class QuickNotesPaperModel;
class QuickNotesPaperView;
class ScreenshotPaperModel;
class ScreenshotPaperView;
class PaperSheetView;

// A small frameless window that holds the clipboard paper on its sheet,
// until the companion holds its papers itself. The tray menu's "Clipboard
// History" entry and the clipboard hot key open it at the top of the screen
// under the pointer; it keeps the app that was in front as the paste
// target, works from the keyboard alone, and gives the keyboard back to that
// app before pasting (0.15 s later, so the app is in front when the keys
// arrive). Clicking elsewhere or Esc closes it.
//
// It holds the file shelf paper the same way (Super+Shift+F and the "File
// Shelf" command), and takes files dropped on it while the shelf shows.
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

    enum class Mode { clipboard, fileShelf, quickNotes, screenshot };

    ClipboardPaperView& paper() const { return *paper_; }
    bool isOpen() const { return open_; }
    Mode mode() const { return mode_; }
    bool isPastingInPlace() const { return pastingInPlace_; }

    // Opens the clipboard history; closes it when it is already open.
    void toggleClipboardHistory();
    void openClipboardHistory();
    void closePaper();

    // The shelf paper over the shelf's model; made on first use.
    void hostFileShelf(FileShelfPaperModel& model);
    FileShelfPaperView* shelfPaper() const { return shelf_; }
    // Opens the file shelf (showing the clipboard paper switches over);
    // closes it when it is already open.
    void toggleFileShelf();
    void openFileShelf();

    // The screenshot paper on the same sheet, in place of the others. Its
    // keys go to `screenshotKeys`.
    void showScreenshotPaper(ScreenshotPaperModel& model);
    bool showsScreenshotPaper() const { return open_ && mode_ == Mode::screenshot; }
    ScreenshotPaperView* screenshotPaper() const { return screenshotView_; }
    std::function<bool(const OverlayKeyCommand&)> screenshotKeys;
    // The paper was put away (by a key, a click elsewhere or the owner).
    std::function<void()> onClosed;

    // The quick-notes paper on the same sheet, over the one notes model.
    void hostQuickNotes(QuickNotesPaperModel& model);
    QuickNotesPaperView* quickNotesPaper() const { return notesPaper_; }
    bool isShowingQuickNotes() const { return open_ && mode_ == Mode::quickNotes; }
    void toggleQuickNotes();
    void openQuickNotes();
    // Leaves the notes paper: disarms, drops an untouched new note, writes
    // what is pending, then hides the window.
    void leaveQuickNotes();
    // The notes paper's keys: Esc by layers, Ctrl+P, Ctrl+S; the rest goes on
    // to the fields.
    bool handleQuickNotesKey(const OverlayKeyCommand& command);

    // The paper's keys: answers whether the command was used.
    bool handleKey(const OverlayKeyCommand& command);

    // The mascot's reactions to giving clips back (none until the companion
    // exists to play them).
    std::function<void(CharacterChoreography::ClipboardReaction)> onReaction;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void rebuildActions();
    void chooseClip(const ClipEntry& entry, bool paste, bool keepOpen);
    void closeAfterCopy();
    void pasteAndClose();
    void pasteKeepingOpen();
    void react(CharacterChoreography::ClipboardReaction reaction);
    void placeOnScreen(QSize sheetSize);
    void present(Mode mode);
    // Leaves the paper shown for another one on the same window.
    void leaveForAnotherPaper();
    bool handleShelfKey(const OverlayKeyCommand& command);
    void rebuildShelfActions();
    bool takesDrop(const QDropEvent* event) const;
    // Accepts a drag the shelf takes (as a link where offered, else a copy),
    // ignores any other; answers which.
    bool answerDrag(QDropEvent* event) const;

    Services services_;
    PaperSheetView* sheet_;
    ClipboardPaperView* paper_;
    QStackedLayout* papers_;
    FileShelfPaperModel* shelfModel_ = nullptr;
    FileShelfPaperView* shelf_ = nullptr;
    QuickNotesPaperModel* notesModel_ = nullptr;
    QuickNotesPaperView* notesPaper_ = nullptr;
    bool leavingNotes_ = false;
    ScreenshotPaperView* screenshotView_ = nullptr;
    Mode mode_ = Mode::clipboard;
    bool open_ = false;
    bool pastingInPlace_ = false;
    // The app that was in front when the paper opened.
    std::optional<PasteTarget> pasteTarget_;
    WaitHandle pasteWait_;
    WaitHandle settleWait_;
};

} // namespace pindle
