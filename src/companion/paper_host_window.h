#pragma once

#include "character/clipboard_reaction.h"
#include "clipboard/clip_entry.h"
#include "companion/clipboard_returning.h"
#include "companion/overlay_key_command.h"
#include "platform/scheduler.h"

#include <QWidget>

class QStackedWidget;

#include <functional>

namespace pindle {

class AppSettings;
class ClipboardHistoryModel;
class ClipboardPaperView;
class PaperSheetView;
class QuickNotesPaperModel;
class QuickNotesPaperView;

// A small frameless window that holds the clipboard paper, or the quick-notes
// paper, on its sheet, until the companion holds its papers itself. The tray menu's "Clipboard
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

    // The paper's keys: answers whether the command was used.
    bool handleKey(const OverlayKeyCommand& command);

    // The quick-notes paper on the same sheet, over the one notes model.
    void hostQuickNotes(QuickNotesPaperModel& model);
    QuickNotesPaperView* quickNotesPaper() const { return notesPaper_; }
    bool isShowingQuickNotes() const { return open_ && showingNotes_; }
    void toggleQuickNotes();
    void openQuickNotes();
    // Leaves the notes paper: disarms, drops an untouched new note, writes
    // what is pending, then closes.
    void leaveQuickNotes();
    // The notes paper's keys: Esc by layers, Ctrl+P, Ctrl+S; the rest goes on
    // to the focused field.
    bool handleQuickNotesKey(const OverlayKeyCommand& command);

    // The mascot's reactions to giving clips back (none until the companion
    // exists to play them).
    std::function<void(CharacterChoreography::ClipboardReaction)> onReaction;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void rebuildActions();
    void chooseClip(const ClipEntry& entry, bool paste, bool keepOpen);
    void closeAfterCopy();
    void pasteAndClose();
    void pasteKeepingOpen();
    void react(CharacterChoreography::ClipboardReaction reaction);
    void placeOnScreen();

    Services services_;
    PaperSheetView* sheet_;
    QStackedWidget* pages_;
    ClipboardPaperView* paper_;
    QuickNotesPaperModel* notesModel_ = nullptr;
    QuickNotesPaperView* notesPaper_ = nullptr;
    bool showingNotes_ = false;
    bool leavingNotes_ = false;
    bool open_ = false;
    bool pastingInPlace_ = false;
    WaitHandle pasteWait_;
    WaitHandle settleWait_;
};

} // namespace pindle
